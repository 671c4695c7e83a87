/*
 * Exercises CircularBuffer on rings small enough to write out every slot by hand. Many sources are
 * ramps whose samples equal their frame number, so in a ring of 8 frame f belongs in slot f mod 8
 * and a misplaced copy is obvious. Store tests look at the raw slots and at the published time
 * bounds; fetch tests look at a destination pre-filled with -1, which separates written zeros from
 * untouched samples.
 */
#include "core/metering/CircularBuffer.h"
#include "tests/core/metering/BufferFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ring = CircularBuffer<float>;

// Returns slots in storage order, not time order. Channels lie one after another in a flat buffer,
// so in a ring of 8, slot 2 of channel 1 is element 1 x 8 + 2 = 10.
std::vector<float> ringChannel(const Ring& ring, std::int64_t channel) {
    std::vector<float> slots;
    for (std::int64_t k = 0; k < ring.capacity; ++k) slots.push_back(ring.buffer.at(std::size_t(channel * ring.capacity + k)));
    return slots;
}

// The check inside is non-fatal, so after a failed read the test carries on with whatever the
// range holds.
std::pair<std::int64_t, std::int64_t> bounds(const Ring& ring) {
    CircularBufferTimeBounds::Range range;
    EXPECT_EQ(ring.timeBounds.getTimeBounds(range), CircularBufferError::noError);
    return {range.start, range.end};
}

// Stores frames start..end of a ramp whose values equal the frame number.
CircularBufferError storeFrames(Ring& ring, std::int64_t start, std::int64_t end, std::size_t channels = 1) {
    // The count is cast to an unsigned size, so end must not be below start. Later channels hold
    // the frame number plus 1000 per channel.
    auto source = ChannelBuffers<float>::ramp(channels, start, std::size_t(end - start));
    return ring.store(source.list(), start, end);
}

TEST(CircularBuffer, StartsZeroedWithEmptyBounds) {
    Ring ring(2, 8);
    // Two channels still give 4, so the figure covers one float of one channel.
    EXPECT_EQ(ring.bytesPerFrame, 4);
    EXPECT_EQ(ringChannel(ring, 0), std::vector<float>(8, 0.f));
    EXPECT_EQ(ringChannel(ring, 1), std::vector<float>(8, 0.f));
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(0), std::int64_t(0)));
}

TEST(CircularBuffer, RejectsUnusableSizes) {
    EXPECT_THROW(Ring(1, 0), std::invalid_argument);
    EXPECT_THROW(Ring(-1, 8), std::invalid_argument);
    // 2^40 x 2^40 is 2^80, which does not fit in 64 bits, so the size has to be refused rather
    // than wrap to a small allocation.
    EXPECT_THROW(Ring(std::int64_t(1) << 40, std::int64_t(1) << 40), std::length_error);
}

TEST(CircularBuffer, WrappingStoreThenGapThenRewind) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 6), CircularBufferError::noError);
    ASSERT_EQ(storeFrames(ring, 6, 10), CircularBufferError::noError);
    // Frames 6, 7 land in slots 6, 7 and frames 8, 9 wrap to slots 0, 1.
    EXPECT_EQ(ringChannel(ring, 0), (std::vector<float>{8, 9, 2, 3, 4, 5, 6, 7}));
    // The end is 10 and the ring holds 8, so the oldest frame left is 10 - 8 = 2; frames 0 and 1
    // were overwritten.
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(2), std::int64_t(10)));

    // A gap: the bounds first collapse to 16..16, the skipped frames 16..19 (slots 0-3)
    // are cleared and 20..23 go to slots 4-7.
    ASSERT_EQ(storeFrames(ring, 20, 24), CircularBufferError::noError);
    EXPECT_EQ(ringChannel(ring, 0), (std::vector<float>{0, 0, 0, 0, 20, 21, 22, 23}));
    // The skipped frames 16 to 19 count as held and read as silence.
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(16), std::int64_t(24)));
    const auto& q = ring.timeBounds.queue;
    const auto idx = ring.timeBounds.atomic.load();
    // The store publishes bounds twice, and the entry before the newest still shows the first,
    // collapsed pair. Entries sit in a circular queue of 32, hence the modulo.
    EXPECT_EQ(q[(idx - 1) % 32].start.load(), 16);
    EXPECT_EQ(q[(idx - 1) % 32].end.load(), 16);

    // Going back in time discards everything held.
    ASSERT_EQ(storeFrames(ring, 4, 6), CircularBufferError::noError);
    EXPECT_EQ(q[(ring.timeBounds.atomic.load() - 1) % 32].start.load(), 4);
    EXPECT_EQ(q[(ring.timeBounds.atomic.load() - 1) % 32].end.load(), 4);
    // Only the two new frames count, although older samples still sit in other slots.
    EXPECT_EQ(bounds(ring), std::make_pair(std::int64_t(4), std::int64_t(6)));
}

