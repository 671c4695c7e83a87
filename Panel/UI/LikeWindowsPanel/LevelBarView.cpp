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

LevelBarView::LevelBarView(QWidget* parent) : MeterBarWidget(parent)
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
    if (!showsPaintedGradient())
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
    if (!showsPaintedGradient())
        repaintForLevel();
}

bool LevelBarView::showsPaintedGradient() const
{
    if (gradient_.attached != painted_.attached)
        return false;
    return !gradient_.attached || drawnAlike(gradient_, painted_, paintedPixelRatio());
}

void LevelBarView::setBorderColor(const QColor& color)
{
    if (color == borderColor_)
        return;
    borderColor_ = color;
    lookChanged();
}

// The track and the border change only with the look or the size: drawn once into
// pixmaps, so a paint is two copies and the gradient.
void LevelBarView::drawShapes()
{
    const QRectF box = QRectF(rect());
    track_ = newLayer();
    {
        QPainter painter(&track_);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(box, cornerRadius, cornerRadius);
        painter.fillPath(track, trackColor());
    }
    if (hasBackdrop())
        track_ = opaqueCopy(track_);
    border_ = QPixmap();
    if (borderColor_.alpha() > 0) {
        border_ = clearLayer();
        QPainter painter(&border_);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = borderWidth / 2;
        QPainterPath border;
        border.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                              cornerRadius - inset);
        painter.strokePath(border, QPen(borderColor_, borderWidth));
    }
}

void LevelBarView::paintBar(QPainter& painter)
{
    if (takeLookChanged())
        drawShapes();
    painter.drawPixmap(0, 0, track_);
    if (gradient_.attached) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintLevelGradient(painter, gradient_);
    }
    if (!border_.isNull())
        painter.drawPixmap(0, 0, border_);
    painted_ = gradient_;
}
