#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"

#include <QPainter>
#include <QPainterPath>

InputLevelBar::InputLevelBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InputLevelBar::setBackgroundColor(const std::optional<QColor>& color)
{
    backgroundColor_ = color;
    update();
}

void InputLevelBar::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    update();
}

void InputLevelBar::setBorderWidth(qreal width)
{
    borderWidth_ = width;
    update();
}

void InputLevelBar::setBorderColor(const std::optional<QColor>& color)
{
    borderColor_ = color;
    update();
}

void InputLevelBar::insertFill(std::shared_ptr<LevelGradient> fill)
{
    fill_ = std::move(fill);
    update();
}

void InputLevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    if (backgroundColor_)
        painter.fillPath(shape, *backgroundColor_);
    painter.save();
    painter.setClipPath(shape);
    if (fill_)
        paintLevelGradient(painter, *fill_);
    painter.restore();
    if (borderColor_ && borderWidth_ > 0) {
        const qreal inset = borderWidth_ / 2;
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
        painter.strokePath(border, QPen(*borderColor_, borderWidth_));
    }
}
