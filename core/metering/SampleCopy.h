#pragma once
// Small helpers on the caller's side of the rings: destination fills and frame slots.
#include <cstddef>
#include <cstdint>

namespace sample_copy {

template <typename T>
inline void fill(T* destination, T value, std::int64_t count) {
    for (std::int64_t k = 0; k < count; ++k) destination[k] = value;
}

// Frame offset of a frame number in a ring of the given capacity; negative frame
// numbers wrap like positive ones, so every frame has exactly one slot.
inline std::int64_t ringOffset(std::int64_t frame, std::int64_t capacity) {
    const std::int64_t r = frame % capacity;
    return r < 0 ? r + capacity : r;
}

}  // namespace sample_copy
