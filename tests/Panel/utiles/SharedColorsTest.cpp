#include "Panel/utiles/SharedColors.h"

#include <gtest/gtest.h>

TEST(SharedColors, fixedColours)
{
    EXPECT_EQ(lightTextColor(), QColor(224, 223, 223));
    EXPECT_EQ(buttonBorderColor(), QColor(117, 117, 117));
}

TEST(SharedColors, hexTextReadsLikeTheTextScanner)
{
    const struct {
        const char* text;
        std::optional<QColor> colour;
    } cases[] = {
        {"#d81e06", QColor(216, 30, 6)},
        {"#3a3a3a", QColor(58, 58, 58)},
        {"#FFFFFF", QColor(255, 255, 255)},
        {"#12345G", QColor(1, 35, 69)},   // stops at the G: 0x12345
        {"#GGGGGG", std::nullopt},        // no digit at all
        {"d81e06", std::nullopt},         // no "#"
        {"#d81e0", std::nullopt},         // five characters
        {"#d81e066", std::nullopt},       // seven characters
        {"", std::nullopt},
        {"#", std::nullopt},
        {"# 1e06f", QColor(1, 224, 111)},  // leading space skipped
        {"#0x1e06", QColor(0, 30, 6)},     // hexadecimal prefix
        {"#0xZZZZ", QColor(0, 0, 0)},      // a 0 without digits after its x is the number
        {"#-12345", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QColor> colour = colorFromHex(QString::fromLatin1(c.text));
        ASSERT_EQ(colour.has_value(), c.colour.has_value());
        if (colour) {
            EXPECT_EQ(colour->rgb(), c.colour->rgb());
            EXPECT_EQ(colour->alphaF(), 1.0f);
        }
    }
}
