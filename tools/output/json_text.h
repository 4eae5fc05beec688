// Whether a text is one JSON value, as a browser's JSON.parse would take it: the check a page's
// embedded data passes before another page is built around it, so that what a program writes is
// never a page whose script throws at its first line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace railcab::output {

/// Empty when `text` is exactly one JSON value (with white space around it) nested at most
/// `maxDepth` arrays and objects deep; else where and why it is not ("at byte 1022: a string
/// that does not end"). Linear in the length of the text, whatever it holds.
std::string jsonProblem(std::string_view text, size_t maxDepth = 256);

}  // namespace railcab::output
