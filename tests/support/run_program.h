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

/// True when `text` holds a control character other than a line break: a message that would send
/// a NUL or an escape sequence to the terminal.
inline bool holdsRawControl(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7f) return true;
    }
    return false;
}

}  // namespace railcab::testing
