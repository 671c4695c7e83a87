#pragma once
// A round gauge from 0 to 100: a 270-degree scale of 101 marks, a pointer and the
// value, stepped by the scroll wheel.
#include "Panel/utiles/WheelDelta.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <functional>

class QLabel;

class HWDashBoardPostionView : public QWidget {
    Q_OBJECT
public:
    explicit HWDashBoardPostionView(QWidget* parent = nullptr);

    // Sweep of the scale and degrees per unit.
    double angle = 270;
    double perAngle = 2.7;
    bool canResWheel = true;
    qint32 scaleNumber = 101;
    std::function<void(qint32)> callBack;
    double start = 225;
    double end = -45;
    double angleTip = 45;
    double tempVaule = 0;
    QPointF center;

    // The value label, made at the first draw (null before it).
    QLabel* title() const { return title_; }
    // The pointer's turn in radians, counter-clockwise in y-up space.
    double pointerAngle() const { return pointerAngle_; }

    static QColor gaugeColor();

    // Shows the value v: label text and pointer.
    void progress(double v);
    // Where the value label goes for an angle t in radians, in y-up space.
    QPointF calculateTextPositonWithArcCenter(QPointF c, double t) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeTitle();
    void placeTitle();

    QLabel* title_ = nullptr;
    double pointerAngle_ = 0;
    WheelDelta wheelDelta_;
};
