#pragma once
// The identity rules the monitor applies at every attach, from the version text V
// (bcdDevice in lower-case hexadecimal) and the four serial bytes.
#include <QString>

#include <cstdint>

// "672" for 0x0672, "09" for 0x0009, "a0" for 0x00A0.
QString versionTextFromBcd(std::uint16_t bcdDevice);

struct VersionIdentity {
    QString deviceVersion;   // V with "." after its first character: "6.72"
    bool clearsOtgVaro;      // V without its first character, as hexadecimal, is at most 0x70
    long long firmware;      // digits kept, letters as their character codes: "6a1" -> 6971
    bool showsMic2;          // leading decimal value of V is at least 672
};

VersionIdentity identityFromVersionText(const QString& version);

// Eight upper-case hexadecimal digits in the order received: "0A1B2C3D".
QString serialText(const std::uint8_t bytes[4]);
