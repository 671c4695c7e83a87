// One captured block of 512 frames x 16 channels on its way to the 16 meter engines:
// the raw ALSA path (the capture thread converts the interleaved period to one array
// per channel, then the fan-out hands every engine its two channels) against the
// PipeWire path (the stream's process callback hands the graph's per-channel arrays
// of the buffer to the same fan-out) and the PulseAudio path (the record stream's
// read callback hands the interleaved frames it peeks at to the fan-out, which picks
// each engine's two channels out of them). All end in the meter engines' render
// notification: ring store and level law.
#include "core/audio/Engine.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/alsa/AlsaPcm.h"
#include "platform/audio/pipewire/PipeWireCaptureStream.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <spa/buffer/buffer.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace platform::audio;

constexpr std::uint32_t kFrames = 512;
constexpr std::uint32_t kChannels = 16;

class FixedSource : public CaptureSource {
public:
    std::shared_ptr<CaptureFanout> fanout = std::make_shared<CaptureFanout>();
    std::shared_ptr<CaptureFanout> captureFor(ObjectId device) override { return device == 1 ? fanout : nullptr; }
    std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId) override { return kFrames; }
};

// Sixteen meter engines, each fed its channel through the fan-out as the program does.
struct Meters {
    platform::sim::SimulatedInterface hardware{platform::sim::SimulatedInterface::Identity{}};
    std::shared_ptr<platform::sim::SimulatedAudioSystem> system;
    std::shared_ptr<FixedSource> source = std::make_shared<FixedSource>();
    std::vector<std::unique_ptr<Engine>> engines;
    std::vector<std::unique_ptr<FanoutInputEngine>> inputs;

    Meters() {
        hardware.plug();
        system = platform::sim::SimulatedAudioSystem::create(hardware, platform::sim::Pacing::manual);
        for (std::uint32_t i = 0; i < kChannels; ++i) {
            engines.push_back(std::make_unique<Engine>(system->device(), static_cast<int>(i)));
            auto input = std::make_unique<FanoutInputEngine>(source);
            input->setCurrentDevice(1);
            const std::vector<std::int32_t> map = Engine::channelMap(static_cast<int>(i), kChannels);
            input->setChannelMap(map.data(), kChannels);
            input->connect({48000, 2, false});
            input->addRenderNotify(&Engine::renderNotification, engines.back().get());
            input->prepare();
            input->start(nullptr);
            inputs.push_back(std::move(input));
        }
    }
    CaptureFanout& fanout() { return *source->fanout; }
};

std::vector<float> signal() {
    std::vector<float> samples(static_cast<std::size_t>(kFrames) * kChannels);
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = 0.001f * static_cast<float>(k % 97);
    return samples;
}

void CaptureBlock512x16_AlsaBaseline(benchmark::State& state) {
    Meters meters;
    const std::vector<float> period = signal();  // what snd_pcm_readi left, interleaved
    std::vector<float> planarStore(period.size());
    std::vector<float*> planar(kChannels);
    for (std::uint32_t c = 0; c < kChannels; ++c) planar[c] = planarStore.data() + c * kFrames;
    double sampleTime = 0;
    for (auto _ : state) {
        alsa::deinterleaveToFloat(alsa::SampleFormat::float32, period.data(), kChannels, kFrames, planar.data());
        meters.fanout().deliverPlanar(planar.data(), kChannels, kFrames, sampleTime);
        sampleTime += kFrames;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(meters.engines[5]->level());
}

void CaptureBlock512x16_PipeWire(benchmark::State& state) {
    Meters meters;
    // The buffer as the graph hands it over: one float array per channel.
    const std::vector<float> samples = signal();
    std::vector<spa_chunk> chunks(kChannels);
    std::vector<spa_data> datas(kChannels);
    for (std::uint32_t c = 0; c < kChannels; ++c) {
        chunks[c] = {0, kFrames * sizeof(float), sizeof(float), 0};
        datas[c] = {};
        datas[c].type = SPA_DATA_MemPtr;
        datas[c].maxsize = kFrames * sizeof(float);
        datas[c].data = const_cast<float*>(samples.data() + c * kFrames);
        datas[c].chunk = &chunks[c];
    }
    spa_buffer buffer{};
    buffer.n_datas = kChannels;
    buffer.datas = datas.data();
    std::vector<const float*> channels(kChannels);
    double sampleTime = 0;
    for (auto _ : state) {
        sampleTime += pipewire::PipeWireCaptureStream::deliverBuffer(buffer, channels.data(), meters.fanout(), sampleTime);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(meters.engines[5]->level());
}

void CaptureBlock512x16_PulseAudio(benchmark::State& state) {
    Meters meters;
    const std::vector<float> peeked = signal();  // interleaved, as pa_stream_peek gives it
    double sampleTime = 0;
    for (auto _ : state) {
        meters.fanout().deliverInterleaved(peeked.data(), kChannels, kFrames, sampleTime);
        sampleTime += kFrames;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(meters.engines[5]->level());
}

}  // namespace

BENCHMARK(CaptureBlock512x16_AlsaBaseline);
BENCHMARK(CaptureBlock512x16_PipeWire);
BENCHMARK(CaptureBlock512x16_PulseAudio);
