#pragma once
// A multichannel ring of samples addressed by absolute frame numbers. One writer stores
// rendered buffer lists under their sample times; one reader, on another thread, fetches
// any range still held and gets zeros for the rest. The held range is published through
// CircularBufferTimeBounds. store and fetch allocate nothing, lock nothing and make no
// system call: all storage is allocated and zeroed here, in the constructor.
#include "core/metering/CircularBufferError.h"
#include "core/metering/CircularBufferTimeBounds.h"
#include "core/metering/CircularBufferType.h"
#include "core/metering/SampleCopy.h"
#include "core/metering/SampleStorage.h"
#include "platform/audio/AudioTypes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

template <CircularBufferType T>
class CircularBuffer {
public:
    using AudioBufferList = platform::audio::AudioBufferList;

    const std::int64_t channelCount;
    const std::int64_t capacity;
    CircularBufferTimeBounds timeBounds;
    static constexpr std::int64_t bytesPerFrame = sizeof(T);
    SampleStorage<T> buffer;  // element i x capacity + offset: channel i, frame slot offset

    CircularBuffer(std::int64_t channelCount, std::int64_t capacity)
        : channelCount(channelCount),
          capacity(capacity),
          buffer(checkedElements(channelCount, capacity)),
          offsetMask_((capacity & (capacity - 1)) == 0 ? capacity - 1 : -1) {}

    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;

    // Copies frames start..end of the list (buffer i holds channel i from its first
    // sample on) into the ring. An empty range is a no-op; more frames than the ring
    // holds, or an end before the start, are refused with tooMuch and change nothing.
    CircularBufferError store(const AudioBufferList& bufferList, std::int64_t start, std::int64_t end) {
        if (start == end) return CircularBufferError::noError;
        // Unsigned difference: frame numbers far apart must not overflow.
        if (end < start || std::uint64_t(end) - std::uint64_t(start) > std::uint64_t(capacity))
            return CircularBufferError::tooMuch;

        if (start < timeBounds.endTime()) {
            // The writer went back in time: everything held is discarded.
            timeBounds.setTimeBounds(start, start);
        } else if (end - timeBounds.startTime() > capacity) {
            const std::int64_t newStart = end - capacity;
            timeBounds.setTimeBounds(newStart, std::max(newStart, timeBounds.endTime()));
        }

        const std::int64_t heldEnd = timeBounds.endTime();
        std::int64_t offset0;
        if (heldEnd < start) {
            // Skipped frames must read back as silence, not as what the slots held before.
            const std::int64_t a = ringOffset(heldEnd);
            const std::int64_t b = ringOffset(start);
            if (a < b) {
                zeroRange(a, b - a);
            } else {
                zeroRange(a, capacity - a);
                zeroRange(0, b);
            }
            offset0 = b;
        } else {
            offset0 = ringOffset(start);
        }

        const std::int64_t offset1 = ringOffset(end);
        if (offset0 < offset1) {
            storeABL(bufferList, 0, offset0, offset1 - offset0);
        } else {
            storeABL(bufferList, 0, offset0, capacity - offset0);
            storeABL(bufferList, capacity - offset0, 0, offset1);
        }
        timeBounds.setTimeBounds(timeBounds.startTime(), end);
        return CircularBufferError::noError;
    }

    // Fills the first end - start frames of each destination buffer with the held frames
    // of that range and zeros elsewhere. A negative start reads from frame 0 with the
    // same length. cpuOverload, with the destination untouched, when the bounds could
    // not be read consistently.
    CircularBufferError fetch(const AudioBufferList& bufferList, std::int64_t start, std::int64_t end) const {
        std::int64_t n = 0;
        if (end <= start) return CircularBufferError::noError;
        if (__builtin_sub_overflow(end, start, &n)) n = std::numeric_limits<std::int64_t>::max();
        const std::int64_t startRead = std::max<std::int64_t>(start, 0);
        std::int64_t endRead = 0;
        if (__builtin_add_overflow(startRead, n, &endRead)) endRead = std::numeric_limits<std::int64_t>::max();

        CircularBufferTimeBounds::Range held;
        if (timeBounds.getTimeBounds(held) != CircularBufferError::noError) return CircularBufferError::cpuOverload;

        if (held.end < startRead || endRead < held.start) {
            zeroDestination(bufferList, 0, n);
            return CircularBufferError::noError;
        }
        const std::int64_t from = std::max(held.start, startRead);
        const std::int64_t to = std::min(held.end, endRead);
        if (to <= from) {
            zeroDestination(bufferList, 0, n);
            return CircularBufferError::noError;
        }

        const std::int64_t destStart = from - startRead;
        if (destStart > 0) zeroDestination(bufferList, 0, std::min(destStart, n));
        const std::int64_t tail = endRead - to;
        if (tail > 0) zeroDestination(bufferList, destStart + (to - from), tail);

        const std::int64_t offset0 = ringOffset(from);
        const std::int64_t offset1 = ringOffset(to);
        if (offset1 > offset0) {
            fetchABL(bufferList, offset0, destStart, offset1 - offset0);
        } else {
            const std::int64_t k = capacity - offset0;
            fetchABL(bufferList, offset0, destStart, k);
            if (offset1 > 0) fetchABL(bufferList, 0, destStart + k, offset1);
        }
        return CircularBufferError::noError;
    }

