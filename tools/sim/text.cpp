// Numbers and text the way every output of a run writes them.
#include "sim/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace railcab::sim {

void appendFixed(std::string& out, double value, int decimals) {
    // Room for the largest double in full, with the decimals a report or trace ever asks for.
    char buf[kFixedMaxChars];
    const int digits = std::clamp(decimals, 0, kFixedMaxDecimals);
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    const char* end = r.ec == std::errc{} ? r.ptr : buf;
    const char* begin = buf;
    if (end - begin > 1 && *begin == '-') {
        // A tiny negative rounds to zero: show it without the sign.
        bool allZero = true;
        for (const char* c = begin + 1; c != end && allZero; ++c)
            allZero = *c == '0' || *c == '.';
        if (allZero) ++begin;
    }
    out.append(begin, end);
}

std::string fixed(double value, int decimals) {
    std::string s;
    appendFixed(s, value, decimals);
    return s;
}

std::string knownFixed(double value, int decimals) {
    return std::isnan(value) ? "not known" : fixed(value, decimals);
}

std::string knownJson(double value, int decimals) {
    return std::isnan(value) ? "null" : fixed(value, decimals);
}

namespace {

/// The escape a character needs inside a JSON string, or nullptr for none.
const char* jsonEscape(char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '<':
            return "\\u003c";
        case '>':
            return "\\u003e";
        case '&':
            return "\\u0026";
        default:
            return nullptr;
    }
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (const char* escaped = jsonEscape(c)) {
            out += escaped;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace railcab::sim
