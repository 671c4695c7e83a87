#include "Panel/UI/LikeWindowsPanel/LevelBarView.h"

#include "Panel/utiles/SystemLook.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal cornerRadius = 3;
constexpr qreal borderWidth = 1;
// Up to this level the ramp is stretched far enough that the lit part stays green;
// above it the right end jumps to between yellow and orange. The jump is intended.
constexpr double greenOnlyLimit = 0.6;
constexpr double stretchedEnd = 5.0;

}  // namespace

LevelBarView::LevelBarView(QWidget* parent) : QWidget(parent)
{
    gradient_.colors = rampColors();
}

QColor LevelBarView::trackColor()
{
    return grayColor();
}

QList<QColor> LevelBarView::rampColors()
{
    return {QColor(0, 204, 0), QColor(255, 255, 0), QColor(255, 153, 0)};
}

void LevelBarView::resetGradient()
{
    gradient_.frame = QRectF(QPointF(0, 0), QSizeF(size()));
    gradient_.colors = rampColors();
    gradient_.startPoint = QPointF(0, 0.5);
    gradient_.endPoint = QPointF(1, 0.5);
    update();
}

void LevelBarView::showLevel(double x)
{
    // The meters deliver 0..1; anything else is shown at the nearer end.
    if (!(x > 0))
        x = 0;
    x = std::min(x, 1.0);
    gradient_.endPoint = QPointF(x > greenOnlyLimit ? 2 - x : stretchedEnd, 0.5);
    gradient_.frame = QRectF(0, 0, width() * x, height());
    gradient_.attached = true;
    update();
}

void LevelBarView::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void LevelBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath track;
    track.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(track, trackColor());

    if (gradient_.attached)
        paintLevelGradient(painter, gradient_);

    if (borderColor_.alpha() > 0) {
        const qreal inset = borderWidth / 2;
        QPainterPath border;
        border.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                              cornerRadius - inset);
        painter.strokePath(border, QPen(borderColor_, borderWidth));
    }
}
