#pragma once
// The identity texts every backend gives a device. ALSA, PipeWire and PulseAudio build
// them alike so that the rest of the program, and the settings stored under a model
// UID, cannot tell through which backend the interface was reached.
#include <QString>

#include <cstdint>
#include <string>

namespace platform::audio {

// "USB:<key>:VVVV:PPPP" for a USB device, "<backend>:<key>" for any other; the key is
// the backend's own name for the device, which stays the same across a re-plug.
QString deviceUidFor(const QString& backend, const QString& key, bool isUsb, std::uint16_t usbVendor,
                     std::uint16_t usbProduct);

// "<name>:VVVV:PPPP", the name with any ':' replaced so the text keeps three parts.
QString usbModelUidFor(QString name, std::uint16_t usbVendor, std::uint16_t usbProduct);

// A USB vendor or product id as a server's properties give it, read with strtoul's
// `base` (16 for a bare "1fc9", 0 for "0x1fc9" or a decimal); false when unreadable.
bool parseUsbId(const std::string& text, int base, std::uint16_t& out);

struct UsbIds {
    bool isUsb = false;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// USB when both ids read and the bus is "usb" or not given; otherwise no ids at all.
UsbIds usbIdsFrom(const std::string& vendor, const std::string& product, const std::string& bus, int base);

}  // namespace platform::audio
