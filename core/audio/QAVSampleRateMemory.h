#pragma once
// The last sample rate the user chose for each device, kept in our own settings (not
// in presets) under "sampleRateByDeviceUID" as {device UID: rate in Hz}, so that a
// re-plug or a restart brings the device back at the user's rate. Main thread.
#include "platform/audio/AudioDevice.h"

#include <QString>

#include <optional>

class QAVSampleRateMemory {
public:
    static inline const QString kKey = QStringLiteral("sampleRateByDeviceUID");

    // Sets the device's rate (unless it already runs at it); a rate the device takes
    // or already runs at is remembered for its UID.
    static platform::audio::Status choose(platform::audio::AudioDevice& device, double rate);
    // Remembers a rate the device already runs at.
    static void remember(const platform::audio::AudioDevice& device, double rate);
    static std::optional<double> rememberedRate(const platform::audio::AudioDevice& device);
    // At attach: moves the device to its remembered rate when it runs at another.
    static void applyRemembered(platform::audio::AudioDevice& device);
};
