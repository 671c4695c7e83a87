#include "Panel/UI/LikeWindowsPanel/LevelGradient.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

void paintLevelGradient(QPainter& painter, const LevelGradient& gradient)
{
    if (gradient.colors.isEmpty())
        return;
    const QRectF frame = gradient.frame;
    // Levels can come from the meters unclamped: a NaN or negative width draws nothing.
    if (!(frame.width() > 0) || !(frame.height() > 0) || !std::isfinite(frame.width()))
        return;
    const auto at = [&frame](const QPointF& unit) {
        return QPointF(frame.x() + unit.x() * frame.width(), frame.y() + unit.y() * frame.height());
    };
    QLinearGradient ramp(at(gradient.startPoint), at(gradient.endPoint));
    const qsizetype last = gradient.colors.size() - 1;
    for (qsizetype i = 0; i <= last; ++i)
        ramp.setColorAt(last == 0 ? 0.0 : double(i) / double(last), gradient.colors[i]);
    painter.fillRect(frame, ramp);
}
