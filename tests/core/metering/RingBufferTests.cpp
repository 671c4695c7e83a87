/*
 * Tests the float ring buffer through its calls and through its public fields, so that slot
 * positions and bookkeeping can be checked as well as results. storeFrames() writes samples equal
 * to their frame numbers, which makes an expected list such as 8, 9, 2 readable as the frames each
 * slot holds. ringChannel() and bounds() then read back the raw slots and the held time range. Two
 * tests set the time-bounds queue by hand to reach states that normal use would seldom produce.
 */
#include "core/metering/RingBuffer.h"
#include "tests/core/metering/BufferFixtures.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace {

using Ring = RingBuffer<float>;

// Channels lie one after the other in the buffer: with a capacity of 8, channel 1 starts at sample
// 8. The values come back in slot order, not in time order.
std::vector<float> ringChannel(const Ring& ring, std::uint32_t channel) {
    std::vector<float> slots;
    for (std::uint32_t k = 0; k < ring.mCapacityFrames; ++k)
        slots.push_back(ring.mBuffer.at(std::size_t(channel) * ring.mCapacityFrames + k));
    return slots;
}

std::pair<std::int64_t, std::int64_t> bounds(const Ring& ring) {
    // No test here expects bounds of -1, so an output that was never written would show up.
    std::int64_t s = -1, e = -1;
    EXPECT_EQ(ring.getTimeBounds(s, e), RingBufferError::noError);
    return {s, e};
}

// Takes the start before the count, the other way round from store(). The status is returned
// unchecked because some tests expect a refusal.
RingBufferError storeFrames(Ring& ring, std::int64_t start, std::uint32_t count) {
    auto source = ChannelBuffers<float>::ramp(ring.numberChannels(), start, count);
    return ring.store(source.list(), count, start);
}

// A request of 5 gives 8 frames, a mask of 7, 32 bytes per channel and 16 samples for the two
// channels. A request of 0 still yields one frame.
TEST(RingBuffer, CapacityIsRoundedUpToAPowerOfTwo) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}};
    for (auto [requested, expected] : cases) {
        Ring ring(2, requested);
        EXPECT_EQ(ring.mCapacityFrames, expected) << requested;
        EXPECT_EQ(ring.mCapacityFramesMask, expected - 1);
        EXPECT_EQ(ring.mCapacityBytes, expected * 4);
        EXPECT_EQ(ring.mBuffersLength, expected * 2);
    }
    Ring ring(2, 8);
    EXPECT_EQ(ring.numberChannels(), 2u);
    EXPECT_EQ(ring.mBytesPerFrame, 4u);
    EXPECT_EQ(ring.mTimeBoundsQueueCurrentIndex.load(), 0);
}

TEST(RingBuffer, RejectsSizesThatDoNotFit) {
    EXPECT_THROW(Ring(1, (1u << 31) + 1), std::length_error);
    EXPECT_THROW(Ring(4, 1u << 31), std::length_error);
}

TEST(RingBuffer, ErrorRawValues) {
    EXPECT_EQ(ringBufferErrorFromRawValue(0), RingBufferError::noError);
    EXPECT_EQ(ringBufferErrorFromRawValue(3), RingBufferError::tooMuch);
    EXPECT_EQ(ringBufferErrorFromRawValue(4), RingBufferError::CPUOverload);
    EXPECT_EQ(ringBufferErrorFromRawValue(1), std::nullopt);
    std::unordered_set<RingBufferError> set{RingBufferError::tooMuch, RingBufferError::tooMuch};
    EXPECT_EQ(set.size(), 1u);
}

TEST(RingBuffer, WrappingStoreGapAndRewind) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 6), RingBufferError::noError);
    // Ten frames have now gone into 8 slots. Frames 8 and 9 land in slots 8 & 7 = 0 and 1 over the
    // oldest two, so the range starts at 2.
    ASSERT_EQ(storeFrames(ring, 6, 4), RingBufferError::noError);
    EXPECT_EQ(ringChannel(ring, 0), (std::vector<float>{8, 9, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(2), std::int64_t(10)));

    // The end moves to 24 and the start to 24 - 8 = 16. Frames 16 to 19 were skipped, so their
    // slots 0 to 3 must be zeroed or old samples would be read as theirs.
    ASSERT_EQ(storeFrames(ring, 20, 4), RingBufferError::noError);
    EXPECT_EQ(ringChannel(ring, 0), (std::vector<float>{0, 0, 0, 0, 20, 21, 22, 23}));
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(16), std::int64_t(24)));

    // Storing before the current end drops everything held, so the range becomes just the new
    // frames 4 and 5.
    ASSERT_EQ(storeFrames(ring, 4, 2), RingBufferError::noError);
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(4), std::int64_t(6)));

    // Nine frames exceed the capacity of 8 and are refused, while zero frames succeed. Neither may
    // move the bounds.
    EXPECT_EQ(storeFrames(ring, 6, 9), RingBufferError::tooMuch);
    EXPECT_EQ(storeFrames(ring, 6, 0), RingBufferError::noError);
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(4), std::int64_t(6)));
}

