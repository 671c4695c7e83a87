/*
 * Keeps the latest frames of several channels, addressed by absolute frame number. store first
 * withdraws the frames it is about to overwrite from the published bounds, then zeroes a skipped
 * gap, copies the samples in and publishes the new end last. fetch takes one snapshot of the
 * bounds through clip, copies the overlap and fills the rest of the request with zeros. Both split
 * a run that crosses the end of the ring into two copies, and both match buffer i of the list with
 * channel i.
 */
#pragma once
// The power-of-two variant of CircularBuffer: the capacity is rounded up to a power of
// two so frame offsets are a mask, sizes are 32-bit, the copy steps work in byte
// offsets, and the time bounds go through a 32-bit index. Same one-writer/one-reader
// contract and the same slot sequence lock as CircularBufferTimeBounds; samples are
// copied through relaxed atomics so a racing reader is well defined.
#include "core/metering/RingBufferError.h"
#include "core/metering/SampleCopy.h"
#include "core/metering/SampleStorage.h"
#include "platform/audio/AudioTypes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>

// One slot of the bounds queue. mUpdateCounter holds the full counter of the publication that
// filled the slot, so counters 1 and 33, which share slot 1, are told apart.
struct RingBufferTimeBounds {
    std::atomic<std::int64_t> mStartTime{0};
    std::atomic<std::int64_t> mEndTime{0};
    std::atomic<std::uint32_t> mUpdateCounter{0};
};

template <typename T>
class RingBuffer {

public:
    using AudioBufferList = platform::audio::AudioBufferList;
    static constexpr std::uint32_t kTimeBoundsQueueSize = 32;
    static constexpr std::uint32_t kTimeBoundsQueueMask = kTimeBoundsQueueSize - 1;

    std::array<RingBufferTimeBounds, kTimeBoundsQueueSize> mTimeBoundsQueue{};
    // Held as the bit pattern of a 32-bit counter that wraps, so a long run never
    // overflows it; slots are picked by its low five bits either way.
    std::atomic<std::int32_t> mTimeBoundsQueueCurrentIndex{0};
    const std::uint32_t mNumberChannels;
    // Declaration order matters: members are initialised in this order, and the mask, the byte
    // size and the buffer length are all computed from mCapacityFrames.
    const std::uint32_t mCapacityFrames;
    const std::uint32_t mCapacityFramesMask;
    const std::uint32_t mCapacityBytes;
    static constexpr std::uint32_t mBytesPerFrame = sizeof(T);
    const std::uint32_t mBuffersLength;
    SampleStorage<T> mBuffer;

    RingBuffer(std::uint32_t numberChannels, std::uint32_t requestedFrames)
        : mNumberChannels(numberChannels),
          mCapacityFrames(checkedCapacity(numberChannels, requestedFrames)),
          mCapacityFramesMask(mCapacityFrames - 1),
          mCapacityBytes(std::uint32_t(sizeof(T)) * mCapacityFrames),
          mBuffersLength(mNumberChannels * mCapacityFrames),
          // Zeroed, although a slot is written before it is published: a short source
          // buffer leaves slots unwritten inside the published range.
          mBuffer(mBuffersLength) {}

    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    std::uint32_t numberChannels() const { return mNumberChannels; }

