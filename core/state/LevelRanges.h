#pragma once
// What the interface's inputs and outputs take, for the levels of the shared state. The
// levels are doubles that a settings file or a preset file can fill with anything, so
// each is checked against its range before it becomes a request byte; a value outside
// it is damaged and is skipped, never taken at the nearer end.
#include "platform/foundation/CheckedNumbers.h"

#include <optional>

namespace level_ranges {

inline constexpr long long kMaxGainCode = 18;         // microphone gain steps
inline constexpr long long kMaxHeadphoneLevel = 127;  // raw level, high-gain mode's top
inline constexpr double kMaxOtgPercent = 100;

// A gain code is the level truncated. A negative level is damaged even where it would
// truncate or round to 0.
inline std::optional<long long> gainCode(double level) {
    if (!(level >= 0)) return std::nullopt;
    return platform::truncatedInRange(level, 0, kMaxGainCode);
}

// A headphone level is the level rounded half up.
inline std::optional<long long> headphoneLevel(double level) {
    if (!(level >= 0)) return std::nullopt;
    return platform::roundedInRange(level, 0, kMaxHeadphoneLevel);
}

inline std::optional<double> otgPercent(double percent) {
    if (!(percent >= 0 && percent <= kMaxOtgPercent)) return std::nullopt;
    return percent;
}

}  // namespace level_ranges
