#pragma once
// The hover state that hover-aware views hand to their observers.
#include <QHashFunctions>

enum class MouseMoveEvent : int {
    exited = 0,
    entered = 1,
};

inline size_t qHash(MouseMoveEvent event, size_t seed = 0) noexcept
{
    return ::qHash(int(event), seed);
}