    RingBufferError store(const AudioBufferList& bufferList, std::uint32_t framesToWrite, std::int64_t startWrite) {
        if (framesToWrite == 0) return RingBufferError::noError;
        if (framesToWrite > mCapacityFrames) return RingBufferError::tooMuch;

        std::int64_t endWrite = 0;
        if (__builtin_add_overflow(startWrite, std::int64_t(framesToWrite), &endWrite)) return RingBufferError::tooMuch;
        // Writing before the current end drops everything held: the range becomes empty at
        // startWrite and grows again from there.
        if (startWrite < endTime()) {
            setTimeBounds(startWrite, startWrite);
        } else if (endWrite - startTime() > mCapacityFrames) {
            // The oldest frames leave the range before their slots are overwritten. With capacity
            // 8 and bounds 0 to 8, storing 4 frames at 8 publishes 4 to 8 now and 4 to 12 at the
            // end. The max matters after a long jump, when even the old end lies before newStart.
            const std::int64_t newStart = endWrite - mCapacityFrames;
            setTimeBounds(newStart, std::max(newStart, endTime()));
        }

        const std::int64_t curEnd = endTime();
        const std::uint32_t offset0 = byteOffset(startWrite);
        // Frames skipped between the old end and startWrite must read as zero. With capacity 8,
        // old bounds 0 to 4 and 2 frames stored at 10, the gap covers slots 4 to 7 and then 0 to
        // 1. The gap is shorter than the ring, so the two offsets differ.
        if (curEnd < startWrite) {
            const std::uint32_t o = byteOffset(curEnd);
            if (o < offset0) {
                zeroRange(o, offset0 - o);
            } else {
                zeroRange(o, mCapacityBytes - o);
                zeroRange(0, offset0);
            }
        }

        const std::uint32_t offset1 = byteOffset(endWrite);
        // Equal offsets mean a write of the full capacity, since zero frames returned early. With
        // 4-byte samples and capacity 8, storing 8 frames at 3 makes both offsets 12: 20 bytes go
        // to offset 12, then 12 bytes from source byte 20 go to offset 0.
        if (offset0 < offset1) {
            storeABL(bufferList, 0, offset0, offset1 - offset0);
        } else {
            storeABL(bufferList, 0, offset0, mCapacityBytes - offset0);
            storeABL(bufferList, mCapacityBytes - offset0, 0, offset1);
        }
        // Publishing comes after the copies; the release store of the slot's counter makes the
        // samples visible to a reader that accepts these bounds.
        setTimeBounds(startTime(), endWrite);
        return RingBufferError::noError;
    }

    RingBufferError fetch(const AudioBufferList& bufferList, std::uint32_t nFrames, std::int64_t startRead) const {
        if (nFrames == 0) return RingBufferError::noError;
        startRead = std::max<std::int64_t>(startRead, 0);
        std::int64_t endRead = 0;
        if (__builtin_add_overflow(startRead, std::int64_t(nFrames), &endRead)) endRead = INT64_MAX;
        const std::int64_t startRead0 = startRead;
        const std::int64_t endRead0 = endRead;

        // On failure the destination is left untouched.
        if (clip(startRead, endRead) != RingBufferError::noError) return RingBufferError::CPUOverload;

        const std::uint64_t requestedBytes = std::uint64_t(nFrames) * mBytesPerFrame;
        if (startRead == endRead) {
            zeroABL(bufferList, 0, requestedBytes);
            return RingBufferError::noError;
        }

        const std::uint64_t byteSize = std::uint64_t(endRead - startRead) * mBytesPerFrame;
        // With bounds 4 to 12, fetching 12 frames at 2 is clipped to 4 to 12: the first 2 output
        // frames and the last 2 are zeroed, and the 8 between come from the ring.
        const std::uint64_t destStart = std::uint64_t(startRead - startRead0) * mBytesPerFrame;
        if (destStart > 0) zeroABL(bufferList, 0, std::min(requestedBytes, destStart));
        const std::int64_t destEnd = endRead0 - endRead;
        if (destEnd > 0) zeroABL(bufferList, destStart + byteSize, std::uint64_t(destEnd) * mBytesPerFrame);

        const std::uint32_t o0 = byteOffset(startRead);
        const std::uint32_t o1 = byteOffset(endRead);
        // Equal offsets stand for a full ring here, because the empty case has returned above.
        if (o0 < o1) {
            fetchABL(bufferList, o0, destStart, o1 - o0);
        } else {
            const std::uint32_t k = mCapacityBytes - o0;
            fetchABL(bufferList, o0, destStart, k);
            fetchABL(bufferList, 0, destStart + k, o1);
        }
        return RingBufferError::noError;
    }

