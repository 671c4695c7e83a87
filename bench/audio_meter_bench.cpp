// The meter engine's render notification (ring store of 512 frames x 2 channels and
// the level law) against memcpy of the same bytes; and the simulated device feeding
// 16 engines for 10 s of 48 kHz audio against the device's signal synthesis alone.
// percentOfOneCore = CPU time per second of audio.
#include "core/audio/Engine.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 512;
constexpr double kAudioSeconds = 10.0;
// 48000 x 10 / 512 is 937.5, cut to whole blocks: 937 x 512 = 479744 frames, just under 10 s of
// audio for each benchmark iteration.
constexpr int kBlocksPer10s = static_cast<int>(48000 * kAudioSeconds / kFrames);  // 937

// CPU time of the whole process, summed over its threads; time spent asleep doesn't count. Only
// the difference between two readings is used.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The hardware is declared before the system built on it, so it is destroyed after it. It is
// plugged in before the system is created.
struct Device {
    platform::sim::SimulatedInterface hardware{platform::sim::SimulatedInterface::Identity{}};
    std::shared_ptr<platform::sim::SimulatedAudioSystem> system;
    Device() {
        hardware.plug();
        system = platform::sim::SimulatedAudioSystem::create(hardware, platform::sim::Pacing::manual);
        // OTG in 3 routed to every bus, so that each mixer and output channel carries signal.
        for (std::uint16_t bus = 0; bus < 12; ++bus) {
            std::uint8_t on = 0x80;
            // One byte is sent per bus, with the value field 12 apart: bus 0 gives 10, bus 1 gives
            // 22, bus 11 gives 142.
            hardware.controlTransfer({0x40, 0x03, static_cast<std::uint16_t>(10 + 12 * bus), 0x1E, 1}, &on);
        }
    }
};

// One stereo block as two mono buffers of 512 x 4 = 2048 bytes, a constant 0.25 on the left and
// silence on the right. The buffers point into this object's own vectors, so a copied Block would
// still refer to the original's samples.
struct Block {
    std::vector<float> left = std::vector<float>(kFrames, 0.25f);
    std::vector<float> right = std::vector<float>(kFrames, 0.0f);
    platform::audio::AudioBuffer buffers[2];
    platform::audio::AudioBufferList list{2, buffers};
    Block() {
        buffers[0] = {1, kFrames * 4, left.data()};
        buffers[1] = {1, kFrames * 4, right.data()};
    }
};

void RenderNotify512x2_memcpyBaseline(benchmark::State& state) {
    Block source, destination;
    for (auto _ : state) {
        std::memcpy(destination.left.data(), source.left.data(), kFrames * sizeof(float));
        std::memcpy(destination.right.data(), source.right.data(), kFrames * sizeof(float));
        // These barriers keep the compiler from dropping copies whose result nothing reads.
        benchmark::DoNotOptimize(destination.left.data());
        benchmark::DoNotOptimize(destination.right.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

// Calls the notification directly, with no device running, so the loop holds just the engine's own
// work. It counts the same 4096 bytes per iteration as the memcpy baseline, which makes the two
// throughputs comparable.
void RenderNotify512x2_Engine(benchmark::State& state) {
    Device device;
    Engine engine(device.system->device(), 0);
    Block block;
    platform::audio::AudioTimeStamp stamp{0, 0};
    for (auto _ : state) {
        // Set afresh for each call, because the notification receives a pointer to it.
        std::uint32_t flags = platform::audio::kRenderActionPostRender;
        Engine::renderNotification(&engine, &flags, &stamp, 0, kFrames, &block.list);
        // Each block follows the last in sample time, as in a continuous stream: 0, 512, 1024.
        stamp.sampleTime += kFrames;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(engine.level());
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * sizeof(float));
}

// The two halves of the notification, to show where its time goes.
void RenderNotify512x2_StoreOnly(benchmark::State& state) {
    // Sized from the engine's own block count, so the store runs over the engine's ring length.
    // The time passed in keeps growing and is not wrapped here.
    CircularBuffer<float> ring(2, kFrames * Engine::kRingBlocks);
    Block block;
    std::int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.store(block.list, t, t + kFrames));
        t += kFrames;
        benchmark::ClobberMemory();
    }
}

void RenderNotify512x2_LevelLawOnly(benchmark::State& state) {
    Block block;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::levelOf(block.list));
        benchmark::ClobberMemory();
    }
}

// Call it after the loop, when the iteration count is final. With 0.5 s of CPU over 5 iterations:
// 100 x 0.5 / (5 x 10) = 1 percent.
void reportCpu(benchmark::State& state, double cpu) {
    state.counters["percentOfOneCore"] = 100.0 * cpu / (static_cast<double>(state.iterations()) * kAudioSeconds);
}

void SimulatedDevice10s_SynthesisBaseline(benchmark::State& state) {
    Device device;
    std::array<std::vector<float>, 16> block;
    // Sized before the timed part, so this allocation stays out of the CPU figure.
    for (auto& channel : block) channel.assign(kFrames, 0.0f);
    double cpu = 0;
    for (auto _ : state) {
        const double begin = cpuSeconds();
        for (int k = 0; k < kBlocksPer10s; ++k) device.system->device()->renderInto(block);
        cpu += cpuSeconds() - begin;
        benchmark::DoNotOptimize(block[0].data());
    }
    reportCpu(state, cpu);
}

// Same device and block count as the synthesis baseline; the CPU above that baseline is what
// feeding and running the engines adds.
void SimulatedDevice10s_SixteenEngines(benchmark::State& state) {
    Device device;
    auto audio = device.system->device();
    std::vector<std::unique_ptr<Engine>> engines;
    for (int i = 0; i < 16; ++i) {
        engines.push_back(std::make_unique<Engine>(audio, i));
        // Each engine is prepared and started before timing begins, so the loop measures steady
        // running without the setup.
        engines.back()->engine->prepare();
        engines.back()->engine->start(nullptr);
    }
    double cpu = 0;
    for (auto _ : state) {
        const double begin = cpuSeconds();
        audio->renderBlocks(kBlocksPer10s);
        cpu += cpuSeconds() - begin;
    }
    benchmark::DoNotOptimize(engines[4]->level());
    reportCpu(state, cpu);
}

}  // namespace

BENCHMARK(RenderNotify512x2_memcpyBaseline);
BENCHMARK(RenderNotify512x2_Engine);
BENCHMARK(RenderNotify512x2_StoreOnly);
BENCHMARK(RenderNotify512x2_LevelLawOnly);
// One iteration covers nearly 10 s of audio, hence milliseconds as the unit.
BENCHMARK(SimulatedDevice10s_SynthesisBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatedDevice10s_SixteenEngines)->Unit(benchmark::kMillisecond);
