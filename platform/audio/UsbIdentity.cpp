/*
 * Builds the identity texts of audio devices and reads the USB ids they rest on. usbIdsFrom()
 * turns property strings into ids through parseUsbId(), and the two UID builders put such ids into
 * text, always as four upper-case hex digits.
 */
#include "platform/audio/UsbIdentity.h"

#include <cerrno>
#include <cstdlib>

namespace platform::audio {

namespace {

// Pads to four digits: 0x8d gives "008D".
QString hex4(std::uint16_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

QString deviceUidFor(const QString& backend, const QString& key, bool isUsb, std::uint16_t usbVendor,
                     std::uint16_t usbProduct) {
    if (!isUsb) return backend + QLatin1Char(':') + key;
    return QStringLiteral("USB:%1:%2:%3").arg(key, hex4(usbVendor), hex4(usbProduct));
}

QString usbModelUidFor(QString name, std::uint16_t usbVendor, std::uint16_t usbProduct) {
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return QStringLiteral("%1:%2:%3").arg(name, hex4(usbVendor), hex4(usbProduct));
}

bool parseUsbId(const std::string& text, int base, std::uint16_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, base);
    // Trailing characters fail, as does a value beyond 16 bits: "10000" in base 16 is 65536. out
    // is then left unchanged.
    if (errno != 0 || !end || *end != '\0' || value > 0xFFFF) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

UsbIds usbIdsFrom(const std::string& vendor, const std::string& product, const std::string& bus, int base) {
    UsbIds ids;
    ids.isUsb = parseUsbId(vendor, base, ids.vendor) && parseUsbId(product, base, ids.product) &&
                (bus.empty() || bus == "usb");
    // The vendor may already be filled in when a later test fails.
    if (!ids.isUsb) ids = UsbIds{};
    return ids;
}

}  // namespace platform::audio
