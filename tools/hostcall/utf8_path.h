// File names as the tools carry them: UTF-8 text, turned into a path only where a file is opened.
// On Windows a narrow file name would go through the ANSI code page and lose every letter outside
// it; through std::filesystem::path it reaches the file system as UTF-16. On Linux both are the
// same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace railcab::hostcall {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace railcab::hostcall