    // Sets frames offset..offset+count-1 of every channel's slots to zero.
    void zeroRange(std::int64_t offset, std::int64_t count) {
        for (std::int64_t i = 0; i < channelCount; ++i)
            buffer.fill(std::size_t(i * capacity + offset), T(), std::size_t(count));
    }

    void storeABL(const AudioBufferList& bufferList, std::int64_t srcOffset, std::int64_t destOffset,
                  std::int64_t count) {
        for (std::int64_t i = 0; i < channelCount; ++i) {
            const std::size_t firstSlot = std::size_t(i * capacity + destOffset);
            if (i >= std::int64_t(bufferList.numberBuffers)) {
                buffer.fill(firstSlot, T(), std::size_t(count));
                continue;
            }
            const platform::audio::AudioBuffer& source = bufferList.buffers[i];
            if (source.data == nullptr) continue;
            const std::int64_t frames = source.dataByteSize / bytesPerFrame;
            if (frames < srcOffset) continue;
            buffer.write(firstSlot, static_cast<const T*>(source.data) + srcOffset,
                         std::size_t(std::min(frames - srcOffset, count)));
        }
    }

    void fetchABL(const AudioBufferList& bufferList, std::int64_t srcOffset, std::int64_t destOffset,
                  std::int64_t count) const {
        for (std::uint32_t i = 0; i < bufferList.numberBuffers; ++i) {
            const platform::audio::AudioBuffer& destination = bufferList.buffers[i];
            if (destination.data == nullptr) continue;
            const std::int64_t frames = destination.dataByteSize / bytesPerFrame;
            if (frames < destOffset) continue;
            const std::int64_t m = std::min(frames - destOffset, count);
            T* target = static_cast<T*>(destination.data) + destOffset;
            if (std::int64_t(i) < channelCount)
                buffer.read(target, std::size_t(i * capacity + srcOffset), std::size_t(m));
            else
                sample_copy::fill(target, T(), m);
        }
    }

private:
    static std::size_t checkedElements(std::int64_t channelCount, std::int64_t capacity) {
        if (capacity <= 0) throw std::invalid_argument("CircularBuffer needs a positive capacity");
        if (channelCount < 0) throw std::invalid_argument("CircularBuffer needs a channel count of at least 0");
        const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / std::int64_t(sizeof(T));
        if (channelCount > 0 && capacity > limit / channelCount)
            throw std::length_error("CircularBuffer size overflows");
        return static_cast<std::size_t>(channelCount * capacity);
    }

    // A power-of-two capacity (the usual case) takes the slot with a mask, not a division.
    std::int64_t ringOffset(std::int64_t frame) const {
        return offsetMask_ >= 0 ? (frame & offsetMask_) : sample_copy::ringOffset(frame, capacity);
    }

    const std::int64_t offsetMask_;

    // Zeros count frames from frame `first` of every destination buffer, within its size.
    void zeroDestination(const AudioBufferList& bufferList, std::int64_t first, std::int64_t count) const {
        for (std::uint32_t i = 0; i < bufferList.numberBuffers; ++i) {
            const platform::audio::AudioBuffer& destination = bufferList.buffers[i];
            if (destination.data == nullptr) continue;
            const std::int64_t frames = destination.dataByteSize / bytesPerFrame;
            if (frames < first) continue;
            sample_copy::fill(static_cast<T*>(destination.data) + first, T(), std::min(frames - first, count));
        }
    }
};
