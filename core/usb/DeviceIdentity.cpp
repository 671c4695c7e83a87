/*
 * Derives the texts and flags of an attached interface from its version text and serial bytes.
 * leadingValue does the number reading for all the version rules, in base 16 or 10, and stops at
 * the first character that is no digit of that base.
 */
#include "core/usb/DeviceIdentity.h"

#include <limits>

namespace {

constexpr long long kMax = std::numeric_limits<long long>::max();

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isAsciiLetter(QChar c) { return (c.unicode() >= 'a' && c.unicode() <= 'z') || (c.unicode() >= 'A' && c.unicode() <= 'Z'); }

// Value of the longest leading run of digits in the base (0 when there is none),
// saturating rather than overflowing on absurdly long texts.
long long leadingValue(QStringView text, int base) {
    long long value = 0;
    for (QChar c : text) {
        const int digit = base == 16 ? hexDigit(c) : (isAsciiDigit(c) ? c.unicode() - '0' : -1);
        if (digit < 0) break;
        // Tested before multiplying, because signed overflow is undefined: the next value fits
        // exactly when the present one is at most (kMax - digit) / base.
        if (value > (kMax - digit) / base) return kMax;
        value = value * base + digit;
    }
    return value;
}

}  // namespace

QString versionTextFromBcd(std::uint16_t bcdDevice) {
    return QString::asprintf("%02x", static_cast<unsigned>(bcdDevice));
}

VersionIdentity identityFromVersionText(const QString& version) {
    VersionIdentity identity{};
    identity.deviceVersion = version.isEmpty() ? QString() : version.left(1) + QLatin1Char('.') + version.mid(1);
    // For "672" the rest "72" reads as 0x72, above 0x70, so the flag stays false; "670" gives 0x70
    // and sets it. An empty text reads as 0 and sets it too, so callers must sort that case out
    // first.
    identity.clearsOtgVaro = leadingValue(QStringView(version).mid(version.isEmpty() ? 0 : 1), 16) <= 0x70;

    QString firmwareDigits;
    for (QChar c : version) {
        if (isAsciiDigit(c))
            firmwareDigits.append(c);
        else if (isAsciiLetter(c))
            firmwareDigits.append(QString::number(c.unicode()));
    }
    identity.firmware = leadingValue(firmwareDigits, 10);
    // Decimal reading stops at a letter: "672" gives true, while "6a1" reads as 6 and gives false.
    identity.showsMic2 = leadingValue(version, 10) >= 672;
    return identity;
}

QString serialText(const std::uint8_t bytes[4]) {
    return QString::asprintf("%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
}
