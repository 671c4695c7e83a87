/*
 * Finds the product name in the bus registry and the audio device's UID in a list delivered by a
 * source set from outside. Both lookups answer with an empty text when nothing matches or the list
 * cannot be had. They differ on duplicates: the name comes from the last match, the UID from the
 * first.
 */
#include "core/usb/IOUSBHelper.h"

#include "core/usb/UsbLink.h"
#include "platform/foundation/Log.h"

#include <QStringList>

#include <string>

namespace {

// A function-local static is built on first use, so the source can be set or read whatever the
// order of static initialisation.
IOUSBHelper::AudioDeviceUidSource& uidSource() {
    static IOUSBHelper::AudioDeviceUidSource source;
    return source;
}

// The name as it fits a 256-byte C buffer: at most 255 bytes, cut on a character boundary.
QString fitToNameBuffer(const std::string& utf8) {
    constexpr std::size_t kMaxBytes = 255;
    if (utf8.size() <= kMaxBytes) return QString::fromStdString(utf8);
    // utf8[end] is the first byte left out. If it continues a character, the cut moves back to
    // that character's start: with a two-byte character at 254 and 255, 254 bytes are kept.
    std::size_t end = kMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end));
}

}  // namespace

QString IOUSBHelper::getpNameWitKidVendor(std::int32_t kidVendor, std::int32_t kidProduct, bool* timedOut) {
    if (timedOut) *timedOut = false;
    platform::usb::UsbBus* bus = usb_link::bus();
    const auto devices = bus ? bus->registryDevices({static_cast<std::uint32_t>(kidVendor), static_cast<std::uint32_t>(kidProduct)}) : std::nullopt;
    // A missing bus and an unreadable registry end here alike; a readable but empty list is no
    // error and gives "" without a log line.
    if (!devices) {
        platform::log::systemLog("Failed to get USB devices");
        return {};
    }
    QString name;
    for (const auto& device : *devices) {
        if (!device.propertiesReadable) {
            platform::log::systemLog("Failed to get properties for USB device");
            continue;
        }
        if (device.idVendor != kidVendor || device.idProduct != kidProduct) continue;
        // Stays set even if a later matching device does give its name.
        if (device.productNameTimedOut && timedOut) *timedOut = true;
        if (device.productName) name = fitToNameBuffer(*device.productName);  // the last match wins
    }
    return name;
}

QString IOUSBHelper::getUSBDeviceUidWitKidVendor(std::int32_t kidVendor, std::int32_t kidProduct) {
    if (!uidSource()) return {};
    const auto devices = uidSource()();
    if (!devices) return {};
    for (const AudioDeviceEntry& device : *devices) {
        if (device.modelUid && modelUidNamesUsbIds(*device.modelUid, static_cast<std::uint32_t>(kidVendor),
                                                   static_cast<std::uint32_t>(kidProduct)))
            return device.uid;
    }
    return {};
}

bool IOUSBHelper::modelUidNamesUsbIds(const QString& modelUid, std::uint32_t vendor, std::uint32_t product) {
    const auto hex4 = [](std::uint32_t value) {
        return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    };
    // Vendor 0x12AB and product 0x3 must appear as "12AB" and "0003", compared with case. A colon
    // inside the name makes more than three parts and is refused.
    const QStringList parts = modelUid.split(QLatin1Char(':'));
    return parts.size() == 3 && parts[1] == hex4(vendor) && parts[2] == hex4(product);
}

void IOUSBHelper::setAudioDeviceUidSource(AudioDeviceUidSource source) { uidSource() = std::move(source); }
