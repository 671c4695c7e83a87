#include "core/usb/HexPercentageConverter.h"

#include "core/usb/LevelCodes.h"

std::uint8_t HexPercentageConverter::percentToLevelCode(int percent) {
    if (percent < 1 || percent > 100) return kCrosspointOff;
    // 126 steps between 0x81 and 0xFF, rounded half up.
    return static_cast<std::uint8_t>(129 + (126 * (100 - percent) + 50) / 100);
}
