/*
 * Asks the style only where groove and handle lie and leaves the drawing to the cell, bar before
 * knob, because drawKnob depends on the bar's rectangle. Wheel events pass through WheelDelta and
 * wheelStep to become a whole step, which is clamped to the range before the callback hears of it.
 */
#include "Panel/utiles/QAVSlider.h"

#include "Panel/utiles/WheelStep.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

QAVSlider::QAVSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {}

void QAVSlider::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QPainter painter(this);
    const QRectF bar(groove.center().x() - 2.5, groove.top(), 5, groove.height());
    cell_.drawBarInside(painter, bar, *this);
    if (!cell_.drawKnob(painter, QRectF(handle), *this)) {
        // No picture: the style draws the knob alone, over our bar.
        option.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
}

void QAVSlider::wheelEvent(QWheelEvent* event)
{
    // Taken here: the slider's own wheel handling would step it a second time.
    event->accept();
    // Gesture markers and unfinished notches end here without a callback; a sideways scroll has
    // delta 0 and still reaches it with the value unchanged.
    const std::optional<double> d = wheelDelta_.deltaY(*event);
    if (!d)
        return;
    // Added in 64 bits so that a huge step cannot overflow before the clamp: 98 + 3 with a maximum
    // of 100 gives 100.
    const qint64 stepped = qint64(value()) + wheelStep(*d);
    setValue(int(std::clamp<qint64>(stepped, minimum(), maximum())));
    if (wheelCallBack)
        wheelCallBack(this);
}
