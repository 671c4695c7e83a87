/*
 * Paints the bar as a full-height accent strip with gray laid over its unfilled top, then the
 * picture over both. drawKnob repaints the bar from the rectangle that drawBarInside kept, so the
 * bar has to be drawn first.
 */
#include "Panel/utiles/MyCustomSlider.h"

#include <QPainter>
#include <QPainterPath>
#include <QSlider>

namespace {

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, 2.5, 2.5);
    painter.fillPath(path, color);
}

}  // namespace

void MyCustomSlider::drawBarInside(QPainter& painter, const QRectF& r, const QSlider& control)
{
    barRect_ = r;
    const int range = control.maximum() - control.minimum();
    // An empty range shows the bar empty rather than dividing by zero.
    const double f = range == 0 ? 0.0 : double(control.value() - control.minimum()) / range;
    const double h = control.height();
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(r.x(), r.y(), 5, r.height()), control.palette().color(QPalette::Highlight));
    // The travel is the control's height less 8: at height 108 and a quarter of the range, 100 -
    // 25 leaves 75 gray from the top down.
    const double unfilled = (h - 8) - f * (h - 8);
    if (unfilled > 0)
        fillRounded(painter, QRectF(r.x(), r.y(), 5, unfilled), QColor::fromRgbF(0.8f, 0.8f, 0.8f));
}

bool MyCustomSlider::drawKnob(QPainter& painter, const QRectF& k, const QSlider& control)
{
    if (knobImage.isNull())
        return false;
    currentKnobRect_ = k;
    drawBarInside(painter, barRect_, control);
    const double b = barRect_.height();
    const double imageHeight = knobImage.height() / knobImage.devicePixelRatio();
    // A picture taller than k is shifted up in proportion to k's position: with b 100, a picture
    // 20 high and k 10 high at 50, y is 90 * 50 / 100 + 1 = 46.
    const double y = b == 0 ? k.y() + 1 : (b - (imageHeight - k.height())) * k.y() / b + 1;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawPixmap(QPointF(k.x() + 4.5, y), knobImage);
    return true;
}
