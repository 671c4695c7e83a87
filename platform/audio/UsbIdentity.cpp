#include "platform/audio/UsbIdentity.h"

namespace platform::audio {

namespace {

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

}  // namespace platform::audio
