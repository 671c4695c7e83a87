#pragma once
// The identity texts every backend gives a device. ALSA, PipeWire and PulseAudio build
// them alike so that the rest of the program, and the settings stored under a model
// UID, cannot tell through which backend the interface was reached.
#include <QString>

#include <cstdint>

namespace platform::audio {

// "USB:<key>:VVVV:PPPP" for a USB device, "<backend>:<key>" for any other; the key is
// the backend's own name for the device, which stays the same across a re-plug.
QString deviceUidFor(const QString& backend, const QString& key, bool isUsb, std::uint16_t usbVendor,
                     std::uint16_t usbProduct);

// "<name>:VVVV:PPPP", the name with any ':' replaced so the text keeps three parts.
QString usbModelUidFor(QString name, std::uint16_t usbVendor, std::uint16_t usbProduct);

}  // namespace platform::audio
