#pragma once
// A single meter on one input channel of the system's default output device. Its
// failures go to the system log; nothing in the program creates one.
#include "platform/audio/AudioSystem.h"
#include "platform/audio/InputEngine.h"

#include <atomic>
#include <memory>

class QAVAudioEngine {
public:
    static constexpr std::uint32_t kChannelMapEntries = 12;
    static constexpr float kMixerVolume = 0.0001f;

    // initWith: on the devices of `system`.
    QAVAudioEngine(const platform::audio::AudioSystem& system, int channelIndex);
    ~QAVAudioEngine();
    QAVAudioEngine(const QAVAudioEngine&) = delete;
    QAVAudioEngine& operator=(const QAVAudioEngine&) = delete;

    std::unique_ptr<platform::audio::InputEngine> engine;  // null without a default output device
    platform::audio::StreamFormat format{0, 2, false};
    std::atomic<double> lastSampleTime{-1.0};
    std::atomic<double> volumeIntensity{0.0};

    void startEngine();
    void stop();
    void getVolumeIntensityFromBuffer(const platform::audio::AudioBufferList* bufferList, std::uint32_t frameCount);

    static platform::audio::Status renderNotification(void* context, std::uint32_t* actionFlags,
                                                      const platform::audio::AudioTimeStamp* timeStamp,
                                                      std::uint32_t busNumber, std::uint32_t frameCount,
                                                      platform::audio::AudioBufferList* ioData);
};
