// Outputs that appear whole or not at all: temporary files beside the final ones, renamed into
// place together, removed on failure and on an interrupt.
#include "output/output_set.h"

#include "output/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace railcab::output {

namespace {

namespace fs = std::filesystem;
using PathChar = fs::path::value_type;

// The temporary files that exist right now, where an interrupt handler can reach them without
// allocating or locking: a fixed table of paths, each slot taken while its `used` flag is set.
constexpr size_t kMaxTemporaries = 64;
constexpr size_t kMaxPathChars = 4096;
struct Temporary {
    std::atomic<bool> used{false};
    std::array<PathChar, kMaxPathChars> path{};
};
std::array<Temporary, kMaxTemporaries> temporaries;
// Taking a slot is guarded by a spin lock: the table is touched a few times a run, and the
// Windows builds' runtime has no std::mutex.
std::atomic_flag tableLock = ATOMIC_FLAG_INIT;
struct TableGuard {
    TableGuard() {
        while (tableLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~TableGuard() { tableLock.clear(std::memory_order_release); }
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;
};

// While files are being renamed into place an interrupt waits, so that it never falls between
// two renames of one set. `renaming` counts the sets renaming now (runs of a batch commit from
// their own threads); an interrupt that finds it at 0 claims it (kDying) before it removes
// anything, and a commit claims a rename slot only while no interrupt has. On Windows the
// handler runs on a thread of its own, so both sides claim with a compare-and-exchange rather
// than a look and then a step.
constexpr int kDying = -1;
std::atomic<int> renaming{0};
std::atomic<int> pendingSignal{0};

void removeTemporary(const PathChar* path) {
#if defined(_WIN32)
    _wremove(path);
#else
    unlink(path);
#endif
}

void removeEveryTemporary() {
    for (Temporary& t : temporaries) {
        if (t.used.load()) removeTemporary(t.path.data());
    }
}

/// Removes the temporaries and ends the program by `sig`, once the interrupt has claimed the
/// renames.
void dieOf(int sig) {
    removeEveryTemporary();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

extern "C" void onInterrupt(int sig) {
    int idle = 0;
    if (renaming.compare_exchange_strong(idle, kDying)) {
        dieOf(sig);
        return;
    }
    if (idle == kDying) return;  // another interrupt is already ending the program
    // Sets are being renamed: the last to finish acts on the interrupt. Should they all have
    // finished between the look above and now, the interrupt is this handler's again.
    pendingSignal.store(sig);
    idle = 0;
    if (renaming.compare_exchange_strong(idle, kDying)) {
        pendingSignal.store(0);
        dieOf(sig);
    }
}

/// Claims a rename slot; waits while an interrupt is ending the program (on Windows it does so
/// from another thread, and the program ends under this wait).
void beginRenaming() {
    int n = renaming.load();
    while (true) {
        if (n == kDying) {
            std::this_thread::yield();
            n = renaming.load();
            continue;
        }
        if (renaming.compare_exchange_weak(n, n + 1)) return;
    }
}

/// Gives the slot back; the last set to finish acts on an interrupt that waited.
void endRenaming() {
    if (renaming.fetch_sub(1) != 1) return;
    const int sig = pendingSignal.exchange(0);
    if (sig == 0) return;
    int idle = 0;
    if (renaming.compare_exchange_strong(idle, kDying)) dieOf(sig);
}

void installInterruptHandlers() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
#if defined(SIGHUP)
    std::signal(SIGHUP, onInterrupt);
#endif
}

/// Takes a slot for `path`; -1 if the table is full or the path too long (the file is then only
/// removed by the owning set, not by an interrupt).
int remember(const fs::path& path) {
    const auto& native = path.native();
    if (native.size() + 1 > kMaxPathChars) return -1;
    const TableGuard guard;
    for (size_t i = 0; i < temporaries.size(); ++i) {
        Temporary& t = temporaries[i];
        if (t.used.load()) continue;
        std::copy(native.begin(), native.end(), t.path.begin());
        t.path[native.size()] = PathChar{};
        t.used.store(true);
        return static_cast<int>(i);
    }
    return -1;
}

void forget(const fs::path& path) {
    const TableGuard guard;
    for (Temporary& t : temporaries) {
        if (t.used.load() && path.native() == t.path.data()) t.used.store(false);
    }
}

unsigned long processId() {
#if defined(_WIN32)
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

constexpr std::string_view kTemporaryPrefix = ".railcab-";
constexpr std::string_view kPartial = ".partial";
constexpr std::string_view kOld = ".old";
constexpr size_t kRandomChars = 10;

/// A name for a temporary beside an output: the prefix, this run's process id (so the sweep knows
/// whose it is), ten random letters and digits, and `suffix`. Its length does not depend on the
/// output's, so every name a file may have can be written.
std::string temporaryName(std::string_view suffix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned long long> counter{0};
    // random_device alone may be a fixed sequence on some runtimes: the clock and a counter are
    // mixed in, and the exclusive creation makes a repeat a retry, never a shared file.
    thread_local std::mt19937_64 random([] {
        std::random_device device;
        std::seed_seq seed{device(), device(),
                           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned>(counter.fetch_add(1)), static_cast<unsigned>(processId())};
        return std::mt19937_64(seed);
    }());
    std::string name(kTemporaryPrefix);
    name += std::to_string(processId());
    name += '-';
    for (size_t i = 0; i < kRandomChars; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    name += suffix;
    return name;
}

/// True while the process `pid` runs on this machine; when in doubt (it runs under another user,
/// say), true.
bool processRuns(unsigned long pid) {
    if (pid == processId()) return true;
#if defined(_WIN32)
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) == 0 || code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    if (pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

/// Removes from `folder` the temporaries that runs which no longer run left behind (killed before
/// they could clean up): only our own names, only plain files (never a link or a folder), only of
/// a process that is gone.
void sweepLeftovers(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        unsigned long pid = 0;
        if (!isTemporaryName(it->path().filename().string(), pid)) continue;
        std::error_code statusError;
        if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
        if (processRuns(pid)) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

/// Writes to a file this run created itself; a failed write puts the stream in error, which the
/// commit finds.
class TemporaryBuffer : public std::streambuf {
public:
#if defined(_WIN32)
    using Handle = HANDLE;
    /// No file (INVALID_HANDLE_VALUE is a cast, so not a constant).
    static Handle none() { return INVALID_HANDLE_VALUE; }
#else
    using Handle = int;
    static Handle none() { return -1; }
#endif
    explicit TemporaryBuffer(Handle h) : handle_(h) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    ~TemporaryBuffer() override { close(); }
    TemporaryBuffer(const TemporaryBuffer&) = delete;
    TemporaryBuffer& operator=(const TemporaryBuffer&) = delete;

    /// Writes what is buffered and closes the file; false if any write or the close failed.
    bool close() {
        if (handle_ == none()) return ok_;
        ok_ = drain() && ok_;
#if defined(_WIN32)
        ok_ = CloseHandle(handle_) != 0 && ok_;
#else
        ok_ = ::close(handle_) == 0 && ok_;
#endif
        handle_ = none();
        return ok_;
    }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(s, n);
        if (!drain() || !writeAll(s, static_cast<size_t>(n))) return 0;
        return n;
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const size_t n = static_cast<size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return writeAll(buffer_.data(), n);
    }
    bool writeAll(const char* s, size_t n) {
        if (!ok_ || handle_ == none()) return ok_ = false;
        while (n > 0) {
#if defined(_WIN32)
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
            if (WriteFile(handle_, s, chunk, &wrote, nullptr) == 0 || wrote == 0) return ok_ = false;
#else
            const ssize_t wrote = ::write(handle_, s, std::min<size_t>(n, 1u << 30));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return ok_ = false;
#endif
            s += wrote;
            n -= static_cast<size_t>(wrote);
        }
        return true;
    }

    Handle handle_;
    bool ok_ = true;
    std::array<char, 1 << 16> buffer_{};
};

/// Creates a new file at `path`, failing if anything (a file, a link, a folder) has that name:
/// a link is never followed. Sets `exists` when the name was taken.
TemporaryBuffer::Handle createExclusive(const fs::path& path, bool& exists, int& code) {
#if defined(_WIN32)
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    exists = why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS;
    code = static_cast<int>(why);
    return h;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    exists = fd < 0 && (errno == EEXIST || errno == ELOOP);
    code = errno;
    return fd;
#endif
}

std::string systemMessage(int code) {
#if defined(_WIN32)
    return std::system_category().message(code);
#else
    return std::generic_category().message(code);
#endif
}

#if defined(_WIN32)
/// Why the file at `path` cannot be replaced now, or empty: another program holds it open without
/// letting it be renamed. Asked before anything is moved, so that no second name is left behind.
std::string heldOpen(const fs::path& path) {
    const HANDLE h =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return {};
    }
    const DWORD why = GetLastError();
    if (why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION)
        return "it is open in another program, which keeps it from being replaced; close it there and run "
               "again";
    return {};
}
#endif

/// Renames `from` over `to`, replacing it.
bool replaceFile(const fs::path& from, const fs::path& to, std::string& why) {
#if defined(_WIN32)
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    const DWORD code = GetLastError();
    why = std::system_category().message(static_cast<int>(code));
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) {
        why = heldOpen(to);
        if (why.empty()) why = "access denied (is it read-only, or open in another program?)";
    }
    return false;
#else
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    why = ec.message();
    return false;
#endif
}

/// "cannot write PATH" followed by `why`, the path shown printable. Built by appending: GCC 12
/// misreads a chain of `"literal" + std::string` as an overlapping copy (GCC bug 105329).
std::string cannotWrite(const fs::path& p, std::string_view why) {
    std::string text = "cannot write ";
    text += shownPath(p);
    text += why;
    return text;
}

}  // namespace

struct OutputSet::File {
    std::filesystem::path final;
    std::filesystem::path temporary;
    std::unique_ptr<TemporaryBuffer> buffer;
    std::ostream stream{nullptr};
};

OutputSet::OutputSet() = default;

OutputSet::~OutputSet() {
    if (!done_) discard();
}

std::ostream* OutputSet::add(const fs::path& path, std::string& error) {
    for (const auto& f : files_) {
        if (f->final == path) {
            error = cannotWrite(path, " twice in one run");
            return nullptr;
        }
    }
    if (const std::string why = refusedName(path); !why.empty()) {
        error = cannotWrite(path, ": " + why);
        return nullptr;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        error = cannotWrite(path, ": it is a directory");
        return nullptr;
    }
    // A device, a pipe or a socket cannot be replaced by a finished file: renaming over it would
    // put a plain file where the device was.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = cannotWrite(path, ": it is not a plain file (a device, a pipe or a socket); name a file");
        return nullptr;
    }
    installInterruptHandlers();
    sweepLeftovers(path.parent_path());
    auto file = std::make_unique<File>();
    file->final = path;
    // A name that is taken (a file, or a link someone planted) is passed over for a fresh one.
    for (int attempt = 0; attempt < 100 && !file->buffer; ++attempt) {
        file->temporary = path.parent_path() / temporaryName(kPartial);
        bool exists = false;
        int code = 0;
        const TemporaryBuffer::Handle h = createExclusive(file->temporary, exists, code);
        if (h != TemporaryBuffer::none()) {
            file->buffer = std::make_unique<TemporaryBuffer>(h);
        } else if (!exists) {
            error = cannotWrite(path, ": " + systemMessage(code));
            return nullptr;
        }
    }
    if (!file->buffer) {
        error = cannotWrite(path, ": every temporary name tried beside it is taken");
        return nullptr;
    }
    remember(file->temporary);
    file->stream.rdbuf(file->buffer.get());
    files_.push_back(std::move(file));
    return &files_.back()->stream;
}

bool OutputSet::commit(std::string& error) {
    for (auto& f : files_) {
        f->stream.flush();
        if (!f->buffer->close() || !f->stream) {
            error = cannotWrite(f->final, ": the write failed (is the disk full?)");
            discard();
            return false;
        }
    }
#if defined(_WIN32)
    for (auto& f : files_) {
        if (const std::string why = heldOpen(f->final); !why.empty()) {
            error = cannotWrite(f->final, ": " + why);
            discard();
            return false;
        }
    }
#endif
    beginRenaming();
    // The old files stay reachable under a second name (a hard link) while the new ones go in, so
    // that a rename failing partway through puts the whole old set back.
    std::vector<fs::path> kept(files_.size());
    std::vector<bool> existed(files_.size(), false);
    for (size_t i = 0; i < files_.size(); ++i) {
        std::error_code ec;
        existed[i] = fs::exists(fs::symlink_status(files_[i]->final, ec));
        if (!existed[i]) continue;
        // A hard link fails when its name is taken, and links the name itself, never a link's target.
        const fs::path old = files_[i]->final.parent_path() / temporaryName(kOld);
        fs::create_hard_link(files_[i]->final, old, ec);
        if (!ec) kept[i] = old;
    }
    bool ok = true;
    size_t renamed = 0;
    for (; renamed < files_.size(); ++renamed) {
        std::string why;
        if (!replaceFile(files_[renamed]->temporary, files_[renamed]->final, why)) {
            error = cannotWrite(files_[renamed]->final, ": " + why);
            ok = false;
            break;
        }
    }
    if (!ok) {
        for (size_t i = 0; i < renamed; ++i) {
            std::string why;
            std::error_code ec;
            if (!kept[i].empty()) {
                if (replaceFile(kept[i], files_[i]->final, why)) kept[i].clear();
            } else if (!existed[i]) {
                fs::remove(files_[i]->final, ec);  // there was no old file: none stays
            }
        }
        for (size_t i = renamed; i < files_.size(); ++i)
            removeTemporary(files_[i]->temporary.c_str());
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        std::error_code ec;
        if (!kept[i].empty()) fs::remove(kept[i], ec);
        forget(files_[i]->temporary);
    }
    files_.clear();
    done_ = true;
    endRenaming();
    return ok;
}

void OutputSet::discard() {
    for (auto& f : files_) {
        f->buffer->close();
        removeTemporary(f->temporary.c_str());
        forget(f->temporary);
    }
    files_.clear();
    done_ = true;
}

bool writeWhole(const fs::path& path, const std::string& text, std::string& error) {
    OutputSet set;
    std::ostream* out = set.add(path, error);
    if (out == nullptr) return false;
    out->write(text.data(), static_cast<std::streamsize>(text.size()));
    return set.commit(error);
}

bool isTemporaryName(const std::string& name, unsigned long& pid) {
    if (name.rfind(kTemporaryPrefix, 0) != 0) return false;
    size_t at = kTemporaryPrefix.size();
    const size_t dash = name.find('-', at);
    if (dash == std::string::npos || dash == at || dash - at > 10) return false;
    pid = 0;
    for (; at < dash; ++at) {
        if (name[at] < '0' || name[at] > '9') return false;
        pid = pid * 10 + static_cast<unsigned long>(name[at] - '0');
    }
    at = dash + 1;
    for (size_t i = 0; i < kRandomChars; ++i, ++at) {
        const char c = at < name.size() ? name[at] : '\0';
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    const std::string_view rest = std::string_view(name).substr(at);
    return rest == kPartial || rest == kOld;
}

bool flushed(std::ostream& stream, const std::string& name, std::string& error) {
    stream.flush();
    if (stream) return true;
    error = cannotWrite(name, ": the write failed (is the disk full, or the pipe closed?)");
    return false;
}

}  // namespace railcab::output
