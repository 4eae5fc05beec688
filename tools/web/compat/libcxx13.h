// What the C++20 library of Debian's emscripten (libc++ 13) has not yet, for the browser build
// only, which reads this header before every file: std::bit_cast, and to_chars and from_chars
// for floating point (floats and doubles). The C library under it (musl) prints and reads decimals correctly
// rounded, so each stands on printf or strtof with the digits the standard's own wording gives: to_chars with
// a precision is printf's %.*f or %.*g in the C locale.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

namespace railcab_compat {

inline to_chars_result printed(char* first, char* last, const char* format, int precision, double value) {
    char buf[400];
    const int n = snprintf(buf, sizeof buf, format, precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) return {last, errc::value_too_large};
    memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc{}};
}

}  // namespace railcab_compat

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    const char* spec = format == chars_format::fixed        ? "%.*f"
                       : format == chars_format::scientific ? "%.*e"
                                                            : "%.*g";
    return railcab_compat::printed(first, last, spec, precision, value);
}

inline to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
    return to_chars(first, last, static_cast<double>(value), format, precision);
}

namespace railcab_compat {

/// The shortest digits that read back as the same value (at most `maxDigits`, 9 for a float and
/// 17 for a double), in whichever of plain and exponent form is shorter (plain when they tie), as
/// to_chars without a format writes them.
template <class T>
to_chars_result shortest(char* first, char* last, T value, int maxDigits, T (*read)(const char*, char**)) {
    char best[400];
    int bestLength = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        char sci[64];
        snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (read(sci, nullptr) != value) continue;
        // The same digits in plain form: %f with just enough decimals for them.
        const int exponent = atoi(strchr(sci, 'e') + 1);
        const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
        char plain[400];
        snprintf(plain, sizeof plain, "%.*f", decimals, static_cast<double>(value));
        // %e writes at least two exponent digits; to_chars as few as need be.
        char shortSci[64];
        char* e = strchr(sci, 'e');
        const size_t mantissa = static_cast<size_t>(e - sci);
        memcpy(shortSci, sci, mantissa);
        snprintf(shortSci + mantissa, sizeof shortSci - mantissa, "e%c%02d", exponent < 0 ? '-' : '+',
                 exponent < 0 ? -exponent : exponent);
        const char* pick = strlen(plain) <= strlen(shortSci) ? plain : shortSci;
        bestLength = static_cast<int>(strlen(pick));
        memcpy(best, pick, static_cast<size_t>(bestLength));
        break;
    }
    if (bestLength > last - first) return {last, errc::value_too_large};
    memcpy(first, best, static_cast<size_t>(bestLength));
    return {first + bestLength, errc{}};
}

}  // namespace railcab_compat

inline to_chars_result to_chars(char* first, char* last, float value) {
    return railcab_compat::shortest<float>(first, last, value, 9, strtof);
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return railcab_compat::shortest<double>(first, last, value, 17, strtod);
}

namespace railcab_compat {

/// strtof or strtod on a copy of [first, last) ended by a NUL, as from_chars answers.
template <class T, T (*Read)(const char*, char**)>
from_chars_result readDecimal(const char* first, const char* last, T& value) {
    char buf[128];
    const size_t n = static_cast<size_t>(last - first);
    if (n == 0 || n >= sizeof buf || *first == '+' || isspace(static_cast<unsigned char>(*first)))
        return {first, errc::invalid_argument};
    memcpy(buf, first, n);
    buf[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const T v = Read(buf, &end);
    if (end == buf) return {first, errc::invalid_argument};
    const char* ptr = first + (end - buf);
    if (errno == ERANGE && (v == T(0) || isinf(v))) return {ptr, errc::result_out_of_range};
    value = v;
    return {ptr, errc{}};
}

}  // namespace railcab_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return railcab_compat::readDecimal<float, strtof>(first, last, value);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return railcab_compat::readDecimal<double, strtod>(first, last, value);
}

}  // namespace std

#endif
