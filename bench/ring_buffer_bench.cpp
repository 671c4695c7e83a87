// Store and fetch of one render block (512 frames x 2 channels of floats) against
// memcpy of the same bytes. The ring has the meter engine's size: 512 x 512 frames.
#include "core/metering/CircularBuffer.h"
#include "core/metering/RingBuffer.h"
#include "platform/audio/convert/StreamDescription.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t kFrames = 512;
constexpr std::int64_t kRingFrames = 512 * 512;

struct Block {
    std::vector<float> left = std::vector<float>(kFrames, 0.25f);
    std::vector<float> right = std::vector<float>(kFrames, -0.25f);
    platform::audio::AudioBufferListStorage storage{2};
    Block() {
        storage.set(0, left.data(), kFrames * sizeof(float));
        storage.set(1, right.data(), kFrames * sizeof(float));
    }
};

void copyBaseline(benchmark::State& state) {
    Block source, destination;
    for (auto _ : state) {
        std::memcpy(destination.left.data(), source.left.data(), kFrames * sizeof(float));
        std::memcpy(destination.right.data(), source.right.data(), kFrames * sizeof(float));
        benchmark::DoNotOptimize(destination.left.data());
        benchmark::DoNotOptimize(destination.right.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

void Fetch512x2_memcpyBaseline(benchmark::State& state) { copyBaseline(state); }
void Store512x2_memcpyBaseline(benchmark::State& state) { copyBaseline(state); }

void Fetch512x2_CircularBuffer(benchmark::State& state) {
    CircularBuffer<float> ring(2, kRingFrames);
    Block source, destination;
    for (std::int64_t t = 0; t < kRingFrames; t += kFrames) ring.store(source.storage.list(), t, t + kFrames);
    std::int64_t start = 0;
    for (auto _ : state) {
        auto list = destination.storage.list();
        benchmark::DoNotOptimize(ring.fetch(list, start, start + kFrames));
        benchmark::ClobberMemory();
        start = (start + kFrames) % kRingFrames;
    }
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

void Store512x2_CircularBuffer(benchmark::State& state) {
    CircularBuffer<float> ring(2, kRingFrames);
    Block source;
    std::int64_t start = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.store(source.storage.list(), start, start + kFrames));
        benchmark::ClobberMemory();
        start += kFrames;
    }
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

void Fetch512x2_RingBuffer(benchmark::State& state) {
    RingBuffer<float> ring(2, kRingFrames);
    Block source, destination;
    for (std::int64_t t = 0; t < kRingFrames; t += kFrames) ring.store(source.storage.list(), kFrames, t);
    std::int64_t start = 0;
    for (auto _ : state) {
        auto list = destination.storage.list();
        benchmark::DoNotOptimize(ring.fetch(list, kFrames, start));
        benchmark::ClobberMemory();
        start = (start + kFrames) % kRingFrames;
    }
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

void Store512x2_RingBuffer(benchmark::State& state) {
    RingBuffer<float> ring(2, kRingFrames);
    Block source;
    std::int64_t start = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.store(source.storage.list(), kFrames, start));
        benchmark::ClobberMemory();
        start += kFrames;
    }
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

}  // namespace

BENCHMARK(Fetch512x2_memcpyBaseline);
BENCHMARK(Fetch512x2_CircularBuffer);
BENCHMARK(Fetch512x2_RingBuffer);
BENCHMARK(Store512x2_memcpyBaseline);
BENCHMARK(Store512x2_CircularBuffer);
BENCHMARK(Store512x2_RingBuffer);
