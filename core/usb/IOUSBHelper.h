#pragma once
// Device lookups of the USB monitor: the product name from the bus and the UID of the
// interface's audio device from the audio device list.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IOUSBHelper {
public:
    // One audio device as the UID lookup sees it.
    struct AudioDeviceEntry {
        QString uid;
        std::optional<QString> modelUid;  // "<name>:VVVV:PPPP"
    };
    // The audio devices in system order; nullopt when the list cannot be read.
    using AudioDeviceUidSource = std::function<std::optional<std::vector<AudioDeviceEntry>>()>;

    // The "USB Product Name" of the last device on the bus with these identifiers ("" when none).
    // timedOut, when given, tells whether such a device did not answer the name read.
    static QString getpNameWitKidVendor(std::int32_t kidVendor, std::int32_t kidProduct, bool* timedOut = nullptr);
    // The UID of the first audio device whose model UID names these USB identifiers
    // ("" when none does). Every USB card's UID contains "USB" on Linux, so the UID
    // text itself cannot tell the interface from a webcam or a headset.
    static QString getUSBDeviceUidWitKidVendor(std::int32_t kidVendor, std::int32_t kidProduct);

    // True for a three-part model UID whose second and third parts are the vendor and
    // the product as four upper-case hexadecimal digits.
    static bool modelUidNamesUsbIds(const QString& modelUid, std::uint32_t vendor, std::uint32_t product);

    // Set by the composition root; without a source the UID lookup gives "".
    static void setAudioDeviceUidSource(AudioDeviceUidSource source);
};