TEST(CircularBuffer, StoreSizeLimits) {
    struct Case {
        std::int64_t start, end;
        CircularBufferError result;
        std::pair<std::int64_t, std::int64_t> bounds;
    };
    // An empty range succeeds but publishes nothing, so the bounds stay at 0..0 and do not move to
    // 3..3. In the last case, 4 - INT64_MIN exceeds the int64 range, so the size check has to cope
    // with that distance.
    const Case cases[] = {
        {0, 9, CircularBufferError::tooMuch, {0, 0}},   // more than the ring holds
        {5, 3, CircularBufferError::tooMuch, {0, 0}},   // end before start
        {3, 3, CircularBufferError::noError, {0, 0}},   // empty range
        {3, 11, CircularBufferError::noError, {3, 11}}, // exactly the capacity
        {INT64_MIN, 4, CircularBufferError::tooMuch, {0, 0}},  // a distance that overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        Ring ring(1, 8);
        // Sixteen frames exceed every accepted range, so a short source cannot influence the
        // results.
        auto source = ChannelBuffers<float>::filled(1, 16, 1.f);
        EXPECT_EQ(ring.store(source.list(), c.start, c.end), c.result);
        EXPECT_EQ(bounds(ring), c.bounds);
    }
    Ring full(1, 8);
    ASSERT_EQ(storeFrames(full, 3, 11), CircularBufferError::noError);
    EXPECT_EQ(ringChannel(full, 0), (std::vector<float>{8, 9, 10, 3, 4, 5, 6, 7}));
}

TEST(CircularBuffer, MissingChannelsAreClearedOnlyInTheWrittenRange) {
    Ring ring(3, 8);
    ASSERT_EQ(storeFrames(ring, 0, 8, 3), CircularBufferError::noError);
    // Frames 8 to 10 fall in slots 0 to 2. Channels 1 and 2 have no source, so those slots are
    // zeroed, while slots 3 to 7 keep the earlier ramp.
    auto oneChannel = ChannelBuffers<float>::filled(1, 3, 7.f);
    ASSERT_EQ(ring.store(oneChannel.list(), 8, 11), CircularBufferError::noError);
    EXPECT_EQ(ringChannel(ring, 0), (std::vector<float>{7, 7, 7, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ringChannel(ring, 1), (std::vector<float>{0, 0, 0, 1003, 1004, 1005, 1006, 1007}));
    EXPECT_EQ(ringChannel(ring, 2), (std::vector<float>{0, 0, 0, 2003, 2004, 2005, 2006, 2007}));
}

TEST(CircularBuffer, ShortOrAbsentSourceBuffersAreSkipped) {
    Ring ring(2, 8);
    auto source = ChannelBuffers<float>::filled(2, 4, 5.f);
    // The ring goes by dataByteSize, so 8 bytes give two floats even though four frames were asked
    // for. The remaining slots show the zeros the ring started with.
    source.buffer(0).dataByteSize = 2 * sizeof(float);  // only two frames available
    source.buffer(1).data = nullptr;
    ASSERT_EQ(ring.store(source.list(), 0, 4), CircularBufferError::noError);
    EXPECT_EQ(ringChannel(ring, 0), (std::vector<float>{5, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ringChannel(ring, 1), std::vector<float>(8, 0.f));
}

TEST(CircularBuffer, FetchRanges) {
    struct Case {
        std::int64_t start, end;
        std::vector<float> expected;
    };
    // Held: frames 10..18 of a ring of 8 (values equal the frame number).
    const Case cases[] = {
        {0, 4, {0, 0, 0, 0}},               // wholly before the held range
        {20, 23, {0, 0, 0}},                // wholly after
        {8, 12, {0, 0, 10, 11}},            // overlaps the start
        {16, 20, {16, 17, 0, 0}},           // overlaps the end
        {9, 19, {0, 10, 11, 12, 13, 14, 15, 16, 17, 0}},  // wraps inside the ring
        {12, 14, {12, 13}},
        {18, 18, {}},
    };
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 10, 18), CircularBufferError::noError);
    const auto before = ringChannel(ring, 0);
    // A fetch may ask for more than the ring holds: 9..19 is ten frames, of which 10 to 17 are
    // held and the two outer ones come back as zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        auto destination = ChannelBuffers<float>::filled(1, c.expected.size(), -1.f);
        EXPECT_EQ(ring.fetch(destination.list(), c.start, c.end), CircularBufferError::noError);
        EXPECT_EQ(destination.channel(0), c.expected);
    }
    // Fetching must leave the ring's samples as they were.
    EXPECT_EQ(ringChannel(ring, 0), before);
}

TEST(CircularBuffer, FetchWithNegativeStartKeepsTheLength) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 8), CircularBufferError::noError);
    auto destination = ChannelBuffers<float>::filled(1, 6, -1.f);
    // The start moves up to 0 and the length of 4 is kept, so frames 0 to 3 arrive instead of two
    // zeros followed by frames 0 and 1. The last two samples lie past that length and stay at -1.
    ASSERT_EQ(ring.fetch(destination.list(), -2, 2), CircularBufferError::noError);
    EXPECT_EQ(destination.channel(0), (std::vector<float>{0, 1, 2, 3, -1, -1}));
}

