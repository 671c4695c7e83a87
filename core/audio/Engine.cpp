/*
 * Captures one device input channel with the output volume at zero and turns rendered blocks into
 * a level from 0 to 1. The constructor binds the device, connects the format, then installs the
 * channel map and the render callback; starting the engine is left to the owner. For each accepted
 * block the callback fills the ring first, then publishes the level and the sample time. Both are
 * relaxed atomics, so a meter can read them from another thread without a lock.
 */
#include "core/audio/Engine.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/CheckedNumbers.h"

#include <bit>
#include <cmath>

using namespace platform::audio;

namespace {

void printStatusError(Status status, const char* file, int line) {
    // The text carries its own line feed, so an empty line follows it.
    platform::log::printLine(platform::log::format("Error: %d ->  %s:%d\n", status, file, line));
}

// True when every sample is +0 or -0: their squares add nothing to the sum, so a
// silent buffer (the engine's unmapped client channel) can be skipped bit for bit.
// The test runs in chunks that the compiler vectorises, unlike the ordered sum.
bool allSamplesZero(const float* samples, std::uint32_t count) {
    constexpr std::uint32_t kChunk = 64;
    // The shift drops the sign bit: -0.0 (0x80000000) becomes 0, while any nonzero value, NaN
    // included, keeps a set bit.
    const auto magnitudeBits = [](float x) { return std::bit_cast<std::uint32_t>(x) << 1; };
    std::uint32_t k = 0;
    for (; k + kChunk <= count; k += kChunk) {
        std::uint32_t any = 0;
        for (std::uint32_t j = 0; j < kChunk; ++j) any |= magnitudeBits(samples[k + j]);
        if (any != 0) return false;
    }
    for (; k < count; ++k) {
        if (magnitudeBits(samples[k]) != 0) return false;
    }
    return true;
}

}  // namespace

// The device must not be null. The engine, format and ring are built from device_ before it is
// moved into device, which relies on the order in which the class declares these members.
Engine::Engine(std::shared_ptr<AudioDevice> device_, int channelIndex)
    : engine(device_->makeInputEngine()),
      format(formatFor(*device_)),
      buffer(2, ringCapacityFor(*device_)),
      device(std::move(device_)),
      renderCallback(&Engine::renderNotification) {
    if (!engine) return;  // no input unit: a meter that stays at 0
    engine->setOutputVolume(0.0f);
    bindInputDevice(*device, *engine);
    engine->connect(format);
    installChannelMapAndNotification(channelIndex);
}

Engine::~Engine() {
    // The callback works on a raw pointer to this object, and the ring is destroyed before the
    // engine, so the engine is stopped first.
    if (engine) engine->stop();
    platform::log::printLine("11111111111");
}

std::int64_t Engine::ringCapacityFor(const AudioDevice& device) {
    const std::uint32_t frames = device.bufferFrameSize(Scope::output).value_or(0);
    // A block size of 512 frames gives 512 * 512 = 262144 frames; an unreported or zero size takes
    // the fallback.
    return static_cast<std::int64_t>(frames > 0 ? frames : kFallbackBufferFrameSize) * kRingBlocks;
}

StreamFormat Engine::formatFor(const AudioDevice& device) {
    const double rate = device.nominalSampleRate().value_or(0);
    return StreamFormat{rate > 0 ? rate : kFallbackSampleRate, 2, false};
}

void Engine::bindInputDevice(AudioDevice& device, InputEngine& engine) {
    const Status status = engine.setCurrentDevice(device.id());
    if (status != kNoError) printStatusError(status, __FILE__, __LINE__);
}

std::vector<std::int32_t> Engine::channelMap(int channelIndex, std::uint32_t inputChannelCount) {
    std::vector<std::int32_t> map(std::max<std::uint32_t>(inputChannelCount, 2), -1);
    // Channel 5 of 8 gives -1, 5, -1, -1, -1, -1, -1, -1.
    map[channelIndex % 2 != 0 ? 1 : 0] = channelIndex;
    return map;
}

void Engine::installChannelMapAndNotification(int channelIndex) {
    const std::vector<std::int32_t> map = channelMap(channelIndex, device->channelCount(Scope::input));
    engine->setChannelMap(map.data(), static_cast<std::uint32_t>(map.size()));
    const Status status = engine->addRenderNotify(renderCallback, this);
    if (status != kNoError) printStatusError(status, __FILE__, __LINE__);
}

double Engine::levelOf(const AudioBufferList& bufferList) {
    float sum = 0.0f;
    for (std::uint32_t b = 0; b < bufferList.numberBuffers; ++b) {
        const AudioBuffer& audioBuffer = bufferList.buffers[b];
        if (!audioBuffer.data) continue;
        const float* samples = static_cast<const float*>(audioBuffer.data);
        const std::uint32_t count = audioBuffer.dataByteSize / sizeof(float);
        if (allSamplesZero(samples, count)) continue;
        for (std::uint32_t k = 0; k < count; ++k) sum += samples[k] * samples[k];
    }
    // The root of the plain sum, not of a mean, so the level grows with the number of samples in
    // the block.
    float a = std::sqrt(sum);
    if (a > 2.0f) a *= 0.25f;
    // Tests the value already scaled above: 3.0 becomes 0.75 and stops there, while 6.0 becomes
    // 1.5 and then 0.75.
    if (a > 1.0f) a *= 0.5f;
    // A NaN fails the comparison and reads as 0.
    return a >= 0.0f ? std::min(static_cast<double>(a), 1.0) : 0.0;
}

void Engine::updateVolumeIntensity(const AudioBufferList& bufferList) {
    setLevel(levelOf(bufferList));
}

Status Engine::renderNotification(void* context, std::uint32_t* actionFlags,
                                  const AudioTimeStamp* timeStamp, std::uint32_t /*busNumber*/,
                                  std::uint32_t frameCount, AudioBufferList* ioData) {
    // The flags must equal the post-render value exactly; a call with a further flag set is
    // ignored.
    if (!context || !actionFlags || *actionFlags != kRenderActionPostRender) return kNoError;
    if (!timeStamp || !ioData || (ioData->numberBuffers > 0 && !ioData->buffers)) return kNoError;
    auto* self = static_cast<Engine*>(context);
    const double t = timeStamp->sampleTime;
    // Far beyond any real stream, and with room left for the block's end.
    constexpr long long kSampleTimeLimit = 1LL << 62;
    const std::optional<long long> whole = platform::truncatedInRange(t, -kSampleTimeLimit, kSampleTimeLimit);
    if (!whole) return kNoError;
    const std::int64_t start = *whole;
    // The start is within 2^62 and frameCount is below 2^32, so this sum cannot overflow.
    const std::int64_t end = start + frameCount;
    // A block the ring refuses leaves the level and the last sample time as they were.
    if (self->buffer.store(*ioData, start, end) != CircularBufferError::noError) return kNoError;
    self->updateVolumeIntensity(*ioData);
    self->lastSampleTime.store(t, std::memory_order_relaxed);
    return kNoError;
}
