#pragma once
// Reads Qt wheel events as the vertical scroll delta the controls were designed for:
// positive up, one notch of a mouse wheel (angle delta 120) is 1.0, and a touchpad's
// pixel delta counts 10 pixels as 1.0, so a slow touchpad stroke gives fine deltas
// (0.1..1) and a fast flick large ones.
#include <optional>

class QWheelEvent;

class WheelDelta {
public:
    // The event's delta, or nothing when it carries nothing to act on: the start and
    // end markers of a touchpad gesture, or part of a notch of a high-resolution wheel
    // (those are gathered until a whole notch has turned). An event that scrolls only
    // sideways has the delta 0.
    std::optional<double> deltaY(const QWheelEvent& event);

private:
    int pendingAngle_ = 0;
};