// The ring holds frames 10 to 17, and anything outside must come back as silence. Starting at 8
// gives two zeros and then 10 and 11. Starting at 11 reads slots 3 to 7 and goes on in slots 0 and
// 1.
TEST(RingBuffer, FetchClipsToTheHeldRange) {
    struct Case {
        std::int64_t start;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {-2, {0, 0, 0, 0}},       // reads frames 0..3, none held
        {8, {0, 0, 10, 11}},
        {16, {16, 17, 0, 0}},
        {11, {11, 12, 13, 14, 15, 16, 17}},  // wraps inside the ring
        {30, {0, 0}},
    };
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 10, 8), RingBufferError::noError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Filled with -1 so that samples set to zero differ from samples left untouched.
        auto destination = ChannelBuffers<float>::filled(2, c.expected.size(), -1.f);
        ASSERT_EQ(ring.fetch(destination.list(), std::uint32_t(c.expected.size()), c.start), RingBufferError::noError);
        EXPECT_EQ(destination.channel(0), c.expected);
        EXPECT_EQ(destination.channel(1), std::vector<float>(c.expected.size(), 0.f));  // beyond the ring's channels
    }
}

// A negative start is moved to 0 and the length is kept, so the result is frames 0 to 3 and not
// two zeros followed by 0 and 1.
TEST(RingBuffer, FetchAtNegativeStartReadsFromFrameZero) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 8), RingBufferError::noError);
    auto destination = ChannelBuffers<float>::filled(1, 4, -1.f);
    ASSERT_EQ(ring.fetch(destination.list(), 4, -2), RingBufferError::noError);
    EXPECT_EQ(destination.channel(0), (std::vector<float>{0, 1, 2, 3}));
}

TEST(RingBuffer, FetchReportsOverloadAndLeavesTheDestination) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 4), RingBufferError::noError);
    const auto p = std::uint32_t(ring.mTimeBoundsQueueCurrentIndex.load());
    // Makes the current queue entry's counter disagree with the queue index. The fetch can then
    // find no valid bounds and has to give up before it touches the destination.
    ring.mTimeBoundsQueue[p & 31].mUpdateCounter.store(p + 64);
    auto destination = ChannelBuffers<float>::filled(1, 4, -1.f);
    EXPECT_EQ(ring.fetch(destination.list(), 4, 0), RingBufferError::CPUOverload);
    EXPECT_EQ(destination.channel(0), std::vector<float>(4, -1.f));
}

TEST(RingBuffer, IndexWrapsAtThe32BitLimitWithoutLosingBounds) {
    Ring ring(1, 8);
    ring.mTimeBoundsQueueCurrentIndex.store(INT32_MAX - 1);
    // The entry for the new index needs the matching counter, otherwise reading the bounds would
    // fail before the first store.
    ring.mTimeBoundsQueue[std::uint32_t(INT32_MAX - 1) & 31].mUpdateCounter.store(std::uint32_t(INT32_MAX - 1));
    // Ten stores push the signed index past its maximum and into negative values. The last one
    // ends at 40, so the held range is 32 to 40.
    for (std::int64_t start = 0; start < 40; start += 4) ASSERT_EQ(storeFrames(ring, start, 4), RingBufferError::noError);
    EXPECT_LT(ring.mTimeBoundsQueueCurrentIndex.load(), 0);
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(32), std::int64_t(40)));
    auto destination = ChannelBuffers<float>::filled(1, 2, -1.f);
    ASSERT_EQ(ring.fetch(destination.list(), 2, 38), RingBufferError::noError);
    EXPECT_EQ(destination.channel(0), (std::vector<float>{38, 39}));
}

}  // namespace
