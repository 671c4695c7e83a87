#pragma once
// Owns a process tap, the aggregate device built on it and the IO procedure running on
// that device, and takes them down in reverse order when destroyed.
#include "core/metering/models/AudioModelHandles.h"

#include <memory>
#include <optional>

// The system calls the teardown needs. No desktop audio system here offers process
// taps, so the only implementations are the ones a caller supplies.
class ProcessTapSystem {
public:
    virtual ~ProcessTapSystem() = default;
    virtual audio_models::Status stopDevice(audio_models::ObjectId device, audio_models::DeviceIOProcId proc) = 0;
    virtual audio_models::Status destroyIOProcId(audio_models::ObjectId device, audio_models::DeviceIOProcId proc) = 0;
    virtual audio_models::Status destroyAggregateDevice(audio_models::ObjectId device) = 0;
    virtual audio_models::Status destroyProcessTap(audio_models::ObjectId tap) = 0;
};

class AudioCaptureController {
public:
    AudioCaptureController(std::shared_ptr<ProcessTapSystem> system, std::optional<audio_models::ObjectId> processTapID,
                           audio_models::WrapperRoot deviceWrapper = {})
        : processTapID(processTapID), deviceWrapper(std::move(deviceWrapper)), system_(std::move(system)) {}
    AudioCaptureController(const AudioCaptureController&) = delete;
    AudioCaptureController& operator=(const AudioCaptureController&) = delete;
    ~AudioCaptureController();

    const std::optional<audio_models::ObjectId> processTapID;
    std::optional<audio_models::ObjectId> aggregateDeviceID;
    audio_models::DeviceIOProcId deviceProcID = nullptr;
    platform::audio::AudioStreamBasicDescription tapStreamDescription{};
    bool isRunning = false;
    const audio_models::WrapperRoot deviceWrapper;
    const audio_models::SystemLogHandle logger{QStringLiteral("audio"), QStringLiteral("AudioCaptureController")};

private:
    std::shared_ptr<ProcessTapSystem> system_;
};
