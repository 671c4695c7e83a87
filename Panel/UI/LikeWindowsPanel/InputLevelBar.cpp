#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"

#include <QPainter>

InputLevelBar::InputLevelBar(QWidget* parent) : MeterBarWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InputLevelBar::setBackgroundColor(const std::optional<QColor>& color)
{
    if (color == backgroundColor_)
        return;
    backgroundColor_ = color;
    lookChanged();
}

void InputLevelBar::setCornerRadius(qreal radius)
{
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    lookChanged();
}

void InputLevelBar::setBorderWidth(qreal width)
{
    if (width == borderWidth_)
        return;
    borderWidth_ = width;
    lookChanged();
}

void InputLevelBar::setBorderColor(const std::optional<QColor>& color)
{
    if (color == borderColor_)
        return;
    borderColor_ = color;
    lookChanged();
}

bool InputLevelBar::showsPaintedFill() const
{
    if (!fill_ || !painted_)
        return !fill_ && !painted_;
    return drawnAlike(*fill_, *painted_, paintedPixelRatio());
}

void InputLevelBar::insertFill(std::shared_ptr<LevelGradient> fill)
{
    fill_ = std::move(fill);
    if (!showsPaintedFill())
        repaintForLevel();
}

// The background and the border change only with the look or the size: drawn once into
// pixmaps, so a paint is two copies and the fill.
void InputLevelBar::drawShapes()
{
    shape_ = QPainterPath();
    shape_.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    background_ = newLayer();
    if (backgroundColor_) {
        QPainter painter(&background_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape_, *backgroundColor_);
    }
    // Over the copy of what lies beneath, the fill is drawn whole and the corners put
    // back on it: cheaper than clipping it to the shape at every paint.
    overlay_ = QPixmap();
    if (hasBackdrop()) {
        overlay_ = background_.copy();
        QPainter painter(&overlay_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(shape_, Qt::black);
        background_ = opaqueCopy(background_);
    }
    if (borderColor_ && borderWidth_ > 0) {
        if (overlay_.isNull())
            overlay_ = clearLayer();
        QPainter painter(&overlay_);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = borderWidth_ / 2;
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
        painter.strokePath(border, QPen(*borderColor_, borderWidth_));
    }
}

void InputLevelBar::paintBar(QPainter& painter)
{
    if (takeLookChanged())
        drawShapes();
    painter.drawPixmap(0, 0, background_);
    if (fill_) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (!hasBackdrop())  // no copy beneath: the fill is clipped to the shape
            painter.setClipPath(shape_);
        paintLevelGradient(painter, *fill_);
        painter.restore();
    }
    if (!overlay_.isNull())
        painter.drawPixmap(0, 0, overlay_);
    painted_ = fill_ ? std::optional<LevelGradient>(*fill_) : std::nullopt;
}
