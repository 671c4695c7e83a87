#pragma once
// A slider drawn by MyCustomSlider whose whole-number value follows the scroll wheel.
#include "Panel/utiles/MyCustomSlider.h"
#include "Panel/utiles/WheelDelta.h"

#include <QSlider>

#include <functional>

class QAVSlider : public QSlider {
    Q_OBJECT
public:
    explicit QAVSlider(QWidget* parent = nullptr);

    // Told after every wheel event, also when the value stayed at an end.
    std::function<void(QAVSlider*)> wheelCallBack;

    MyCustomSlider& cell() { return cell_; }
    void setKnobImage(const QPixmap& image) { cell_.knobImage = image; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    MyCustomSlider cell_;
    WheelDelta wheelDelta_;
};
