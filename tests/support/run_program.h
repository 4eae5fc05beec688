// Runs one of the built programs as a user would, through the shell, and keeps what it printed on
// each stream and how it ended, for tables of inputs and the answers each must get.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace railcab::testing {

struct Ran {
    int status = -1;  ///< the exit status; 128 + N when the program died of signal N
    std::string out;  ///< standard output
    std::string err;  ///< standard error
    bool crashed() const { return status >= 128; }
};

/// A folder of its own for one test's files, removed afterwards.
struct Scratch {
    std::filesystem::path dir;
    explicit Scratch(const std::string& name) {
        dir = std::filesystem::temp_directory_path() / ("railcab-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string put(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return path(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

/// Runs `command` (a shell command line; it may redirect its own standard output, as in
/// "> /dev/full") in `scratch`'s folder, with standard output and error caught in files there.
inline Ran runProgram(const std::string& command, const Scratch& scratch) {
    const std::string out = scratch.path(".stdout");
    const std::string err = scratch.path(".stderr");
    const std::string line = "cd '" + scratch.dir.string() + "' && { " + command + " ; } >'" + out + "' 2>'" +
                             err + "' </dev/null";
    const int raw = std::system(line.c_str());
    Ran r;
    if (WIFEXITED(raw)) {
        r.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        r.status = 128 + WTERMSIG(raw);
    }
    r.out = scratch.read(".stdout");
    r.err = scratch.read(".stderr");
    return r;
}

/// `command` with every word `railcab` (and `railcab-replay`) taken as the built program at `path`.
inline std::string withProgram(const std::string& command, const std::string& path,
                               const std::string& word = "railcab") {
    std::string out;
    size_t at = 0;
    while (at < command.size()) {
        const size_t found = command.find(word, at);
        const bool starts = found != std::string::npos && (found == 0 || command[found - 1] == ' ');
        const size_t after = found + word.size();
        const bool ends = found != std::string::npos && (after == command.size() || command[after] == ' ');
        if (found == std::string::npos) {
            out += command.substr(at);
            break;
        }
        out += command.substr(at, found - at);
        out += starts && ends ? path : word;
        at = after;
    }
    return out;
}

/// True when `text` holds a control character other than a line break, a C1 control (U+0080 to
/// U+009F), a character that reverses the direction of text, or a byte that is not UTF-8: a
/// message that would send a NUL or an escape sequence to the terminal, or show a name in another
/// order than it is written.
inline bool holdsRawControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        const auto next = [&](size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        if ((u < 0x20 && u != '\n') || u == 0x7f) return true;
        if (u < 0x80) continue;
        const size_t n = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC2 ? 2 : 0;
        if (n == 0 || u > 0xF4) return true;
        for (size_t k = 1; k < n; ++k) {
            if ((next(k) & 0xC0) != 0x80) return true;
        }
        if (u == 0xC2 && next(1) <= 0x9F) return true;                                        // C1
        if (u == 0xE2 && next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE) return true;  // U+202A-E
        if (u == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) return true;  // U+2066-9
        i += n - 1;
    }
    return false;
}

}  // namespace railcab::testing
