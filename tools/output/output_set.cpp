// Outputs that appear whole or not at all: temporary files beside the final ones, renamed into
// place together, removed on failure and on an interrupt.
#include "output/output_set.h"

#include "output/files.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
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

long processId() {
#if defined(_WIN32)
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

/// A hidden name beside `path` that no other run and no other file of this run uses.
std::string temporaryName(const fs::path& path, long serial, std::string_view suffix = ".partial") {
    std::string name = ".";
    name += path.filename().string();
    name += '.';
    name += std::to_string(processId());
    name += '-';
    name += std::to_string(serial);
    name += suffix;
    return name;
}

/// Renames `from` over `to`, replacing it.
bool replaceFile(const fs::path& from, const fs::path& to, std::string& why) {
#if defined(_WIN32)
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    why = std::system_category().message(static_cast<int>(GetLastError()));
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
    static std::atomic<long> counter{0};
    auto file = std::make_unique<File>();
    file->final = path;
    file->temporary = path.parent_path() / temporaryName(path, counter.fetch_add(1));
    remember(file->temporary);
    file->stream.open(file->temporary, std::ios::binary | std::ios::trunc);
    if (!file->stream) {
        const int code = errno;
        forget(file->temporary);
        error = cannotWrite(path, ": " + std::generic_category().message(code));
        return nullptr;
    }
    files_.push_back(std::move(file));
    return &files_.back()->stream;
}

bool OutputSet::commit(std::string& error) {
    for (auto& f : files_) {
        f->stream.flush();
        f->stream.close();
        if (!f->stream) {
            error = cannotWrite(f->final, ": the write failed (is the disk full?)");
            discard();
            return false;
        }
    }
    beginRenaming();
    // The old files stay reachable under a second name (a hard link) while the new ones go in, so
    // that a rename failing partway through puts the whole old set back.
    std::vector<fs::path> kept(files_.size());
    std::vector<bool> existed(files_.size(), false);
    for (size_t i = 0; i < files_.size(); ++i) {
        std::error_code ec;
        existed[i] = fs::is_regular_file(files_[i]->final, ec);
        if (!existed[i]) continue;
        const fs::path old =
            files_[i]->final.parent_path() / temporaryName(files_[i]->final, static_cast<long>(i), ".old");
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
        f->stream.close();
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

bool flushed(std::ostream& stream, const std::string& name, std::string& error) {
    stream.flush();
    if (stream) return true;
    error = cannotWrite(name, ": the write failed (is the disk full, or the pipe closed?)");
    return false;
}

}  // namespace railcab::output
