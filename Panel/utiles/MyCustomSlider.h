#pragma once
// Draws a slider as a thin vertical bar, filled in the accent colour from the knob
// down, with a picture as its knob.
#include <QPixmap>
#include <QRectF>

class QPainter;
class QSlider;

class MyCustomSlider {
public:
    MyCustomSlider() = default;
    explicit MyCustomSlider(const QPixmap& knob) : knobImage(knob) {}

    // No picture (a null pixmap): the slider's style draws the knob.
    QPixmap knobImage;

    // The bar in rectangle r of control (y down, as the control is flipped).
    void drawBarInside(QPainter& painter, const QRectF& r, const QSlider& control);
    // The knob in rectangle k; false when there is no picture and the style must draw it.
    bool drawKnob(QPainter& painter, const QRectF& k, const QSlider& control);

    QRectF currentKnobRect() const { return currentKnobRect_; }
    QRectF barRect() const { return barRect_; }

private:
    QRectF currentKnobRect_;
    QRectF barRect_;
};
