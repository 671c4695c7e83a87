#pragma once
// An audio device that is only what its fields say: for tests of how the program
// picks, binds and sizes itself to devices the simulated interface cannot be (other
// cards, odd identities, fewer inputs). It captures nothing and never notifies; its
// listener calls succeed.
#include "platform/audio/AudioDevice.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace testing_support {

class StubAudioDevice : public platform::audio::AudioDevice {
public:
    platform::audio::ObjectId objectId = 1;
    QString deviceName;
    std::optional<QString> deviceUid;
    std::optional<QString> deviceModelUid;
    platform::audio::TransportType transport = platform::audio::TransportType::usb;
    bool isDefault = false;
    std::optional<double> rate = 48000.0;
    platform::audio::Status setRateAnswer = platform::audio::kNoError;  // the rate stays as it is
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;

    platform::audio::ObjectId id() const override { return objectId; }
    QString name() const override { return deviceName; }
    std::optional<QString> uid() const override { return deviceUid; }
    std::optional<QString> modelUid() const override { return deviceModelUid; }
    platform::audio::TransportType transportType() const override { return transport; }
    bool isDefaultOutputDevice() const override { return isDefault; }
    std::optional<double> nominalSampleRate() const override { return rate; }
    platform::audio::Status setNominalSampleRate(double) override { return setRateAnswer; }
    std::optional<std::uint32_t> bufferFrameSize(platform::audio::Scope) const override { return 512; }
    std::uint32_t channelCount(platform::audio::Scope scope) const override {
        switch (scope) {
        case platform::audio::Scope::input: return inputs;
        case platform::audio::Scope::output: return outputs;
        case platform::audio::Scope::global: return 0;
        }
        return 0;
    }
    std::optional<float> volumeScalar(platform::audio::Scope, std::uint32_t) const override { return 1.0f; }
    platform::audio::Status addPropertyListener(const platform::audio::PropertyAddress&, ListenerProc,
                                                void*) override {
        return platform::audio::kNoError;
    }
    platform::audio::Status removePropertyListener(const platform::audio::PropertyAddress&, ListenerProc,
                                                   void*) override {
        return platform::audio::kNoError;
    }
    std::unique_ptr<platform::audio::InputEngine> makeInputEngine() override { return nullptr; }
};

}  // namespace testing_support
