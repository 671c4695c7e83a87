#pragma once
// Level codes that travel in the vendor requests: the microphone gain law and the
// mapping from the routing matrix's rows and columns to the device's channels and buses.
// Plain C++, usable on any thread.
#include <cstdint>

// Microphone gain code -> decibels: 0 is 0 dB, n in 1..18 is 3n + 6 dB, above 18 is 60 dB.
constexpr int levelToValue(std::uint8_t code) {
    if (code == 0) return 0;
    if (code > 18) return 60;
    return 3 * code + 6;
}

// Source row, 0-based: rows 0-3 (mic 1, mic 2, OTG in 3, OTG in 4) are device channels
// 8-11, rows 4-11 (playback 1-8) channels 0-7.
constexpr std::uint16_t matrixChannelForRow(int rowIndex) {
    return static_cast<std::uint16_t>(rowIndex < 4 ? rowIndex + 8 : rowIndex - 4);
}

// Destination column, 0-based (H1, H2, O3, O4, M1-M8): the bus number is the column index.
constexpr std::uint16_t matrixBusForColumn(int columnIndex) { return static_cast<std::uint16_t>(columnIndex); }

// wValue of a crosspoint request: channel + 12 x bus, 0..143.
constexpr std::uint16_t matrixWValue(std::uint16_t channel, std::uint16_t bus) {
    return static_cast<std::uint16_t>(channel + 12 * bus);
}

// Crosspoint level bytes besides the percent codes 0x81..0xFE.
inline constexpr std::uint8_t kCrosspointOff = 0xFF;
inline constexpr std::uint8_t kCrosspointFull = 0x80;
