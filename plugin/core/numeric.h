// Arithmetic that behaves the same for every input: saturating int32 sums and floor conversions.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace railcab {

inline constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

/// a + b, held at the int32 limits. For every realistic value this is the plain sum; it only
/// keeps a long-expired timer from wrapping round into a fresh one.
constexpr int32_t satAdd(int32_t a, int32_t b) {
    int32_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kInt32Max : kInt32Min;
    return r;
}

/// a - b, held at the int32 limits.
constexpr int32_t satSub(int32_t a, int32_t b) {
    int32_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kInt32Max : kInt32Min;
    return r;
}

/// floor(x) as int32, held at the limits. A NaN has no floor; the caller names the value that is
/// the most restrictive for the train at that place (the highest brake demand, no power).
inline int32_t floorToInt32(double x, int32_t whenNaN) {
    if (std::isnan(x)) return whenNaN;
    // floor(x) reaches 2^31 - 1 exactly when x does, and -2^31 exactly when x is below -2^31 + 1.
    if (x >= 2147483647.0) return kInt32Max;
    if (x < -2147483647.0) return kInt32Min;
    // Within the range the conversion cuts the fraction off towards 0, which below 0 is one more
    // than the floor: std::floor's value without the library call compilers make of it on CPUs
    // without a rounding instruction.
    const int32_t t = static_cast<int32_t>(x);
    return static_cast<double>(t) > x ? t - 1 : t;
}

}  // namespace railcab
