/*
 * Converts numbers between integer, floating-point and CGFloat types, with the rule chosen by
 * source and target. The free functions at the end deduce the argument type and forward to a trait
 * specialised for it, and that trait either casts directly or calls exact, truncating or
 * nearestFloat. The primary traits are declared without a body, so a pair that is not listed fails
 * to compile instead of converting implicitly. A new source type for an existing target therefore
 * needs only one more specialisation.
 */
#pragma once
// Small value-conversion protocols: a type conforms to XRepresentable by giving its value
// as X through xValue(v). Exact conversions accept only values X can hold, truncating
// ones drop the fraction toward zero and accept only finite values whose integer part
// fits; anything else throws std::range_error instead of producing an undefined value.
// On this platform Int and Int64 are one type, as are UInt and UInt64.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

// The graphics scalar: a double of its own type, so its conformances stay separate.
struct CGFloat {
    double native = 0;
    constexpr CGFloat() = default;
    // Explicit, so a plain double does not slip into a CGFloat and pick its conversions.
    constexpr explicit CGFloat(double value) : native(value) {}
    friend constexpr bool operator==(CGFloat, CGFloat) = default;
};

namespace value_conversion {

template <typename To, typename From>
To exact(From v) {
    // in_range compares by mathematical value across signedness: -1 is refused for uint32_t, where
    // a plain cast would give 4294967295. After it the cast cannot change the value.
    if (!std::in_range<To>(v)) throw std::range_error("value out of range for an exact conversion");
    return To(v);
}

template <typename To>
To truncating(double v) {
    // Both limits are powers of two (or 0), so they are exact as doubles.
    const double lower = double(std::numeric_limits<To>::min());
    // An exclusive limit one above the largest value, 2^31 for int32_t. The largest int64_t is no
    // exact double and would round up to 2^63, so an inclusive test against it would let 2^63
    // through.
    const double upper = std::ldexp(1.0, std::numeric_limits<To>::digits);
    const double t = std::trunc(v);
    // The truncated value is tested, not v: for int32_t 2147483647.9 passes as 2147483647 and
    // 2147483648.0 throws, and for uint64_t -0.5 passes as 0. Both comparisons are false for NaN,
    // so isfinite has to catch it.
    if (!std::isfinite(v) || t < lower || t >= upper) throw std::range_error("value out of range for a truncating conversion");
    return To(t);
}

// Nearest float, giving infinity beyond the largest float as IEEE rounding does.
inline float nearestFloat(double v) {
    constexpr double maxFloat = std::numeric_limits<float>::max();
    // maxFloat is 2^128 - 2^104 and the floats just below it are 2^104 apart, so the halfway point
    // lies 2^103 above it.
    constexpr double roundsToInfinity = maxFloat + 0x1p103;  // half a unit in the last place above it
    // Handled apart because casting a finite double outside the float range is undefined in C++.
    // From the halfway point on the result is infinity, below it the largest float; NaN and
    // infinities go through the plain cast.
    if (std::isfinite(v) && std::fabs(v) > maxFloat) {
        const float sign = v < 0 ? -1.f : 1.f;
        return std::fabs(v) >= roundsToInfinity ? sign * std::numeric_limits<float>::infinity()
                                                : sign * std::numeric_limits<float>::max();
    }
    return float(v);
}

}  // namespace value_conversion

template <typename T> struct IntRepresentable;
// Above 2^63 - 1 this throws; a uint32_t source fits whatever its value, so the next one needs no
// check.
template <> struct IntRepresentable<std::uint64_t> { static std::int64_t intValue(std::uint64_t v) { return value_conversion::exact<std::int64_t>(v); } };
template <> struct IntRepresentable<std::uint32_t> { static std::int64_t intValue(std::uint32_t v) { return v; } };
// The float widens to double without loss first, so 2.9f gives 2 and -2.9f gives -2.
template <> struct IntRepresentable<float> { static std::int64_t intValue(float v) { return value_conversion::truncating<std::int64_t>(v); } };
template <> struct IntRepresentable<CGFloat> { static std::int64_t intValue(CGFloat v) { return value_conversion::truncating<std::int64_t>(v.native); } };

template <typename T> struct Int32Representable;
template <> struct Int32Representable<std::int64_t> { static std::int32_t int32Value(std::int64_t v) { return value_conversion::exact<std::int32_t>(v); } };
template <> struct Int32Representable<std::uint32_t> { static std::int32_t int32Value(std::uint32_t v) { return value_conversion::exact<std::int32_t>(v); } };
template <> struct Int32Representable<CGFloat> { static std::int32_t int32Value(CGFloat v) { return value_conversion::truncating<std::int32_t>(v.native); } };

