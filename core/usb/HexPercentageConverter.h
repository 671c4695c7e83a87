#pragma once
#include <cstdint>

// Crosspoint level byte from a percent: 100 % is 0x81 down to 1 % at 0xFE; anything
// outside 1..100 switches the crosspoint off (0xFF).
class HexPercentageConverter {
public:
    static std::uint8_t percentToLevelCode(int percent);
};
