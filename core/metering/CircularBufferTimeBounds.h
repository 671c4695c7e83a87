#pragma once
// The range of frames a CircularBuffer holds, published by its one writer to its one
// reader without a lock. Every publication goes to the next of 32 slots and then the
// index moves to it. A slot can be rewritten while a slow reader is still reading it
// (32 publications later), so each slot is a small sequence lock: the writer marks it
// busy before changing it and stamps it with its index afterwards, and the reader
// accepts a slot only when the same stamp is seen before and after reading it.
#include "core/metering/CircularBufferError.h"

#include <array>
#include <atomic>
#include <cstdint>

class CircularBufferTimeBounds {
public:
    struct Bounds {
        std::atomic<std::int64_t> start{0};
        std::atomic<std::int64_t> end{0};
        std::atomic<std::int64_t> queueIndex{0};
    };

    // A consistent pair read by getTimeBounds.
    struct Range {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    static constexpr std::int64_t queueSize = 32;
    std::array<Bounds, queueSize> queue{};
    std::atomic<std::int64_t> atomic{0};

    // Writer side.
    void setTimeBounds(std::int64_t start, std::int64_t end);
    std::int64_t startTime() const;
    std::int64_t endTime() const;

    // Reader side: up to 8 attempts; cpuOverload when none sees a consistent slot.
    CircularBufferError getTimeBounds(Range& range) const;

private:
    static constexpr std::int64_t kSlotBusy = -1;
    static constexpr int kReadAttempts = 8;
    static std::size_t slotOf(std::int64_t index) {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(index) % queueSize);
    }
};
