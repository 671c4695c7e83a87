/*
 * Meters one input channel of the default output device as a level from 0 to 1. The constructor
 * logs a failed step and carries on, so an object always results, with a null engine if none could
 * be made; the other methods check for that. Once startEngine has succeeded, the render callback
 * passes each finished block on to be averaged into the level.
 */
#include "core/audio/QAVAudioEngine.h"

#include "core/audio/Engine.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace platform::audio;

namespace {

void logFailure(const char* text, Status status) {
    platform::log::systemLog(platform::log::format(text, status));
}

}  // namespace

QAVAudioEngine::QAVAudioEngine(const AudioSystem& system, int channelIndex) {
    const std::shared_ptr<AudioDevice> device = system.defaultOutputDevice();
    if (!device) logFailure("获取ID失败: %d", kErrorBadObject);
    if (device) engine = device->makeInputEngine();
    if (engine) engine->setOutputVolume(kMixerVolume);

    // A missing engine counts as a bad object here and in the steps below, so each of them logs
    // its own failure.
    const Status bind = engine ? engine->setCurrentDevice(device->id()) : kErrorBadObject;
    if (bind != kNoError) logFailure("设置为当前设备失败: %d", bind);

    const std::optional<double> rate = device ? device->nominalSampleRate() : std::nullopt;
    if (!rate) logFailure("获取采样路失败: %d", kErrorUnsupported);
    // Unlike Engine, there is no fallback rate: an unreported one leaves 0 in the format.
    format = StreamFormat{rate.value_or(0.0), 2, false};
    if (engine) engine->connect(format);

    const std::vector<std::int32_t> map = Engine::channelMap(channelIndex, kChannelMapEntries);
    const Status mapped = engine ? engine->setChannelMap(map.data(), kChannelMapEntries) : kErrorBadObject;
    if (mapped != kNoError) logFailure("映射失败: %d", mapped);

    const Status notify = engine ? engine->addRenderNotify(&QAVAudioEngine::renderNotification, this) : kErrorBadObject;
    if (notify != kNoError) logFailure("设置回调函数失败: %d", notify);
}

QAVAudioEngine::~QAVAudioEngine() {
    // The callback holds a raw pointer to this object, so the engine is stopped before the members
    // go.
    if (engine) engine->stop();
}

void QAVAudioEngine::startEngine() {
    // This text is also what gets logged when prepare fails, since only start is given the message
    // to fill.
    std::string message = "no input engine";
    if (engine && engine->prepare() && engine->start(&message)) {
        platform::log::systemLog("Audio engine started successfully");
        return;
    }
    platform::log::systemLog("Failed to start audio engine: " + message);
}

void QAVAudioEngine::stop() {
    if (engine) engine->stop();
    // The resets follow the engine's stop so that a block rendered before it does not overwrite
    // them.
    lastSampleTime.store(-1.0, std::memory_order_relaxed);
    volumeIntensity.store(0.0, std::memory_order_relaxed);
}

void QAVAudioEngine::getVolumeIntensityFromBuffer(const AudioBufferList* bufferList, std::uint32_t frameCount) {
    if (!bufferList || frameCount == 0 || bufferList->numberBuffers == 0 || !bufferList->buffers) return;
    float total = 0.0f;
    std::uint32_t count = 0;
    for (std::uint32_t b = 0; b < bufferList->numberBuffers; ++b) {
        const AudioBuffer& buffer = bufferList->buffers[b];
        if (!buffer.data) continue;
        const float* samples = static_cast<const float*>(buffer.data);
        const std::uint32_t taken = std::min<std::uint32_t>(buffer.dataByteSize / sizeof(float), frameCount);
        for (std::uint32_t k = 0; k < taken; ++k) total += std::fabs(samples[k]);
        count += taken;
    }
    // Without a single sample the previous level stays.
    if (count == 0) return;
    // A mean magnitude of 0.000001 gives 0.101, lifted to 0.201 below; 0.00001 gives 1.01, lifted
    // to 1.11 and clamped to 1.
    float level = total / static_cast<float>(count) * 101000.0f;
    if (level > 0.05f) level += 0.1f;
    volumeIntensity.store(std::clamp(static_cast<double>(level), 0.0, 1.0), std::memory_order_relaxed);
}

Status QAVAudioEngine::renderNotification(void* context, std::uint32_t* actionFlags, const AudioTimeStamp*,
                                          std::uint32_t, std::uint32_t frameCount, AudioBufferList* ioData) {
    // Tests the one bit, so blocks with further flags set are metered too.
    if (context && actionFlags && (*actionFlags & kRenderActionPostRender) != 0)
        static_cast<QAVAudioEngine*>(context)->getVolumeIntensityFromBuffer(ioData, frameCount);
    return kNoError;
}
