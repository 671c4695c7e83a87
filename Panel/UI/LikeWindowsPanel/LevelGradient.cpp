#include "Panel/UI/LikeWindowsPanel/LevelGradient.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// The ramp's ends and the frame's edges in whole device pixels. A NaN stays NaN, so a
// fill that is not a number is never alike anything and is always painted.
struct DevicePixels {
    double left, top, right, bottom, rampStartX, rampStartY, rampEndX, rampEndY;
};

DevicePixels devicePixels(const LevelGradient& g, qreal ratio)
{
    const QRectF& f = g.frame;
    const auto px = [ratio](double logical) { return std::round(logical * ratio); };
    return {px(f.left()),
            px(f.top()),
            px(f.right()),
            px(f.bottom()),
            px(f.x() + g.startPoint.x() * f.width()),
            px(f.y() + g.startPoint.y() * f.height()),
            px(f.x() + g.endPoint.x() * f.width()),
            px(f.y() + g.endPoint.y() * f.height())};
}

}  // namespace

bool drawnAlike(const LevelGradient& a, const LevelGradient& b, qreal devicePixelRatio)
{
    if (a.colors != b.colors)
        return false;
    const DevicePixels p = devicePixels(a, devicePixelRatio);
    const DevicePixels q = devicePixels(b, devicePixelRatio);
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom
           && p.rampStartX == q.rampStartX && p.rampStartY == q.rampStartY && p.rampEndX == q.rampEndX
           && p.rampEndY == q.rampEndY;
}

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
