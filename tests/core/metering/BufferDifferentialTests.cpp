// Random store/fetch sequences on both rings, compared frame by frame with the model.
#include "core/metering/CircularBuffer.h"
#include "core/metering/RingBuffer.h"
#include "tests/core/metering/BufferFixtures.h"
#include "tests/core/metering/ReferenceRing.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Capacity: the slot arithmetic differs for powers of two (a mask) and other sizes.
template <std::int64_t Capacity>
struct CircularAdapter {
    static constexpr std::int64_t capacity = Capacity;
    CircularBuffer<float> ring;
    explicit CircularAdapter(std::size_t channels) : ring(std::int64_t(channels), Capacity) {}
    // Reduces the ring's error code to accepted or refused, the form in which it is compared with
    // the model's answer.
    bool store(platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end) {
        return ring.store(list, start, end) == CircularBufferError::noError;
    }
    // Returns void because ASSERT_EQ leaves the function with a bare return. That does not stop
    // the caller, which goes on to compare the destination.
    void fetch(platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end) {
        ASSERT_EQ(ring.fetch(list, start, end), CircularBufferError::noError);
    }
};

// Turns a start and end into the frame count and start that RingBuffer takes. Lengths here reach
// at most 2 x 64 = 128, so the cast to 32 bits loses nothing.
struct RingAdapter {
    static constexpr std::int64_t capacity = 64;  // RingBuffer rounds other sizes up
    RingBuffer<float> ring;
    explicit RingAdapter(std::size_t channels) : ring(std::uint32_t(channels), std::uint32_t(capacity)) {}
    bool store(platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end) {
        return ring.store(list, std::uint32_t(end - start), start) == RingBufferError::noError;
    }
    void fetch(platform::audio::AudioBufferList list, std::int64_t start, std::int64_t end) {
        ASSERT_EQ(ring.fetch(list, std::uint32_t(end - start), start), RingBufferError::noError);
    }
};

template <typename Adapter>
class BufferDifferential : public testing::Test {};
using Adapters = testing::Types<CircularAdapter<64>, CircularAdapter<60>, RingAdapter>;
TYPED_TEST_SUITE(BufferDifferential, Adapters);

TYPED_TEST(BufferDifferential, MatchesTheReferenceModel) {
    constexpr std::size_t kChannels = 3;
    constexpr std::int64_t kCapacity = TypeParam::capacity;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Seeding per round lets the seed printed on failure replay the same sequence of steps.
        std::mt19937 random(seed);
        auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(random); };
        TypeParam subject(kChannels);
        ReferenceRing model(kChannels, kCapacity);
        std::int64_t cursor = pick(0, 100);
        float nextValue = 1.f;

        for (int step = 0; step < 300; ++step) {
            // Two steps in three store and the third fetches.
            if (pick(0, 2) != 0) {
                // Mostly contiguous writes, with occasional gaps, rewinds and oversize blocks.
                const int shape = int(pick(0, 19));
                // Shapes 0 to 3 each come up once in 20 stores on average; the other 16 continue
                // at the cursor with a full set of channels.
                std::int64_t start = cursor;
                if (shape == 0) start = cursor + pick(1, 3 * kCapacity);
                if (shape == 1) start = std::max<std::int64_t>(0, cursor - pick(1, 2 * kCapacity));
                // Shape 2 exceeds the capacity, so the ring and the model must also agree on
                // whether to take such a block.
                const std::int64_t length = shape == 2 ? pick(kCapacity + 1, 2 * kCapacity) : pick(0, kCapacity);
                // Shape 3 supplies 0 to 2 of the 3 channels, which tests what happens to the ones
                // left out.
                const std::size_t buffers = shape == 3 ? std::size_t(pick(0, kChannels - 1)) : kChannels;
                ChannelBuffers<float> source(buffers, std::size_t(length));
                std::vector<std::vector<float>> values(buffers);
                for (std::size_t c = 0; c < buffers; ++c) {
                    // Each sample gets its own number, so a misplaced frame cannot pass by chance.
                    // A seed uses at most 300 x 128 x 3 = 115,200 of them, far below 2^24, up to
                    // which float holds every integer exactly.
                    for (auto& v : source.channel(c)) v = nextValue++;
                    values[c] = source.channel(c);
                }
                const bool stored = subject.store(source.list(), start, start + length);
                ASSERT_EQ(stored, model.store(values, start, start + length));
                // A refused or empty block leaves the cursor alone, so the next ordinary write
                // still joins on to the last stored frame.
                if (stored && length > 0) cursor = start + length;
            } else {
                // Starts range from one capacity before the held frames to 8 past their end, so
                // fetches fall before, across and after them. The start can be negative.
                const std::int64_t start = pick(model.start() - kCapacity, model.end() + 8);
                const std::int64_t length = pick(0, 2 * kCapacity);
                // One channel more than the ring has, filled with -7, a value no store produces,
                // so samples that a fetch leaves unwritten stand out.
                auto destination = ChannelBuffers<float>::filled(kChannels + 1, std::size_t(length), -7.f);
                subject.fetch(destination.list(), start, start + length);
                for (std::size_t c = 0; c <= kChannels; ++c)
                    ASSERT_EQ(destination.channel(c), model.fetch(c, start, start + length))
                        << "step " << step << " channel " << c << " fetch " << start << "+" << length;
            }
        }
    }
}

}  // namespace
