/*
 * Prefers the pixel delta and falls back to the angle delta, whose unfinished notches are carried
 * from one event to the next in the object; controls sharing one object would mix their
 * remainders.
 */
#include "Panel/utiles/WheelDelta.h"

#include <QWheelEvent>

std::optional<double> WheelDelta::deltaY(const QWheelEvent& event)
{
    const QPoint pixels = event.pixelDelta();
    const QPoint angle = event.angleDelta();
    const bool gestureMarker = event.phase() == Qt::ScrollBegin || event.phase() == Qt::ScrollEnd;
    if (gestureMarker && pixels.isNull() && angle.isNull())
        return std::nullopt;
    if (!pixels.isNull()) {
        pendingAngle_ = 0;
        return pixels.y() / 10.0;
    }
    if (angle.y() == 0) {
        pendingAngle_ = 0;
        return 0.0;
    }
    // A change of direction drops the old remainder, so the first notch back is not shortened.
    if ((pendingAngle_ > 0 && angle.y() < 0) || (pendingAngle_ < 0 && angle.y() > 0))
        pendingAngle_ = 0;
    pendingAngle_ += angle.y();
    const int notches = pendingAngle_ / 120;
    if (notches == 0)
        return std::nullopt;
    // The remainder keeps its sign: two events of 80 give nothing, then 1 with 40 left over; -150
    // gives -1 with -30 left.
    pendingAngle_ -= notches * 120;
    return double(notches);
}
