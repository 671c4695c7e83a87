/*
 * Checks how a device's binary version and serial bytes become text, and how the version text
 * alone decides the displayed version, the firmware number and two feature flags. The table runs
 * both version steps on each row but feeds the second from the literal text, so a fault in one
 * does not hide the other.
 */
#include "core/usb/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(DeviceIdentity, VersionRulesTable) {
    struct Row {
        std::uint16_t bcd;
        const char* v;
        const char* deviceVersion;
        bool clearsOtg;
        long long firmware;
        bool showsMic2;
    };
    // Texts keep at least two digits, so 0x0009 gives "09". The OTG flag depends on the
    // hexadecimal value after the first character: 70 clears it, 71 does not. In the firmware
    // number a letter becomes its decimal character code, so "6a1" reads 6, 97, 1. A large number
    // alone does not show mic 2, as 6971 demonstrates.
    const Row rows[] = {
        {0x0672, "672", "6.72", false, 672, true},   {0x0671, "671", "6.71", false, 671, false},
        {0x0670, "670", "6.70", true, 670, false},   {0x0700, "700", "7.00", true, 700, true},
        {0x06a1, "6a1", "6.a1", false, 6971, false}, {0x0009, "09", "0.9", true, 9, false},
        {0x1234, "1234", "1.234", false, 1234, true}, {0xffff, "ffff", "f.fff", false, 102102102102, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.v);
        EXPECT_EQ(versionTextFromBcd(r.bcd), r.v);
        const VersionIdentity id = identityFromVersionText(r.v);
        EXPECT_EQ(id.deviceVersion, r.deviceVersion);
        EXPECT_EQ(id.clearsOtgVaro, r.clearsOtg);
        EXPECT_EQ(id.firmware, r.firmware);
        EXPECT_EQ(id.showsMic2, r.showsMic2);
    }
}

TEST(DeviceIdentity, TextsOutsideTheDescriptorRange) {
    // The fallback texts: "00" for an unreadable descriptor, "4" without a handle.
    const VersionIdentity unknown = identityFromVersionText("00");
    EXPECT_EQ(unknown.deviceVersion, "0.0");
    EXPECT_TRUE(unknown.clearsOtgVaro);
    EXPECT_EQ(unknown.firmware, 0);
    EXPECT_FALSE(unknown.showsMic2);

    const VersionIdentity single = identityFromVersionText("4");
    // The dot follows the first character even when nothing comes after it.
    EXPECT_EQ(single.deviceVersion, "4.");
    EXPECT_TRUE(single.clearsOtgVaro);  // no hexadecimal digits read as 0
    EXPECT_EQ(single.firmware, 4);

    // Other characters are dropped from the firmware number; T stops at the first non-hex digit.
    const VersionIdentity odd = identityFromVersionText("6z-9");
    EXPECT_EQ(odd.firmware, 61229);  // "6" + "122" + "9"
    EXPECT_TRUE(odd.clearsOtgVaro);
    // Forty nines overflow a long long, and the result is held at the maximum.
    EXPECT_EQ(identityFromVersionText(QString(40, QLatin1Char('9'))).firmware, LLONG_MAX);
}

TEST(DeviceIdentity, SerialIsEightUpperCaseDigitsInOrderReceived) {
    const std::uint8_t a[4] = {0x0A, 0x1B, 0x2C, 0x3D};
    const std::uint8_t b[4] = {0xff, 0x00, 0xab, 0x01};
    // Each byte keeps its leading zero, so 0x0A gives "0A" and the length stays fixed.
    EXPECT_EQ(serialText(a), "0A1B2C3D");
    EXPECT_EQ(serialText(b), "FF00AB01");
}

}  // namespace
