/*
 * Publishes and reads a start/end frame pair without blocking. setTimeBounds fills the slot after
 * the current one and only then moves the shared index to it, while getTimeBounds follows the
 * index and retries until a slot's stamp holds still. startTime and endTime skip the stamp check,
 * so they belong on the writer's thread.
 */
#include "core/metering/CircularBufferTimeBounds.h"

void CircularBufferTimeBounds::setTimeBounds(std::int64_t start, std::int64_t end) {
    const std::int64_t next = atomic.load(std::memory_order_relaxed) + 1;
    Bounds& slot = queue[slotOf(next)];
    slot.queueIndex.store(kSlotBusy, std::memory_order_relaxed);
    // Keeps the busy mark ahead of the two value stores: a reader that picks up a new start or end
    // then also finds the stamp changed.
    std::atomic_thread_fence(std::memory_order_release);
    slot.start.store(start, std::memory_order_relaxed);
    slot.end.store(end, std::memory_order_relaxed);
    slot.queueIndex.store(next, std::memory_order_release);
    // One writer: nobody else moves the index, so the exchange always succeeds.
    std::int64_t expected = atomic.load(std::memory_order_relaxed);
    atomic.compare_exchange_strong(expected, next, std::memory_order_acq_rel, std::memory_order_relaxed);
}

std::int64_t CircularBufferTimeBounds::startTime() const {
    const std::int64_t index = atomic.load(std::memory_order_relaxed);
    return queue[slotOf(index)].start.load(std::memory_order_relaxed);
}

std::int64_t CircularBufferTimeBounds::endTime() const {
    const std::int64_t index = atomic.load(std::memory_order_relaxed);
    return queue[slotOf(index)].end.load(std::memory_order_relaxed);
}

CircularBufferError CircularBufferTimeBounds::getTimeBounds(Range& range) const {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const std::int64_t index = atomic.load(std::memory_order_acquire);
        const Bounds& slot = queue[slotOf(index)];
        const std::int64_t stampBefore = slot.queueIndex.load(std::memory_order_acquire);
        const std::int64_t start = slot.start.load(std::memory_order_relaxed);
        const std::int64_t end = slot.end.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const std::int64_t stampAfter = slot.queueIndex.load(std::memory_order_relaxed);
        // Both stamps must equal the index: with index 33 in slot 1, a stamp of -1 or 65 means a
        // rewrite, and range stays untouched.
        if (stampBefore == index && stampAfter == index) {
            range = Range{start, end};
            return CircularBufferError::noError;
        }
    }
    return CircularBufferError::cpuOverload;
}
