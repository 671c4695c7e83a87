#pragma once
// The meter of one device input channel: an input engine that captures the device,
// a post-render notification that stores every block in a ring and turns it into a
// level, and that level for the meters.
#include "core/metering/CircularBuffer.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/InputEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Engine {
public:
    // Used when the device does not report a block size or a rate: a meter must
    // exist for every channel even then.
    static constexpr std::uint32_t kFallbackBufferFrameSize = 512;
    static constexpr double kFallbackSampleRate = 48000.0;
    static constexpr std::int64_t kRingBlocks = 512;

    Engine(std::shared_ptr<platform::audio::AudioDevice> device, int channelIndex);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::unique_ptr<platform::audio::InputEngine> engine;
    const platform::audio::StreamFormat format;
    std::atomic<double> lastSampleTime{-1.0};
    platform::audio::AudioBufferList* inputBuffer = nullptr;
    CircularBuffer<float> buffer;
    const std::shared_ptr<platform::audio::AudioDevice> device;
    std::atomic<double> volumeIntensity{0.0};  // relaxed: the meters take any recent value
    const platform::audio::RenderNotifyProc renderCallback;

    static void bindInputDevice(platform::audio::AudioDevice& device,
                                platform::audio::InputEngine& engine);
    // The channel map: device channel channelIndex in client channel 0 (even index) or
    // 1 (odd index), every other entry -1. It has inputChannelCount entries, at least 2.
    static std::vector<std::int32_t> channelMap(int channelIndex, std::uint32_t inputChannelCount);
    // The level law over every buffer of the list.
    void updateVolumeIntensity(const platform::audio::AudioBufferList& bufferList);
    static double levelOf(const platform::audio::AudioBufferList& bufferList);

    double level() const { return volumeIntensity.load(std::memory_order_relaxed); }
    void setLevel(double value) { volumeIntensity.store(value, std::memory_order_relaxed); }

    // The post-render notification; context is the Engine.
    static platform::audio::Status renderNotification(void* context, std::uint32_t* actionFlags,
                                                      const platform::audio::AudioTimeStamp* timeStamp,
                                                      std::uint32_t busNumber, std::uint32_t frameCount,
                                                      platform::audio::AudioBufferList* ioData);

private:
    static std::int64_t ringCapacityFor(const platform::audio::AudioDevice& device);
    static platform::audio::StreamFormat formatFor(const platform::audio::AudioDevice& device);
    void installChannelMapAndNotification(int channelIndex);
};
