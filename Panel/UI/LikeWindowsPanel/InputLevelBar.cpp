#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
    paintFill(painter);
    painter.restore();
    if (borderColor_ && borderWidth_ > 0) {
        const qreal inset = borderWidth_ / 2;
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
        painter.strokePath(border, QPen(*borderColor_, borderWidth_));
    }
}

void InputLevelBar::paintFill(QPainter& painter) const
{
    if (!fill_ || fill_->colors.isEmpty())
        return;
    const QRectF frame = fill_->frame;
    // Levels come from the meters unclamped: a NaN or negative width draws nothing.
    if (!(frame.width() > 0) || !(frame.height() > 0) || !std::isfinite(frame.width()))
        return;
    const auto at = [&frame](const QPointF& unit) {
        return QPointF(frame.x() + unit.x() * frame.width(), frame.y() + unit.y() * frame.height());
    };
    QLinearGradient gradient(at(fill_->startPoint), at(fill_->endPoint));
    const qsizetype last = fill_->colors.size() - 1;
    for (qsizetype i = 0; i <= last; ++i)
        gradient.setColorAt(last == 0 ? 0.0 : double(i) / double(last), fill_->colors[i]);
    painter.fillRect(frame, gradient);
}
