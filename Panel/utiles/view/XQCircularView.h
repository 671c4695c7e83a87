#pragma once
// The rotary knob: a 300-degree track open at the bottom, a coloured arc that grows
// with the value, the knob face, a thin pointer and a small centre label. The value
// runs in whole steps from 0 to avgCount; every third vertical drag event or every
// wheel event with a vertical step moves it one step and tells the owner the new value.
#include "Panel/utiles/WheelDelta.h"

#include <QColor>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class XQLabel;

class XQCircularView : public QWidget {
    Q_OBJECT
public:
    XQCircularView(std::optional<QColor> bgColor, std::optional<QColor> froColor, qint64 avgCount,
                   const QRect& frame, QWidget* parent = nullptr);

    std::function<void(qint64)> callBack;
    std::function<void()> rightMouseUpCallBack;
    // Steps of the full travel; a change takes effect at the next setProgress or step.
    qint64 avgCount = 100;
    std::optional<QColor> bgCcolor = QColor(Qt::black);
    std::optional<QColor> froColor = QColor(230, 150, 162);
    // Vertical drag events counted since the last drag step; kept across drags.
    qint64 calculCount = 0;

    XQLabel* label() const { return label_; }

    // The position as a fraction of the full travel (not clamped by setProgress).
    double progress() const;

    // Shows and stores the value v without telling callBack and without clamping.
    void setProgress(double v);
    // One step: up when delta > 0, down otherwise (zero and NaN included), clamped to
    // 0..avgCount; callBack is told the whole value every time, also at the ends.
    void stepProgress(double delta);

    // What the first draw built: until then there is no arc or pointer to set.
    bool hasLayers() const { return layersBuilt_; }
    // The pointer's turn in radians, counter-clockwise in y-up space.
    double pointerAngle() const { return pointerAngle_; }
    // The fraction of the track the value arc covers.
    double strokeEnd() const { return strokeEnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildLayers();
    void turnPointerAndArc();
    void placeLabel();
    QString labelText(double v) const;
    qint64 steps() const;

    XQLabel* label_;
    // progress = progressUnits_ / progressDenominator_: a whole value stays whole, so a
    // step from it lands exactly on the next one whatever the step count.
    double progressUnits_ = 0;
    qint64 progressDenominator_ = 1;

    bool valueSet_ = false;
    bool layersBuilt_ = false;
    QSize layerSize_;
    double pointerAngle_ = 0;
    double strokeEnd_ = 0;
    double lastDragY_ = 0;
    WheelDelta wheelDelta_;
};