template <typename T> struct Int64Representable;
template <> struct Int64Representable<std::uint64_t> { static std::int64_t int64Value(std::uint64_t v) { return value_conversion::exact<std::int64_t>(v); } };
template <> struct Int64Representable<double> { static std::int64_t int64Value(double v) { return value_conversion::truncating<std::int64_t>(v); } };

template <typename T> struct UIntRepresentable;
template <> struct UIntRepresentable<std::uint32_t> { static std::uint64_t uintValue(std::uint32_t v) { return v; } };

template <typename T> struct UInt32Representable;
template <> struct UInt32Representable<std::int64_t> { static std::uint32_t uint32Value(std::int64_t v) { return value_conversion::exact<std::uint32_t>(v); } };
template <> struct UInt32Representable<std::int32_t> { static std::uint32_t uint32Value(std::int32_t v) { return value_conversion::exact<std::uint32_t>(v); } };
template <> struct UInt32Representable<std::uint64_t> { static std::uint32_t uint32Value(std::uint64_t v) { return value_conversion::exact<std::uint32_t>(v); } };

template <typename T> struct UInt64Representable;
template <> struct UInt64Representable<double> { static std::uint64_t uint64Value(double v) { return value_conversion::truncating<std::uint64_t>(v); } };

template <typename T> struct FloatRepresentable;
template <> struct FloatRepresentable<double> { static float floatValue(double v) { return value_conversion::nearestFloat(v); } };
template <> struct FloatRepresentable<CGFloat> { static float floatValue(CGFloat v) { return value_conversion::nearestFloat(v.native); } };

template <typename T> struct DoubleRepresentable;
// Whole numbers beyond 2^53 may be rounded here and for uint64_t: 2^53 + 1 has no double of its
// own. uint32_t values convert exactly.
template <> struct DoubleRepresentable<std::int64_t> { static double doubleValue(std::int64_t v) { return double(v); } };
template <> struct DoubleRepresentable<std::uint32_t> { static double doubleValue(std::uint32_t v) { return double(v); } };
template <> struct DoubleRepresentable<std::uint64_t> { static double doubleValue(std::uint64_t v) { return double(v); } };
template <> struct DoubleRepresentable<CGFloat> { static double doubleValue(CGFloat v) { return v.native; } };

template <typename T> struct CGFloatRepresentable;
// Can round beyond 2^53 like the int64_t to double conversion, while float and double sources keep
// their value.
template <> struct CGFloatRepresentable<std::int64_t> { static CGFloat cgFloatValue(std::int64_t v) { return CGFloat(double(v)); } };
template <> struct CGFloatRepresentable<float> { static CGFloat cgFloatValue(float v) { return CGFloat(v); } };
template <> struct CGFloatRepresentable<double> { static CGFloat cgFloatValue(double v) { return CGFloat(v); } };

// The properties, for any conforming type: intValue(x), int32Value(x), ...
template <typename T> auto intValue(T v) -> decltype(IntRepresentable<T>::intValue(v)) { return IntRepresentable<T>::intValue(v); }
// The trailing return type names the trait call, so for a type without a specialisation the
// function drops out of overload resolution. T is deduced without conversion: int32Value takes an
// int64_t, a uint32_t or a CGFloat, but not a double.
template <typename T> auto int32Value(T v) -> decltype(Int32Representable<T>::int32Value(v)) { return Int32Representable<T>::int32Value(v); }
template <typename T> auto int64Value(T v) -> decltype(Int64Representable<T>::int64Value(v)) { return Int64Representable<T>::int64Value(v); }
template <typename T> auto uintValue(T v) -> decltype(UIntRepresentable<T>::uintValue(v)) { return UIntRepresentable<T>::uintValue(v); }
template <typename T> auto uint32Value(T v) -> decltype(UInt32Representable<T>::uint32Value(v)) { return UInt32Representable<T>::uint32Value(v); }
template <typename T> auto uint64Value(T v) -> decltype(UInt64Representable<T>::uint64Value(v)) { return UInt64Representable<T>::uint64Value(v); }
template <typename T> auto floatValue(T v) -> decltype(FloatRepresentable<T>::floatValue(v)) { return FloatRepresentable<T>::floatValue(v); }
template <typename T> auto doubleValue(T v) -> decltype(DoubleRepresentable<T>::doubleValue(v)) { return DoubleRepresentable<T>::doubleValue(v); }
template <typename T> auto cgFloatValue(T v) -> decltype(CGFloatRepresentable<T>::cgFloatValue(v)) { return CGFloatRepresentable<T>::cgFloatValue(v); }
