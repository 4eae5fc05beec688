// Saturating int32 arithmetic and the floor conversion that every stage uses.
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <limits>

namespace railcab {
namespace {

// Checks satAdd, satSub and floorToInt32 around the int32 limits, where plain signed arithmetic or
// a plain cast would be undefined. Ordinary values sit beside the edge cases, so clamping too
// early fails as well. NaN has no floor and is tested apart, with the result taken from the second
// argument.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(Saturating, SumsAreExactInsideTheRangeAndHeldAtTheLimits) {
    struct Case {
        int32_t a, b, sum, difference;
    };
    // 0 - kMin is 2147483648, one too many, and is held at kMax, while -1 - kMin is exactly kMax.
    constexpr Case kCases[] = {
        {1000, 16, 1016, 984},      {-5, 7, 2, -12},
        {kMax, 1, kMax, kMax - 1},  {kMax, kMax, kMax, 0},
        {kMin, -1, kMin, kMin + 1}, {kMin, 1, kMin + 1, kMin},
        {kMin, kMin, kMin, 0},      {kMax, kMin, -1, kMax},
        {kMin, kMax, -1, kMin},     {0, kMin, kMin, kMax},
        {-1, kMin, kMin, kMax},     {60000, kMax, kMax, 60000 - kMax},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(satAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(satSub(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
    // Signed overflow is not allowed in a constant expression, so an overflowing implementation
    // would not compile here.
    static_assert(satAdd(kMax, 1) == kMax && satSub(kMin, 1) == kMin, "usable in constant expressions");
}

TEST(FloorToInt32, RoundsDownAndHoldsAtTheLimits) {
    struct Case {
        double x;
        int32_t expected;
    };
    // A cast truncates -2.5 to -2, but the floor is -3. Even the smallest negative double must
    // give -1, which rules out a rounding tolerance.
    const Case kCases[] = {
        {2.5, 2},
        {-2.5, -3},
        {-0.0, 0},
        {7.0, 7},
        {2147483646.5, 2147483646},
        {2147483646.0, 2147483646},
        {-1.0, -1},
        {-0.5, -1},
        {0.5, 0},
        {-2147483646.5, -2147483647},
        {-2147483647.0, -2147483647},
        {-2147483647.5, kMin},
        {2147483647.0, kMax},
        {2147483648.0, kMax},
        {1e300, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {-2147483648.0, kMin},
        {-2147483648.5, kMin},
        {-1e300, kMin},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::denorm_min(), 0},
        {-std::numeric_limits<double>::denorm_min(), -1},
    };
    // The fallback 99 is not an expected value, so a number mistaken for NaN fails.
    for (const Case& c : kCases)
        EXPECT_EQ(floorToInt32(c.x, 99), c.expected) << "x = " << c.x;
}

TEST(FloorToInt32, NaNGivesTheValueTheCallerNamesAsMostRestrictive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(floorToInt32(nan, 9), 9);
    EXPECT_EQ(floorToInt32(-nan, kMax), kMax);
    EXPECT_EQ(floorToInt32(nan, 0), 0);
}

}  // namespace
}  // namespace railcab