TEST(CircularBuffer, FetchOfAnEnormousRangeFillsOnlyWhatTheBuffersHold) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 8), CircularBufferError::noError);
    auto destination = ChannelBuffers<float>::filled(1, 3, -1.f);
    // The distance between these limits does not fit in int64. The start again moves to 0, and the
    // three-frame buffer limits the copy to frames 0, 1 and 2.
    ASSERT_EQ(ring.fetch(destination.list(), INT64_MIN, INT64_MAX), CircularBufferError::noError);
    EXPECT_EQ(destination.channel(0), (std::vector<float>{0, 1, 2}));
}

TEST(CircularBuffer, ExtraDestinationBuffersGetZerosAndShortOnesAreClipped) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 4), CircularBufferError::noError);
    auto destination = ChannelBuffers<float>::filled(3, 4, -1.f);
    // Buffer 1 has no matching ring channel and now claims only 8 bytes, so two samples are zeroed
    // and the two beyond its stated size must survive.
    destination.buffer(1).dataByteSize = 2 * sizeof(float);
    ASSERT_EQ(ring.fetch(destination.list(), 0, 4), CircularBufferError::noError);
    EXPECT_EQ(destination.channel(0), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(destination.channel(1), (std::vector<float>{0, 0, -1, -1}));
    EXPECT_EQ(destination.channel(2), (std::vector<float>{0, 0, 0, 0}));
}

TEST(CircularBuffer, FetchReportsOverloadWhenNoSlotIsConsistent) {
    Ring ring(1, 8);
    ASSERT_EQ(storeFrames(ring, 0, 4), CircularBufferError::noError);
    const auto index = ring.timeBounds.atomic.load();
    // The newest entry counts as consistent only when its queueIndex agrees with the shared
    // counter. No writer is running to repair the mismatch, so the fetch gives up with an error
    // and leaves the destination alone.
    ring.timeBounds.queue[index % 32].queueIndex.store(index + 5);
    auto destination = ChannelBuffers<float>::filled(1, 4, -1.f);
    EXPECT_EQ(ring.fetch(destination.list(), 0, 4), CircularBufferError::cpuOverload);
    EXPECT_EQ(destination.channel(0), std::vector<float>(4, -1.f));
}

TEST(CircularBuffer, OtherElementTypes) {
    CircularBuffer<std::int32_t> ints(2, 4);
    // Frames 1 to 3 fill slots 1 to 3 of 4 without wrapping, and channel 1 carries 1001 to 1003,
    // so mixing up the channels would show.
    auto source = ChannelBuffers<std::int32_t>::ramp(2, 1, 3);
    ASSERT_EQ(ints.store(source.list(), 1, 4), CircularBufferError::noError);
    auto out = ChannelBuffers<std::int32_t>::filled(2, 3, -1);
    ASSERT_EQ(ints.fetch(out.list(), 1, 4), CircularBufferError::noError);
    EXPECT_EQ(out.channel(1), (std::vector<std::int32_t>{1001, 1002, 1003}));

    CircularBuffer<double> doubles(1, 4);
    EXPECT_EQ(doubles.bytesPerFrame, 8);
    CircularBuffer<std::int64_t> longs(1, 4);
    EXPECT_EQ(longs.bytesPerFrame, 8);
}

}  // namespace
