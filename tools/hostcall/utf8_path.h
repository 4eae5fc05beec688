// File names as the tools carry them: UTF-8 text, from the command line to the place where a file
// is opened. On Windows a narrow file name goes through the ANSI code page and loses every letter
// outside it, so the command line is read as UTF-16 and files are opened through
// std::filesystem::path, which hands Windows UTF-16. On Linux all of it is the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace railcab::hostcall {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

/// The program's arguments as UTF-8, argv[0] first: on Windows read anew from the UTF-16 command
/// line (and the console set to show UTF-8), elsewhere argv as it is.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace railcab::hostcall
