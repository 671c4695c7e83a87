#pragma once
// Device lookups of the USB monitor: the product name from the bus and the UID of the
// first USB audio device from the audio device list.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IOUSBHelper {
public:
    // UIDs of the audio devices in system order; nullopt when the list cannot be read.
    using AudioDeviceUidSource = std::function<std::optional<std::vector<QString>>()>;

    // The "USB Product Name" of the last device on the bus with these identifiers ("" when none).
    // timedOut, when given, tells whether such a device did not answer the name read.
    static QString getpNameWitKidVendor(std::int32_t kidVendor, std::int32_t kidProduct, bool* timedOut = nullptr);
    // The first audio device UID that contains "USB" or "usb"; both identifiers are ignored.
    static QString getUSBDeviceUidWitKidVendor(std::int32_t kidVendor, std::int32_t kidProduct);

    // Set by the composition root; without a source the UID lookup gives "".
    static void setAudioDeviceUidSource(AudioDeviceUidSource source);
};