    // --- time bounds (writer: setTimeBounds, startTime, endTime; reader: getTimeBounds)
    void setTimeBounds(std::int64_t start, std::int64_t end) {
        const std::uint32_t next = currentCounter() + 1;
        RingBufferTimeBounds& slot = mTimeBoundsQueue[next & kTimeBoundsQueueMask];
        // Busy mark: a counter of another slot, so no reader of this slot can match it.
        slot.mUpdateCounter.store(next + 1, std::memory_order_relaxed);
        // Orders the busy mark before the new times, so a reader that sees either new time cannot
        // find the old counter afterwards.
        std::atomic_thread_fence(std::memory_order_release);
        slot.mStartTime.store(start, std::memory_order_relaxed);
        slot.mEndTime.store(end, std::memory_order_relaxed);
        slot.mUpdateCounter.store(next, std::memory_order_release);
        std::int32_t expected = mTimeBoundsQueueCurrentIndex.load(std::memory_order_relaxed);
        mTimeBoundsQueueCurrentIndex.compare_exchange_strong(expected, std::int32_t(next), std::memory_order_seq_cst);
    }

    // For the writer's thread, which published the current slot itself and so needs neither the
    // counter check nor a retry.
    std::int64_t startTime() const {
        return mTimeBoundsQueue[currentCounter() & kTimeBoundsQueueMask].mStartTime.load(std::memory_order_relaxed);
    }
    std::int64_t endTime() const {
        return mTimeBoundsQueue[currentCounter() & kTimeBoundsQueueMask].mEndTime.load(std::memory_order_relaxed);
    }

    RingBufferError getTimeBounds(std::int64_t& start, std::int64_t& end) const {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::uint32_t p = std::uint32_t(mTimeBoundsQueueCurrentIndex.load(std::memory_order_acquire));
            const RingBufferTimeBounds& slot = mTimeBoundsQueue[p & kTimeBoundsQueueMask];
            const std::uint32_t before = slot.mUpdateCounter.load(std::memory_order_acquire);
            const std::int64_t s = slot.mStartTime.load(std::memory_order_relaxed);
            const std::int64_t e = slot.mEndTime.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            const std::uint32_t after = slot.mUpdateCounter.load(std::memory_order_relaxed);
            // A mismatch means the writer reused the slot meanwhile; the next attempt loads the
            // index again, and start and end stay unchanged until a match.
            if (before == p && after == p) {
                start = s;
                end = e;
                return RingBufferError::noError;
            }
        }
        return RingBufferError::CPUOverload;
    }

    // --- copy steps, in byte offsets
    void zeroRange(std::uint32_t byteOffset, std::uint32_t byteCount) {
        for (std::uint32_t i = 0; i < mNumberChannels; ++i)
            mBuffer.fill(channelStart(i) + byteOffset / mBytesPerFrame, T(), byteCount / mBytesPerFrame);
    }

    void storeABL(const AudioBufferList& bufferList, std::uint32_t srcByteOffset, std::uint32_t destByteOffset,
                  std::uint32_t byteCount) {
        for (std::uint32_t i = 0; i < mNumberChannels; ++i) {
            const std::size_t firstSlot = channelStart(i) + destByteOffset / mBytesPerFrame;
            // Channels without a source buffer are stored as zeros, so frames from an earlier lap
            // do not show up in them.
            if (i >= bufferList.numberBuffers) {
                mBuffer.fill(firstSlot, T(), byteCount / mBytesPerFrame);
                continue;
            }
            const platform::audio::AudioBuffer& source = bufferList.buffers[i];
            if (source.data == nullptr || source.dataByteSize < srcByteOffset) continue;
            const std::uint32_t bytes = std::min(source.dataByteSize - srcByteOffset, byteCount);
            mBuffer.write(firstSlot, static_cast<const T*>(source.data) + srcByteOffset / mBytesPerFrame,
                          bytes / mBytesPerFrame);
        }
    }

    void fetchABL(const AudioBufferList& bufferList, std::uint32_t srcByteOffset, std::uint64_t destByteOffset,
                  std::uint64_t byteCount) const {
        // Walks the caller's buffers rather than the ring's channels: a buffer beyond the last
        // channel gets zeros.
        for (std::uint32_t i = 0; i < bufferList.numberBuffers; ++i) {
            const platform::audio::AudioBuffer& destination = bufferList.buffers[i];
            if (destination.data == nullptr || destination.dataByteSize < destByteOffset) continue;
            const std::uint64_t bytes = std::min(destination.dataByteSize - destByteOffset, byteCount);
            T* target = static_cast<T*>(destination.data) + destByteOffset / mBytesPerFrame;
            if (i < mNumberChannels)
                mBuffer.read(target, channelStart(i) + srcByteOffset / mBytesPerFrame, bytes / mBytesPerFrame);
            else
                sample_copy::fill(target, T(), std::int64_t(bytes / mBytesPerFrame));
        }
    }

    void zeroABL(const AudioBufferList& bufferList, std::uint64_t destByteOffset, std::uint64_t byteCount) const {
        for (std::uint32_t i = 0; i < bufferList.numberBuffers; ++i) {
            const platform::audio::AudioBuffer& destination = bufferList.buffers[i];
            if (destination.data == nullptr || destination.dataByteSize < destByteOffset) continue;
            const std::uint64_t bytes = std::min(destination.dataByteSize - destByteOffset, byteCount);
            sample_copy::fill(static_cast<T*>(destination.data) + destByteOffset / mBytesPerFrame, T(),
                              std::int64_t(bytes / mBytesPerFrame));
        }
    }

