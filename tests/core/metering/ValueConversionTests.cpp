/*
 * Checks the numeric conversions at the edges of their target types. Values that fit are truncated
 * or rounded, and those that do not must throw std::range_error, except that floatValue() turns an
 * oversized number into infinity.
 */
#include "core/metering/ValueConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ValueConversion, ConvertsValuesInRange) {
    EXPECT_EQ(intValue(std::uint64_t(42)), 42);
    EXPECT_EQ(intValue(std::uint32_t(UINT32_MAX)), std::int64_t(UINT32_MAX));
    // Fractions are cut towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(intValue(-2.9f), -2);
    EXPECT_EQ(intValue(CGFloat(7.99)), 7);
    EXPECT_EQ(int32Value(std::int64_t(-5)), -5);
    // The limit applies after the fraction is cut: -2147483648.5 becomes exactly INT32_MIN and is
    // accepted.
    EXPECT_EQ(int32Value(CGFloat(-2147483648.5)), INT32_MIN);
    EXPECT_EQ(int64Value(std::uint64_t(INT64_MAX)), INT64_MAX);
    EXPECT_EQ(int64Value(-1e18), std::int64_t(-1e18));
    EXPECT_EQ(uintValue(std::uint32_t(9)), 9u);
    EXPECT_EQ(uint32Value(std::int64_t(UINT32_MAX)), UINT32_MAX);
    EXPECT_EQ(uint32Value(std::int32_t(0)), 0u);
    EXPECT_EQ(uint64Value(-0.9), 0u);  // just above -1
    // This is 2^64 - 2048, the largest double below 2^64. The next double is 2^64 itself, which
    // the other test expects to be refused.
    EXPECT_EQ(uint64Value(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(floatValue(0.1), 0.1f);
    EXPECT_EQ(floatValue(1e300), INFINITY);
    EXPECT_EQ(floatValue(CGFloat(-1e300)), -INFINITY);
    // 2^53 + 1 lies halfway between two doubles and goes to the even one, 2^53.
    EXPECT_EQ(doubleValue(std::int64_t(1) << 53 | 1), 9007199254740992.0);  // nearest
    EXPECT_EQ(doubleValue(CGFloat(0.3)), 0.3);
    EXPECT_EQ(cgFloatValue(std::int64_t(3)), CGFloat(3));
    EXPECT_EQ(cgFloatValue(0.5f), CGFloat(0.5));
}

TEST(ValueConversion, RefusesValuesTheTargetCannotHold) {
    EXPECT_THROW(intValue(std::uint64_t(INT64_MAX) + 1), std::range_error);
    EXPECT_THROW(intValue(NAN), std::range_error);
    // 2^63 is about 9.22e18, so 9.3e18 is just too large.
    EXPECT_THROW(intValue(9.3e18f), std::range_error);
    EXPECT_THROW(int32Value(std::int64_t(INT32_MAX) + 1), std::range_error);
    EXPECT_THROW(int32Value(std::uint32_t(1u << 31)), std::range_error);
    EXPECT_THROW(int32Value(CGFloat(2147483648.0)), std::range_error);
    EXPECT_THROW(int64Value(double(INFINITY)), std::range_error);
    EXPECT_THROW(uint32Value(std::int32_t(-1)), std::range_error);
    EXPECT_THROW(uint32Value(std::uint64_t(UINT32_MAX) + 1), std::range_error);
    EXPECT_THROW(uint64Value(-1.0), std::range_error);
    EXPECT_THROW(uint64Value(18446744073709551616.0), std::range_error);
}

}  // namespace
