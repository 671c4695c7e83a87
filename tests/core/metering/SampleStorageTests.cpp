/*
 * Compares the sample store with a plain vector after writes, fills and reads of many runs.
 * checkAllRuns() applies each operation to both and compares the complete contents, so damage
 * outside a run shows up as well as errors inside it. It is run for samples of four and of eight
 * bytes.
 */
#include "core/metering/SampleStorage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Reads through at() one sample at a time, so the check does not depend on the run-based read().
template <typename T>
std::vector<T> contents(const SampleStorage<T>& storage) {
    std::vector<T> all;
    for (std::size_t i = 0; i < storage.size(); ++i) all.push_back(storage.at(i));
    return all;
}

// Every start and length over an odd-sized store, against a plain vector: the runs
// that begin or end inside a word must keep the word's other sample.
template <typename T>
void checkAllRuns() {
    constexpr std::size_t kSize = 11;
    for (std::size_t start = 0; start <= kSize; ++start) {
        for (std::size_t count = 0; start + count <= kSize; ++count) {
            SCOPED_TRACE(testing::Message() << start << "+" << count);
            SampleStorage<T> storage(kSize);
            std::vector<T> expected(kSize);
            // The background starts at 100 and the source at 1, so an overwritten neighbour is
            // easy to recognise.
            std::iota(expected.begin(), expected.end(), T(100));
            storage.write(0, expected.data(), kSize);
            std::vector<T> source(count);
            std::iota(source.begin(), source.end(), T(1));
            storage.write(start, source.data(), count);
            std::copy(source.begin(), source.end(), expected.begin() + start);
            ASSERT_EQ(contents(storage), expected);

            storage.fill(start, T(-3), count);
            std::fill_n(expected.begin() + start, count, T(-3));
            ASSERT_EQ(contents(storage), expected);

            // One element more than the run, holding 77 to reveal a read that goes too far.
            std::vector<T> read(count + 1, T(77));
            storage.read(read.data(), start, count);
            ASSERT_EQ(std::vector<T>(read.begin(), read.begin() + count),
                      std::vector<T>(expected.begin() + start, expected.begin() + start + count));
            ASSERT_EQ(read[count], T(77));  // nothing past the run
        }
    }
}

TEST(SampleStorage, RunsOfFourByteSamples) {
    checkAllRuns<float>();
    checkAllRuns<std::int32_t>();
}

TEST(SampleStorage, RunsOfEightByteSamples) {
    checkAllRuns<double>();
    checkAllRuns<std::int64_t>();
}

TEST(SampleStorage, StartsZeroed) {
    SampleStorage<float> storage(5);
    EXPECT_EQ(contents(storage), std::vector<float>(5, 0.f));
}

}  // namespace
