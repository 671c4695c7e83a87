// One writer and one reader on two threads, as the capture thread and a reader would use
// a ring. Built and run under ThreadSanitizer too: it must report nothing.
#include "core/metering/CircularBuffer.h"
#include "core/metering/RingBuffer.h"
#include "tests/core/metering/BufferFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr std::int64_t kCapacity = 256;
constexpr std::uint32_t kBlock = 48;
constexpr auto kRunTime = std::chrono::milliseconds(700);

// Every sample holds its frame number. A fetched frame is either outside the bounds
// the reader saw (zero) or its own frame, or a newer frame that overwrote its slot
// while the copy ran; never an older one and never a torn mix of two bounds.
template <typename Store, typename Fetch>
void runWriterAndReader(Store store, Fetch fetch) {
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> written{0};
    std::atomic<bool> storeFailed{false};

    std::thread writer([&] {
        auto block = ChannelBuffers<std::int32_t>(2, kBlock);
        const auto until = std::chrono::steady_clock::now() + kRunTime;
        std::int64_t frame = 1;
        while (std::chrono::steady_clock::now() < until) {
            for (std::uint32_t k = 0; k < kBlock; ++k)
                block.channel(0)[k] = block.channel(1)[k] = std::int32_t(frame + k);
            if (!store(block.list(), frame, frame + kBlock)) {
                storeFailed.store(true);
                break;
            }
            frame += kBlock;
            written.store(frame, std::memory_order_relaxed);
        }
        done.store(true);
    });

    int checkedFetches = 0;
    auto destination = ChannelBuffers<std::int32_t>(2, 64);
    while (!done.load()) {
        const std::int64_t end = written.load(std::memory_order_relaxed);
        const std::int64_t start = std::max<std::int64_t>(0, end - 100);
        std::int64_t heldStart = 0, heldEnd = 0;
        if (!fetch(destination.list(), start, start + 64, heldStart, heldEnd)) continue;
        ASSERT_LE(heldStart, heldEnd);
        ASSERT_LE(heldEnd - heldStart, kCapacity);
        for (int c = 0; c < 2; ++c) {
            for (std::int64_t k = 0; k < 64; ++k) {
                const std::int64_t f = start + k;
                const std::int64_t v = destination.channel(c)[k];
                if (v == 0) continue;
                ASSERT_GE(v, f) << "frame " << f << " read an older frame";
                ASSERT_EQ((v - f) % kCapacity, 0) << "frame " << f << " read " << v;
            }
        }
        ++checkedFetches;
    }
    writer.join();
    EXPECT_FALSE(storeFailed.load());
    EXPECT_GT(checkedFetches, 0);
}

TEST(BufferConcurrency, CircularBufferOneWriterOneReader) {
    CircularBuffer<std::int32_t> ring(2, kCapacity);
    runWriterAndReader(
        [&](platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end) {
            return ring.store(list, start, end) == CircularBufferError::noError;
        },
        [&](platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end, std::int64_t& s, std::int64_t& e) {
            CircularBufferTimeBounds::Range range;
            if (ring.timeBounds.getTimeBounds(range) != CircularBufferError::noError) return false;
            s = range.start;
            e = range.end;
            return ring.fetch(list, start, end) == CircularBufferError::noError;
        });
}

TEST(BufferConcurrency, RingBufferOneWriterOneReader) {
    RingBuffer<std::int32_t> ring(2, kCapacity);
    runWriterAndReader(
        [&](platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end) {
            return ring.store(list, std::uint32_t(end - start), start) == RingBufferError::noError;
        },
        [&](platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end, std::int64_t& s, std::int64_t& e) {
            if (ring.getTimeBounds(s, e) != RingBufferError::noError) return false;
            return ring.fetch(list, std::uint32_t(end - start), start) == RingBufferError::noError;
        });
}

// Bounds read while the writer publishes thousands of pairs: every pair read must be one
// that was published, and the reader must never see time run backwards.
TEST(BufferConcurrency, PublishedBoundsAreNeverTorn) {
    CircularBufferTimeBounds bounds;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t i = 1; i <= 200000; ++i) bounds.setTimeBounds(i * 3, i * 3 + i % 7);
        done.store(true);
    });
    std::int64_t lastStart = 0;
    while (!done.load()) {
        CircularBufferTimeBounds::Range range;
        if (bounds.getTimeBounds(range) != CircularBufferError::noError) continue;
        const std::int64_t i = range.start / 3;
        ASSERT_EQ(range.start % 3, 0);
        ASSERT_EQ(range.end, range.start + i % 7);
        ASSERT_GE(range.start, lastStart);
        lastStart = range.start;
    }
    writer.join();
}

}  // namespace
