#pragma once
// Copies between caller buffers and ring storage that another thread may be reading or
// overwriting at the same moment. The ring side is always touched through relaxed
// atomics, so a reader that races the writer gets old or new samples, never undefined
// behaviour; ordering comes from the time bounds, not from these copies.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sample_copy {

template <typename T>
inline void intoRing(T* ring, const T* source, std::int64_t count) {
#pragma GCC unroll 8
    for (std::int64_t k = 0; k < count; ++k)
        std::atomic_ref<T>(ring[k]).store(source[k], std::memory_order_relaxed);
}

template <typename T>
inline void fillRing(T* ring, T value, std::int64_t count) {
#pragma GCC unroll 8
    for (std::int64_t k = 0; k < count; ++k)
        std::atomic_ref<T>(ring[k]).store(value, std::memory_order_relaxed);
}

template <typename T>
inline void outOfRing(T* destination, T* ring, std::int64_t count) {
#pragma GCC unroll 8
    for (std::int64_t k = 0; k < count; ++k)
        destination[k] = std::atomic_ref<T>(ring[k]).load(std::memory_order_relaxed);
}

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
