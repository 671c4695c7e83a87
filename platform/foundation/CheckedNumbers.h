#pragma once
// Floating-point values to integers, only where the result lies in a given range.
// Stored settings and preset files can hold any number (1e300, NaN); converting such a
// value to an integer is undefined, and clamping it would turn a damaged value into the
// loudest setting. Callers skip the value instead.
#include <cmath>
#include <limits>
#include <optional>

namespace platform {

// The value with its fraction dropped, when that lies in [low, high].
inline std::optional<long long> truncatedInRange(double value, long long low, long long high) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    constexpr double kLongLongEnd = 9223372036854775808.0;  // 2^63, where long long ends
    if (whole < -kLongLongEnd || whole >= kLongLongEnd) return std::nullopt;
    if (whole < static_cast<double>(low) || whole > static_cast<double>(high)) return std::nullopt;
    return static_cast<long long>(whole);
}

// The value with its fraction dropped; 0 when no long long holds that (NaN included).
inline long long truncatedOrZero(double value) {
    return truncatedInRange(value, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max())
        .value_or(0);
}

// The value rounded half up (whole part of value + 0.5), when that lies in [low, high].
inline std::optional<long long> roundedInRange(double value, long long low, long long high) {
    return truncatedInRange(value + 0.5, low, high);
}

}  // namespace platform
