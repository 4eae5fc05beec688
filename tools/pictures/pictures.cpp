// Drawing a report's main charts as a picture through a headless browser: the browser loads the
// page with #export=png or #export=svg, the page draws the picture and leaves it, base64, in an
// element of its own, and the browser prints the finished page (--dump-dom), which railcab reads.
#include "pictures/pictures.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves the declaration of environ to the program; posix_spawn is given it below so that
// the browser starts with railcab's own environment.
extern char** environ;
#endif

namespace railcab::sim {

namespace {

namespace fs = std::filesystem;
using hostcall::pathFromUtf8;
using hostcall::utf8FromPath;

/// A page that has not drawn in this long will not; a long run's report draws in a few seconds.
constexpr int kBrowserTimeoutSeconds = 120;
/// How long the page may wait on its own timers and the picture's decoding before it is printed.
constexpr const char* kVirtualTimeMs = "15000";
/// The most of the browser's output kept: the page with its picture is a few MiB even for a long
/// run, and a browser that writes without end is stopped there, not left to fill the disk.
constexpr uintmax_t kMaxBrowserOutputBytes = uintmax_t{256} << 20;

/// The message for a browser stopped for writing too much.
std::string floodMessage() {
    // Shifting back by 20 turns the byte limit into the MiB shown: 268435456 >> 20 is 256.
    return "the browser wrote more than " + std::to_string(kMaxBrowserOutputBytes >> 20) +
           " MiB and was stopped";
}

/// The bytes in the browser's output so far.
uintmax_t outputSize(const fs::path& output) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(output, ec);
    // On an error file_size returns the largest uintmax_t, which the callers would take for a
    // flood, so a file that cannot be measured counts as 0 bytes.
    return ec ? 0 : n;
}

#if defined(_WIN32)
std::wstring wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    // Because the length is passed explicitly, n counts no terminator and the string holds exactly
    // the converted characters.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

/// One argument of a command line as Windows programs split it again.
std::wstring quoted(const std::wstring& arg) {
    // Backslashes are special only before a quote, so a run of them is counted and held back until
    // the next character shows what it needs. Before an ordinary character the run is written
    // unchanged; before a quote it is doubled, plus one to escape the quote: one backslash and a
    // quote become three backslashes and a quote.
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    q.append(slashes * 2, L'\\');
    return q + L"\"";
}

/// Runs `args` (the program first) with its output to `output`; its exit status, or -1.
int runProgram(const std::vector<std::string>& args, const fs::path& output, std::string& error) {
    // Windows passes one command line rather than a list, so each argument is quoted and the
    // results are joined with single spaces.
    std::wstring line;
    for (const std::string& a : args)
        line += (line.empty() ? L"" : L" ") + quoted(wide(a));
    // The TRUE marks both handles inheritable; without it the browser could not use them as its
    // standard streams, even though CreateProcessW is told to inherit.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE || nul == INVALID_HANDLE_VALUE) {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
        error = "cannot make a file for the browser's output";
        return -1;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    const std::wstring program = wide(args[0]);
    // The browser and every process it starts in one job, so that a browser that hangs or floods
    // its output is ended whole, its helpers with it.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // CreateProcessW may write into the command line, hence the mutable line.data(). The process
    // starts suspended so that it can join the job before it runs; a helper started earlier would
    // be outside the job and outlive it.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
    // The browser has inherited handles of its own. Keeping `out` open here would stop the output
    // file from being deleted along with the scratch folder, because it was opened without delete
    // sharing.
    CloseHandle(out);
    CloseHandle(nul);
    if (!started) {
        if (job != nullptr) CloseHandle(job);
        error = "cannot start " + args[0] + " (Windows error " + std::to_string(GetLastError()) + ")";
        return -1;
    }
    // If the process cannot join the job, the run goes on without one, and endAll then reaches the
    // browser itself but not its helpers.
    if (job != nullptr && AssignProcessToJobObject(job, pi.hProcess) == 0) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(pi.hThread);
    // TerminateProcess covers the case without a job. Termination finishes asynchronously, so up
    // to 5 s are allowed for the browser to be gone before the caller reads or removes its files.
    const auto endAll = [&] {
        if (job != nullptr) TerminateJobObject(job, 1);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    };
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kBrowserTimeoutSeconds);
    while (true) {
        // The wait doubles as the pause between two looks at the output size and the clock, at
        // most 20 ms. The exit is tested first, so a browser that ends right at the deadline still
        // counts as finished.
        if (WaitForSingleObject(pi.hProcess, 20) != WAIT_TIMEOUT) {
            DWORD code = 0;
            GetExitCodeProcess(pi.hProcess, &code);
            status = static_cast<int>(code);
            if (job != nullptr) TerminateJobObject(job, 1);  // helpers it left behind
            break;
        }
        if (outputSize(output) > kMaxBrowserOutputBytes) {
            endAll();
            error = floodMessage();
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            endAll();
            error = "the browser did not finish within " + std::to_string(kBrowserTimeoutSeconds) + " s";
            break;
        }
    }
    if (job != nullptr) CloseHandle(job);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A message in `error` marks the run as failed, so the caller must pass it in empty: text left
    // from before would turn a clean exit into -1.
    return error.empty() ? status : -1;
}
#else
int runProgram(const std::vector<std::string>& args, const fs::path& output, std::string& error) {
    // These actions are carried out in the child, before the browser's program starts: input and
    // error output go to /dev/null, standard output goes to the file, which is emptied first and,
    // if new, is readable and writable by its owner alone.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // argv needs writable char pointers, so it points into copies of the arguments. `copies` must
    // stay alive and unchanged until posix_spawn returns, since a resize or an edit could leave
    // the pointers dangling.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The browser in a process group of its own, so that the helpers it starts end with it: on a
    // timeout, on a flood of output, and when it exits and leaves one running.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id equals its pid, which is what
    // lets endGroup address the whole group as -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] has to be a path to the program. It returns the
    // error number itself, which is why the message is built from `spawned` and not from errno.
    const int spawned = posix_spawn(&pid, copies[0].c_str(), &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        error = "cannot start " + args[0] + ": " + std::generic_category().message(spawned);
        return -1;
    }
    // The group is ended while the browser is a zombie not yet reaped, so that its id (the
    // group's) cannot have passed to another process meanwhile.
    const auto endGroup = [pid] { kill(-pid, SIGKILL); };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kBrowserTimeoutSeconds);
    int status = 0;
    while (true) {
        // With WNOHANG, waitid also succeeds while the browser is still running and then leaves
        // si_pid at 0; the structure is cleared each round so that a match with pid means it has
        // exited. WNOWAIT leaves the zombie in place for endGroup.
        siginfo_t info{};
        const int waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (waited < 0) {
            error = "lost the browser's process";
            return -1;
        }
        if (info.si_pid == pid) {
            endGroup();
            // This second wait reaps the zombie and fetches the status, and it comes after
            // endGroup because reaping frees the pid.
            waitpid(pid, &status, 0);
            break;
        }
        // When both limits are passed in the same round, the flood is the one reported.
        const bool flooded = outputSize(output) > kMaxBrowserOutputBytes;
        if (flooded || std::chrono::steady_clock::now() > until) {
            endGroup();
            waitpid(pid, &status, 0);
            error = flooded ? floodMessage()
                            : "the browser did not finish within " + std::to_string(kBrowserTimeoutSeconds) +
                                  " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A browser ended by a signal has no exit status, so a crash is reported as -1 and drawCharts
    // treats it as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

bool runsAsRoot() {
#if defined(_WIN32)
    return false;
#else
    return geteuid() == 0;
#endif
}

/// A folder of its own for one browser run (its profile and its output), removed afterwards.
class ScratchFolder {
public:
    // The name joins the process id, a clock reading and a counter: two threads that read the same
    // clock value still get different folders because count++ hands each its own number.
    ScratchFolder() {
        static std::atomic<unsigned> count{0};
        std::error_code ec;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
#if defined(_WIN32)
        const unsigned long process = GetCurrentProcessId();
#else
        const long process = static_cast<long>(getpid());
#endif
        path_ = fs::temp_directory_path(ec) / ("railcab-browser-" + std::to_string(process) + "-" +
                                               std::to_string(stamp) + "-" + std::to_string(count++));
        fs::create_directories(path_, ec);
        ok_ = !ec;
    }
    // The error code overload keeps a folder that cannot be removed from throwing out of a
    // destructor. The browser's output goes with the folder, so it has to be read while this
    // object lives.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    bool ok() const { return ok_; }

private:
    fs::path path_;
    bool ok_ = false;
};

/// The picture the page left in its export element: "png:BASE64", "svg:BASE64" or "error:why".
std::optional<std::string> pictureInPage(const std::string& dom, PictureKind kind, std::string& error) {
    // The tag is matched without its closing bracket, so further attributes may follow the id; the
    // text then starts after the next '>'.
    const size_t tag = dom.find("<pre id=\"railcab-export\"");
    if (tag == std::string::npos) {
        error = "the page drew no picture (is it a report of this railcab?)";
        return std::nullopt;
    }
    const size_t open = dom.find('>', tag);
    // If no '>' was found, this search starts at npos and finds nothing either, so one test below
    // covers both.
    const size_t close = dom.find("</pre>", open);
    if (open == std::string::npos || close == std::string::npos) {
        error = "the browser's copy of the page is cut short";
        return std::nullopt;
    }
    // A view into `dom`, without a copy: the picture can be megabytes long. It is valid only as
    // long as the page's text is.
    const std::string_view text(dom.data() + open + 1, close - open - 1);
    const std::string_view want = kind == PictureKind::Png ? "png:" : "svg:";
    // The page's own reason is looked for before the expected prefix; otherwise it would be
    // reported as a picture that did not come in time.
    if (text.substr(0, 6) == "error:") {
        error = "the page could not draw the picture: " + std::string(text.substr(6));
        return std::nullopt;
    }
    if (text.substr(0, 4) != want) {
        error = "the page drew no picture in time";
        return std::nullopt;
    }
    auto bytes = decodeBase64(text.substr(4));
    if (!bytes) error = "the page's picture is not base64";
    return bytes;
}

}  // namespace

// Each character adds 6 bits to `acc`, and a byte is taken from the top as soon as 8 are there.
// For "TW", 19 and 22 make 1238 with 12 bits; 1238 >> 4 is 77, the letter M, and 4 bits wait for
// the next character. Line breaks and spaces are skipped, '=' ends the data, and any other foreign
// character gives nullopt. Empty text gives an empty string, not nullopt.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else if (c == '=') {
            break;
        } else if (c == '\n' || c == '\r' || c == ' ') {
            continue;
        } else {
            return std::nullopt;
        }
        // Bits already written out are never cleared but drift off the top of the unsigned value;
        // fewer than 8 unwritten bits are carried from one character to the next, so 32 bits are
        // ample.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFFu);
        }
    }
    return out;
}