private:
    // Gives 1 for 0 and 1024 for 1000. Above 2^31 the shift would reach 0 and the loop would never
    // end, which is why checkedCapacity tests the request first.
    static std::uint32_t roundUpToPowerOfTwo(std::uint32_t frames) {
        std::uint32_t capacity = 1;
        while (capacity < frames) capacity <<= 1;
        return capacity;
    }

    static std::uint32_t checkedCapacity(std::uint32_t numberChannels, std::uint32_t requestedFrames) {
        if (requestedFrames > (1u << 31)) throw std::length_error("RingBuffer capacity above 2^31 frames");
        const std::uint64_t capacity = roundUpToPowerOfTwo(requestedFrames);
        // The products are taken in 64 bits so the comparison sees the true size. For 4-byte
        // samples one channel can hold 2^29 frames, while 2^30 would need 2^32 bytes and throws.
        if (capacity * numberChannels > UINT32_MAX || capacity * sizeof(T) > UINT32_MAX)
            throw std::length_error("RingBuffer size does not fit in 32 bits");
        return std::uint32_t(capacity);
    }

    std::uint32_t currentCounter() const {
        return std::uint32_t(mTimeBoundsQueueCurrentIndex.load(std::memory_order_relaxed));
    }

    // Byte offset of a frame; the mask wraps negative frame numbers like positive ones.
    std::uint32_t byteOffset(std::int64_t frame) const {
        // Needs a power-of-two capacity. With capacity 8 and 4-byte samples, frame 10 gives 8 and
        // frame -1 gives 28.
        return std::uint32_t(std::uint64_t(frame) & mCapacityFramesMask) * mBytesPerFrame;
    }

    std::size_t channelStart(std::uint32_t channel) const { return std::size_t(channel) * mCapacityFrames; }

    RingBufferError clip(std::int64_t& startRead, std::int64_t& endRead) const {
        std::int64_t s = 0, e = 0;
        if (getTimeBounds(s, e) != RingBufferError::noError) return RingBufferError::CPUOverload;
        // Without overlap both ends are made equal, which fetch takes as an all-zero result. A
        // request that only touches a bound also ends up empty: for bounds 4 to 12, a request for
        // 12 to 16 becomes 12 to 12 below.
        if (startRead > e || endRead < s) {
            endRead = startRead;
        } else {
            startRead = std::max(startRead, s);
            endRead = std::max(std::min(endRead, e), startRead);
        }
        return RingBufferError::noError;
    }
};
