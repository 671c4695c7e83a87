/*
 * Checks three pure mappings against fixed tables and formulas, with no bus or device: a
 * percentage to a level code, a gain code to decibels, and a matrix row and column to a request's
 * wValue. The tests share no state and can run in any order. Level codes run against the
 * percentage, so a higher percentage gives a smaller code.
 */
#include "core/usb/HexPercentageConverter.h"
#include "core/usb/LevelCodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

TEST(PercentToLevelCode, NamedValuesAndOutOfRange) {
    const std::pair<int, int> cases[] = {{100, 0x81}, {99, 0x82}, {75, 0xA1}, {50, 0xC0}, {25, 0xE0},
                                         {10, 0xF2},  {2, 0xFC},  {1, 0xFE},  {0, 0xFF},  {101, 0xFF},
                                         {-5, 0xFF},  {1000, 0xFF}, {INT32_MIN, 0xFF}};
    for (auto [percent, code] : cases) EXPECT_EQ(HexPercentageConverter::percentToLevelCode(percent), code) << percent;
}

TEST(PercentToLevelCode, EveryPercentIsAnOnCodeFallingWithThePercent) {
    int previous = 0x80;
    for (int percent = 100; percent >= 1; --percent) {
        const int code = HexPercentageConverter::percentToLevelCode(percent);
        // Rounds to nearest in integers: 75 gives (126 * 25 + 50) / 100 = 32, so 129 + 32 = 161,
        // or 0xA1. A slope of 1.26 codes per percent keeps neighbours at least 1 apart.
        EXPECT_EQ(code, 129 + (126 * (100 - percent) + 50) / 100) << percent;
        EXPECT_GT(code, previous) << percent;  // never 0x80 (full) nor 0xFF (off)
        EXPECT_LT(code, 0xFF) << percent;
        previous = code;
    }
}

TEST(LevelToValue, GainLaw) {
    // The rows from 1 to 18 fit 6 + 3 * code, so 10 gives 36; code 0 is a case of its own, and
    // codes above 18 stay at 60.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 9}, {2, 12}, {10, 36}, {18, 60}, {19, 60}, {255, 60}};
    for (auto [code, dB] : cases) EXPECT_EQ(levelToValue(static_cast<std::uint8_t>(code)), dB) << code;
}

TEST(CrosspointAddressing, RowsAndColumnsToWValue) {
    // 0-based row -> device channel: mics and OTG ins are 8-11, playback 0-7.
    const int channels[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
    for (int row = 0; row < 12; ++row) EXPECT_EQ(matrixChannelForRow(row), channels[row]) << row;
    EXPECT_EQ(matrixWValue(matrixChannelForRow(0), matrixBusForColumn(0)), 8);
    EXPECT_EQ(matrixWValue(matrixChannelForRow(4), matrixBusForColumn(0)), 0);
    // Twelve channels per bus: 11 * 12 + 7 = 139.
    EXPECT_EQ(matrixWValue(matrixChannelForRow(11), matrixBusForColumn(11)), 139);
    // Every (row, column) pair has its own crosspoint.
    std::set<int> seen;
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column)
            seen.insert(matrixWValue(matrixChannelForRow(row), matrixBusForColumn(column)));
    EXPECT_EQ(seen.size(), 144u);
    // With no negative values, 144 distinct ones whose largest is 143 fill 0 to 143 without a gap.
    EXPECT_EQ(*seen.rbegin(), 143);
}

}  // namespace