std::string fileUrl(const fs::path& file) {
    std::error_code ec;
    const fs::path abs = fs::absolute(file, ec).lexically_normal();
    std::string path = utf8FromPath(ec ? file : abs);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path.empty() || path[0] != '/') path = "/" + path;  // C:/... on Windows
    std::string url = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (const char ch : path) {
        // As a signed char, a byte above 127 would be negative and index outside `hex`. UTF-8
        // letters are encoded one byte at a time, so é becomes %C3%A9.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

fs::path findBrowser() {
    // A browser named in the variable wins without a check that it exists; a wrong name shows up
    // when drawCharts tries to start it.
    if (const char* named = std::getenv("RAILCAB_BROWSER"); named != nullptr && *named != '\0')
        return pathFromUtf8(named);
#if defined(_WIN32)
    const std::array<const char*, 4> names = {"chrome.exe", "msedge.exe", "chromium.exe", "brave.exe"};
    const char separator = ';';
#else
    const std::array<const char*, 6> names = {"chromium",       "chromium-browser",
                                              "google-chrome",  "google-chrome-stable",
                                              "microsoft-edge", "brave-browser"};
    const char separator = ':';
#endif
    const char* pathVariable = std::getenv("PATH");
    const std::string searchPath = pathVariable != nullptr ? pathVariable : "";
    // Names are the outer loop, so their order outranks that of the folders: the first name in the
    // last folder of PATH is preferred to the second name in the first folder.
    for (const char* name : names) {
        size_t from = 0;
        while (from <= searchPath.size()) {
            // With no separator left, find gives npos and min turns it into the end of the string.
            // For /usr/bin:/bin (13 characters) `to` is 8 and then 13, and `from` becomes 9 and
            // then 14, which ends the loop.
            const size_t to = std::min(searchPath.find(separator, from), searchPath.size());
            const std::string dir = searchPath.substr(from, to - from);
            from = to + 1;
            // An empty entry in PATH traditionally means the current folder; it is skipped, so no
            // browser is picked up from wherever railcab happens to be run.
            if (dir.empty()) continue;
            std::error_code ec;
            const fs::path candidate = pathFromUtf8(dir) / name;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
#if defined(_WIN32)
    // Where the installers put them, for every user and for one.
    for (const char* root : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}) {
        const char* base = std::getenv(root);
        if (base == nullptr) continue;
        for (const char* rel :
             {"Google\\Chrome\\Application\\chrome.exe", "Microsoft\\Edge\\Application\\msedge.exe",
              "Chromium\\Application\\chrome.exe"}) {
            std::error_code ec;
            const fs::path candidate = pathFromUtf8(base) / pathFromUtf8(rel);
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
#endif
    // The empty path means that no browser was found; drawCharts tests for it.
    return {};
}

std::optional<std::string> drawCharts(const fs::path& page, PictureKind kind, std::string& error) {
    const fs::path browser = findBrowser();
    if (browser.empty()) {
#if defined(_WIN32)
        error =
            "no Chrome, Edge or Chromium found to draw the charts with: install Google Chrome or Microsoft "
            "Edge (Edge comes with Windows 10 and 11), or name the browser's .exe in RAILCAB_BROWSER";
#else
        error =
            "no Chromium, Chrome or Edge found to draw the charts with: install one (Debian: apt install "
            "chromium) or name it in RAILCAB_BROWSER";
#endif
        return std::nullopt;
    }
    // Declared before anything that uses the folder and alive until the function returns, so the
    // output is read before it is deleted, and each early return cleans up as well.
    ScratchFolder scratch;
    if (!scratch.ok()) {
        error = "cannot make a scratch folder for the browser in " +
                output::shownPath(scratch.path().parent_path());
        return std::nullopt;
    }
    const fs::path dump = scratch.path() / "page.html";
    // The program comes first, as runProgram expects. The fresh profile folder keeps the run apart
    // from a browser the user has open, which could otherwise take over the page and leave this
    // process without output.
    std::vector<std::string> args = {utf8FromPath(browser),
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-extensions",
                                     "--hide-scrollbars",
                                     "--window-size=1600,1200",
                                     "--user-data-dir=" + utf8FromPath(scratch.path() / "profile"),
                                     std::string("--virtual-time-budget=") + kVirtualTimeMs,
                                     "--dump-dom"};
    if (runsAsRoot()) args.push_back("--no-sandbox");  // Chromium's sandbox refuses to run as root
    args.push_back(fileUrl(page) + (kind == PictureKind::Png ? "#export=png" : "#export=svg"));
    // A string of its own, because runProgram needs an empty message to start with and the
    // caller's `error` may already hold text.
    std::string runError;
    const int status = runProgram(args, dump, runError);
    if (status != 0) {
        error = output::shownPath(browser) + ": " +
                (runError.empty() ? "exited with status " + std::to_string(status) : runError);
        return std::nullopt;
    }
    std::string readError;
    const std::optional<std::string> dom =
        output::readWhole(dump, kMaxBrowserOutputBytes, "the browser's copy of the page", readError);
    if (!dom) {
        error = readError;
        return std::nullopt;
    }
    auto bytes = pictureInPage(*dom, kind, error);
    if (!bytes) return std::nullopt;
    // Valid base64 may still hold anything, so the first bytes are compared with what the format
    // starts with. rfind with position 0 tests the beginning alone instead of searching the whole
    // picture. An SVG has to open with its <svg tag; an XML declaration before it would be
    // refused.
    const bool looksRight =
        kind == PictureKind::Png ? bytes->rfind("\x89PNG", 0) == 0 : bytes->rfind("<svg", 0) == 0;
    if (!looksRight) {
        error = kind == PictureKind::Png ? "the page's picture is no PNG" : "the page's picture is no SVG";
        return std::nullopt;
    }
    return bytes;
}

bool writePictures(const fs::path& page, const std::string& png, const std::string& svg, const char* who,
                   std::ostream& out, std::ostream& err) {
    // PNG first, then SVG, each with a browser run and a time limit of its own. An empty file name
    // means that kind was not asked for. The first failure ends the loop, and a PNG written before
    // it stays.
    for (const auto& [file, kind] : {std::pair{&png, PictureKind::Png}, std::pair{&svg, PictureKind::Svg}}) {
        if (file->empty()) continue;
        std::string error;
        const auto bytes = drawCharts(page, kind, error);
        if (!bytes) {
            err << who << ": cannot draw " << output::printable(*file) << ": " << error << "\n";
            return false;
        }
        // The picture passes through the output set as raw bytes, with no newline translation that
        // would spoil a PNG on Windows. Its message already begins with "cannot write" and the
        // path, so just `who` is put in front.
        if (!output::writeWhole(pathFromUtf8(*file), *bytes, error)) {
            err << who << ": " << error << "\n";
            return false;
        }
        out << "  picture " << output::printable(*file) << "\n";
    }
    return true;
}

}  // namespace railcab::sim
