// Input files read whole within a limit, Windows device names, and text made safe to print.
#include "output/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

namespace {

/// The length of the well-formed UTF-8 character at the start of `text` (1 to 4), or 0 when its
/// first byte starts none: a stray continuation byte, an overlong form, a surrogate, a value past
/// U+10FFFF, or a character cut short.
size_t utf8Length(std::string_view text, char32_t& code) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    size_t n = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b(i) & 0x3Fu);
    }
    const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return n;
}

/// True for the characters that change the direction of the text after them (the embeddings,
/// overrides and isolates, and the marks): shown as they stand, they would make a name read in
/// another order than it is written.
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

/// True for the characters that take no room on the screen (zero-width spaces and joiners, the
/// word joiner, the byte-order mark, the soft hyphen): two names that differ by one print alike.
bool isUnseen(char32_t c) {
    return c == 0x00AD || c == 0x180E || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

void appendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string printable(std::string_view text, Tabs tabs) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const size_t n = utf8Length(text.substr(i), code);
        if (n == 0) {
            // A byte that is not UTF-8: shown as the byte it is, never passed to the terminal to guess.
            appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        if (code == '\t' && tabs == Tabs::Keep) {
            out += '\t';
        } else if (code < 0x20 || code == 0x7f) {
            appendHex(out, "\\x", static_cast<uint32_t>(code), 2);
        } else if ((code >= 0x80 && code <= 0x9f) || isBidiControl(code) || isUnseen(code)) {
            // The C1 controls steer a terminal as the C0 ones do (U+009B is the escape sequence's
            // own start); the direction controls reorder what follows them; the unseen ones are
            // shown so that a name holding one can be told from one without.
            appendHex(out, "\\u", static_cast<uint32_t>(code), 4);
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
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
    if (!fs::is_regular_file(status)) return notPlainFile();
    return {};
}

std::string notPlainFile() {
    return "it is not a plain file (a device, a pipe or a socket), which could be read without end or "
           "wait for ever; name a file";
}

std::optional<std::string> readWhole(const fs::path& path, size_t limit, const std::string& what,
                                     std::string& error) {
    const std::string shown = shownPath(path);
    const auto refuse = [&](const std::string& why) {
        error = shown + ": cannot read " + what + ": " + why;
        return std::nullopt;
    };
    if (const std::string why = inputProblem(path); !why.empty()) return refuse(why);
    const auto tooLarge = [&](uintmax_t size) { return refuse(tooLargeWhy(size, limit)); };
    // Read in blocks up to one byte past the limit, so that a file that grows while it is read is
    // turned down too, not read until memory runs out.
    std::string text;
    std::array<char, 65536> block{};
#if defined(_WIN32)
    std::error_code ec;
    if (const auto size = fs::file_size(path, ec); !ec && size > limit) return tooLarge(size);
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::generic_category().message(errno));
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        text.append(block.data(), static_cast<size_t>(in.gcount()));
        if (text.size() > limit)
            return refuse("it holds more than " + sizeText(limit) + ", which is more than is read");
    }
    if (in.bad()) return refuse("the read failed");
#else
    // Opened without waiting and checked once open, so that a pipe put in the file's place after
    // the look above is refused too, never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::generic_category().message(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse(notPlainFile());
    if (static_cast<uintmax_t>(st.st_size) > limit) return tooLarge(static_cast<uintmax_t>(st.st_size));
    while (true) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refuse("the read failed");
        if (got == 0) break;
        text.append(block.data(), static_cast<size_t>(got));
        if (text.size() > limit)
            return refuse("it holds more than " + sizeText(limit) + ", which is more than is read");
    }
#endif
    return text;
}

NamedFiles filesNamed(const std::vector<std::string>& arguments, const std::string& extension,
                      const std::string& what) {
    NamedFiles named;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        const fs::path p(std::u8string(argument.begin(), argument.end()));
        if (!fs::is_directory(p, ec)) {
            named.files.push_back(argument);
            continue;
        }
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(p, ec)) {
            if (e.path().extension() != extension) continue;
            std::error_code kindError;
            if (e.is_regular_file(kindError)) {
                found.push_back(e.path());
            } else if (!e.is_directory(kindError)) {
                // A pipe or a device among the files (an archive can carry one) would be read for
                // ever, or wait: it is named and left out.
                named.notes.push_back(shownPath(e.path()) + ": " + notPlainFile() + "; left out");
            }
        }
        std::sort(found.begin(), found.end());
        if (found.empty()) {
            named.error = printable(argument) + ": no " + what + " (*" + extension + ") in this folder";
            return named;
        }
        for (const fs::path& f : found)
            named.files.push_back(utf8(f));
    }
    return named;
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
