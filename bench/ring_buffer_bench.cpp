// Store and fetch of one render block (512 frames x 2 channels of floats) against
// memcpy of the same bytes between the same places: the baseline copies to or from a
// plain array laid out like the ring (channel-major, same size) at the same frame
// offsets, so both see the same caches. "Engine" rings have the meter engine's size
// (512 x 512 frames, beyond the L2 cache); "Hot" rings hold 4 blocks and stay in L1.
// Every buffer starts on a cache line, and the next block's offset wraps by a compare
// (no division), in the baselines and the subjects alike, so that the baselines hold
// still from run to run.
#include "core/metering/CircularBuffer.h"
#include "core/metering/RingBuffer.h"
#include "platform/audio/convert/StreamDescription.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kFrames = 512;
constexpr std::int64_t kEngineRingFrames = 512 * 512;
constexpr std::int64_t kHotRingFrames = 4 * 512;

constexpr std::size_t kCacheLine = 64;

template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = (n * sizeof(T) + kCacheLine - 1) / kCacheLine * kCacheLine;
        if (void* p = std::aligned_alloc(kCacheLine, bytes)) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    bool operator==(const CacheLineAllocator&) const { return true; }
};
using Samples = std::vector<float, CacheLineAllocator<float>>;

// The offset of the block after the one at `start` in a ring of ringFrames frames.
std::int64_t nextStart(std::int64_t start, std::int64_t ringFrames) {
    start += kFrames;
    return start == ringFrames ? 0 : start;
}

struct Block {
    Samples left = Samples(kFrames, 0.25f);
    Samples right = Samples(kFrames, -0.25f);
    platform::audio::AudioBufferListStorage storage{2};
    Block() {
        storage.set(0, left.data(), kFrames * sizeof(float));
        storage.set(1, right.data(), kFrames * sizeof(float));
    }
};

void countBytes(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float)); }

void fetchBaseline(benchmark::State& state, std::int64_t ringFrames) {
    Samples plain(2 * ringFrames, 0.5f);
    Block destination;
    std::int64_t start = 0;
    for (auto _ : state) {
        std::memcpy(destination.left.data(), plain.data() + start, kFrames * sizeof(float));
        std::memcpy(destination.right.data(), plain.data() + ringFrames + start, kFrames * sizeof(float));
        benchmark::ClobberMemory();
        start = nextStart(start, ringFrames);
    }
    countBytes(state);
}

void storeBaseline(benchmark::State& state, std::int64_t ringFrames) {
    Samples plain(2 * ringFrames, 0.f);
    Block source;
    std::int64_t start = 0;
    for (auto _ : state) {
        std::memcpy(plain.data() + start, source.left.data(), kFrames * sizeof(float));
        std::memcpy(plain.data() + ringFrames + start, source.right.data(), kFrames * sizeof(float));
        benchmark::ClobberMemory();
        start = nextStart(start, ringFrames);
    }
    countBytes(state);
}

struct CircularSubject {
    CircularBuffer<float> ring;
    explicit CircularSubject(std::int64_t frames) : ring(2, frames) {}
    auto store(platform::audio::AudioBufferList list, std::int64_t start) { return ring.store(list, start, start + kFrames); }
    auto fetch(platform::audio::AudioBufferList list, std::int64_t start) { return ring.fetch(list, start, start + kFrames); }
};

struct RingSubject {
    RingBuffer<float> ring;
    explicit RingSubject(std::int64_t frames) : ring(2, std::uint32_t(frames)) {}
    auto store(platform::audio::AudioBufferList list, std::int64_t start) { return ring.store(list, kFrames, start); }
    auto fetch(platform::audio::AudioBufferList list, std::int64_t start) { return ring.fetch(list, kFrames, start); }
};

template <typename Subject>
void fetchSubject(benchmark::State& state, std::int64_t ringFrames) {
    Subject subject(ringFrames);
    Block source, destination;
    for (std::int64_t t = 0; t < ringFrames; t += kFrames) subject.store(source.storage.list(), t);
    std::int64_t start = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(subject.fetch(destination.storage.list(), start));
        benchmark::ClobberMemory();
        start = nextStart(start, ringFrames);
    }
    countBytes(state);
}

template <typename Subject>
void storeSubject(benchmark::State& state, std::int64_t ringFrames) {
    Subject subject(ringFrames);
    Block source;
    std::int64_t start = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(subject.store(source.storage.list(), start));
        benchmark::ClobberMemory();
        start += kFrames;
    }
    countBytes(state);
}

// Each group: its baseline, then the two rings.
const bool registered = [] {
    const struct {
        const char* group;
        std::int64_t ringFrames;
    } sizes[] = {{"Engine", kEngineRingFrames}, {"Hot", kHotRingFrames}};
    for (const auto& size : sizes) {
        const std::int64_t frames = size.ringFrames;
        const std::string fetch = std::string("Fetch") + size.group + "512x2_";
        const std::string store = std::string("Store") + size.group + "512x2_";
        benchmark::RegisterBenchmark((fetch + "memcpyBaseline").c_str(), [frames](benchmark::State& s) { fetchBaseline(s, frames); });
        benchmark::RegisterBenchmark((fetch + "CircularBuffer").c_str(), [frames](benchmark::State& s) { fetchSubject<CircularSubject>(s, frames); });
        benchmark::RegisterBenchmark((fetch + "RingBuffer").c_str(), [frames](benchmark::State& s) { fetchSubject<RingSubject>(s, frames); });
        benchmark::RegisterBenchmark((store + "memcpyBaseline").c_str(), [frames](benchmark::State& s) { storeBaseline(s, frames); });
        benchmark::RegisterBenchmark((store + "CircularBuffer").c_str(), [frames](benchmark::State& s) { storeSubject<CircularSubject>(s, frames); });
        benchmark::RegisterBenchmark((store + "RingBuffer").c_str(), [frames](benchmark::State& s) { storeSubject<RingSubject>(s, frames); });
    }
    return true;
}();

}  // namespace
