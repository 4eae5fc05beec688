// Input files read whole within a limit, Windows device names, and text made safe to print.
#include "output/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace railcab::output {

namespace fs = std::filesystem;

namespace {

/// The path as the user gave it, UTF-8 on every platform.
std::string utf8(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

/// A size as a message says it: in MiB from 1 MiB on, else in bytes.
std::string sizeText(uintmax_t bytes) {
    constexpr uintmax_t kMiB = 1024 * 1024;
    return bytes >= kMiB ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

bool isWindowsDeviceName(const fs::path& path) {
    // The device part is the name up to its first dot, with trailing spaces ignored.
    std::string name = utf8(path.filename());
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    static constexpr std::array<std::string_view, 4> kPlain = {"aux", "con", "nul", "prn"};
    if (std::find(kPlain.begin(), kPlain.end(), name) != kPlain.end()) return true;
    return name.size() == 4 && (name.rfind("com", 0) == 0 || name.rfind("lpt", 0) == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

std::string refusedName(const fs::path& path) {
#if defined(_WIN32)
    // Windows takes the name as its device in any part of a path, a folder's as well as the file's.
    for (const fs::path& part : path) {
        if (isWindowsDeviceName(part)) {
            return "'" + printable(utf8(part)) +
                   "' is a name Windows keeps for a device (aux, con, nul, prn, com1-9, lpt1-9, with any "
                   "extension); rename the " +
                   (part == path.filename() ? "file" : "folder");
        }
    }
#else
    (void)path;
#endif
    return {};
}

std::string shownPath(const fs::path& path) { return printable(utf8(path)); }

std::string tooLargeWhy(uintmax_t size, size_t limit) {
    return size > limit ? "it is " + sizeText(size) + "; at most " + sizeText(limit) + " is read" : "";
}

std::string inputProblem(const fs::path& path) {
    if (std::string why = refusedName(path); !why.empty()) return why;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return "there is no such file";
    if (fs::is_directory(status)) return "it is a directory; name a file in it";
    return {};
}

std::optional<std::string> readWhole(const fs::path& path, size_t limit, const std::string& what,
                                     std::string& error) {
    const std::string shown = shownPath(path);
    const auto refuse = [&](const std::string& why) {
        error = shown + ": cannot read " + what + ": " + why;
        return std::nullopt;
    };
    if (const std::string why = inputProblem(path); !why.empty()) return refuse(why);
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        const auto size = fs::file_size(path, ec);
        if (!ec && size > limit) return refuse(tooLargeWhy(size, limit));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::generic_category().message(errno));
    // Read in blocks up to one byte past the limit, so that a pipe or a device that never ends is
    // turned down too, not read until memory runs out.
    std::string text;
    std::array<char, 65536> block{};
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        text.append(block.data(), static_cast<size_t>(in.gcount()));
        if (text.size() > limit) {
            return refuse("it holds more than " + sizeText(limit) + ", which is more than is read");
        }
    }
    if (in.bad()) return refuse("the read failed");
    return text;
}

void bufferStandardOutput() {
#if defined(_WIN32)
    DWORD mode = 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != INVALID_HANDLE_VALUE && out != nullptr && GetConsoleMode(out, &mode) == 0) {
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }
#endif
}

}  // namespace railcab::output
