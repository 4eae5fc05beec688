// Loads a railcab-compatible plug-in library and calls its sixteen exports the way the host does.
#include "plugin_library.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "hostcall/utf8_path.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#endif

namespace railcab::hostcall {

namespace {

namespace fs = std::filesystem;

// The largest plug-in loaded: the train's DLL is well under a megabyte, and a file past this is
// no plug-in (a disk image, a device's endless stream) that would otherwise be copied until the
// disk is full.
constexpr uint64_t kMaxPluginBytes = uint64_t{64} << 20;

// What the loader of this program takes, and where it runs, in the words of fileKind().
#if defined(_WIN32) && defined(_WIN64) && defined(__x86_64__)
constexpr const char* kPlatform = "64-bit Windows";
constexpr const char* kNeeded = "a 64-bit Windows DLL (PE, x86-64)";
#elif defined(_WIN32) && defined(__i386__)
constexpr const char* kPlatform = "32-bit Windows";
constexpr const char* kNeeded = "a 32-bit Windows DLL (PE, i386)";
#elif defined(__linux__) && defined(__x86_64__)
constexpr const char* kPlatform = "Linux x86-64";
constexpr const char* kNeeded = "a 64-bit Linux shared library (ELF, x86-64)";
#elif defined(__linux__) && defined(__aarch64__)
constexpr const char* kPlatform = "Linux AArch64";
constexpr const char* kNeeded = "a 64-bit Linux shared library (ELF, AArch64)";
#elif defined(__linux__) && defined(__i386__)
constexpr const char* kPlatform = "Linux i386";
constexpr const char* kNeeded = "a 32-bit Linux shared library (ELF, i386)";
#else
constexpr const char* kPlatform = "this platform";
constexpr const char* kNeeded = "a library built for it";
#endif

uint32_t little(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct Machine {
    uint32_t code;
    const char* name;
};
// e_machine of ELF files and Machine of PE files, for the machines a plug-in is likely built for.
constexpr Machine kElfMachines[] = {
    {3, "i386"}, {40, "ARM"}, {62, "x86-64"}, {183, "AArch64"}, {243, "RISC-V"}};
constexpr Machine kPeMachines[] = {{0x14c, "i386"}, {0x1c4, "ARM"}, {0x8664, "x86-64"}, {0xaa64, "ARM64"}};

template <size_t N>
std::string machineName(const Machine (&table)[N], uint32_t code) {
    for (const Machine& m : table)
        if (m.code == code) return m.name;
    return "machine " + std::to_string(code);
}

// What a file is, from its first bytes: the class and machine of an ELF file, the machine of a
// PE file, and whether it is a library at all. Only the fields a loader checks first are read.
std::string fileKind(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 64> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) return "an empty file";
    if (got >= 20 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        const std::string bits = head[4] == 1 ? "32-bit" : head[4] == 2 ? "64-bit" : "ELF";
        // e_machine in the file's own byte order (EI_DATA 2 is big-endian).
        const uint32_t machine = head[5] == 2 ? (uint32_t{head[18]} << 8) | head[19] : little(&head[18], 2);
        const uint32_t type = head[5] == 2 ? (uint32_t{head[16]} << 8) | head[17] : little(&head[16], 2);
        const char* what = type == 3 ? "Linux shared library" : type == 2 ? "Linux program" : "ELF file";
        return "a " + bits + " " + what + " (ELF, " + machineName(kElfMachines, machine) + ")" +
               (type == 3 ? "" : ", not a shared library");
    }
    if (got >= 64 && head[0] == 'M' && head[1] == 'Z') {
        std::array<unsigned char, 26> pe{};
        in.clear();
        in.seekg(static_cast<std::streamoff>(little(&head[0x3c], 4)));
        in.read(reinterpret_cast<char*>(pe.data()), pe.size());
        if (in.gcount() < static_cast<std::streamsize>(pe.size()) || pe[0] != 'P' || pe[1] != 'E' ||
            pe[2] != 0 || pe[3] != 0) {
            return "a DOS program, not a library";
        }
        const uint32_t magic = little(&pe[24], 2);  // of the optional header: PE32 or PE32+
        const std::string bits = magic == 0x10b ? "32-bit" : magic == 0x20b ? "64-bit" : "PE";
        const bool dll = (little(&pe[22], 2) & 0x2000) != 0;
        return "a " + bits + (dll ? " Windows DLL" : " Windows program") + " (PE, " +
               machineName(kPeMachines, little(&pe[4], 2)) + ")" + (dll ? "" : ", not a DLL");
    }
    return "neither a Linux shared library (ELF) nor a Windows DLL (PE)";
}

// Why `path` did not load: its kind when that is not what this program takes, or else what the
// system loader said.
std::string loadFailure(const std::string& path, const fs::path& file, const std::string& reason) {
    const std::string kind = fileKind(file);
    if (kind != kNeeded) {
        return "cannot load " + path + ": it is " + kind + "; railcab on " + kPlatform + " needs " + kNeeded;
    }
    return "cannot load " + path + ": " + reason;
}

#if !defined(_WIN32)
// The loader's message names the private copy; the user knows the file by the name they gave.
std::string inTermsOf(std::string reason, const std::string& copy, const std::string& path) {
    if (reason.rfind(copy + ": ", 0) == 0) reason.erase(0, copy.size() + 2);
    for (size_t at = reason.find(copy); at != std::string::npos; at = reason.find(copy, at + path.size()))
        reason.replace(at, copy.size(), path);
    return reason;
}

// dlopen hands out one instance per file, so each PluginLibrary loads a private copy (a new
// inode) and gets the plug-in's load-time state afresh. A linker namespace per instance would do
// the same, but glibc has only a handful of them and each takes static TLS; the sanitizer runtime
// also refuses them.
void* openPrivateCopy(const std::string& path, const fs::path& file, std::string& error) {
    // Opened without waiting (a pipe put in the file's place would block the open) and checked
    // for what it is once open, so that the file copied is the plain file that was checked.
    const int in = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0) close(in);
        error = "cannot load " + path + ": cannot read it";
        return nullptr;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string copy = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/railcab-plugin-XXXXXX";
    const int fd = mkstemp(copy.data());
    if (fd < 0) {
        close(in);
        error = "cannot load " + path + ": cannot make a private copy";
        return nullptr;
    }
    // The copy is written through the descriptor mkstemp created, and no further than the limit: a
    // file that grows while it is copied is not followed without end. A copy cut short (a full
    // disk) would crash the loader when it maps the missing part: it must be as long as the file.
    std::array<char, 1 << 16> block{};
    uint64_t copied = 0;
    bool whole = true;
    while (whole) {
        const ssize_t got = read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        copied += static_cast<uint64_t>(got);
        if (copied > kMaxPluginBytes) {
            whole = false;
            break;
        }
        for (ssize_t at = 0; at < got && whole;) {
            const ssize_t wrote = write(fd, block.data() + at, static_cast<size_t>(got - at));
            if (wrote < 0 && errno == EINTR) continue;
            whole = wrote > 0;
            at += wrote > 0 ? wrote : 0;
        }
    }
    close(in);
    whole = close(fd) == 0 && whole && copied == static_cast<uint64_t>(st.st_size);
    if (!whole) {
        unlink(copy.c_str());
        error = copied > kMaxPluginBytes
                    ? "cannot load " + path + ": it grew past " + std::to_string(kMaxPluginBytes >> 20) +
                          " MiB while it was read"
                    : "cannot load " + path + ": cannot make a private copy of it in " +
                          copy.substr(0, copy.rfind('/')) + " (is the disk full?)";
        return nullptr;
    }
    void* h = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = dlerror();
        error = loadFailure(path, file, inTermsOf(why != nullptr ? why : "unknown error", copy, path));
    }
    unlink(copy.c_str());  // the mapping stays; nothing is left behind
    return h;
}
#endif

void* openLibrary(const std::string& path, std::string& error) {
    const fs::path file = pathFromUtf8(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) {
        error = "cannot load " + path + ": there is no such file";
        return nullptr;
    }
    if (fs::is_directory(status)) {
        error = "cannot load " + path + ": it is a folder, not a library";
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        error =
            "cannot load " + path + ": it is not a plain file (a device, a pipe or a socket), not a library";
        return nullptr;
    }
    if (const auto size = fs::file_size(file, ec); !ec && size > kMaxPluginBytes) {
        error = "cannot load " + path + ": it is " + std::to_string(size >> 20) +
                " MiB; a plug-in is at most " + std::to_string(kMaxPluginBytes >> 20) + " MiB";
        return nullptr;
    }
#if defined(_WIN32)
    // A full path, so that Windows loads this very file and does not search for one of its name.
    const fs::path full = fs::absolute(file, ec).make_preferred();
    HMODULE h = LoadLibraryW((ec ? file : full).c_str());
    if (h == nullptr) {
        error = loadFailure(path, file, "Windows error " + std::to_string(GetLastError()));
    }
    return reinterpret_cast<void*>(h);
#else
    return openPrivateCopy(path, file, error);
#endif
}

#if !defined(_WIN32)
// The librailcab.so of the build tree, as CMake recorded it, for a program that runs from that
// tree (or when the program's own place is unknown); empty otherwise.
std::string buildTreePlugin(const fs::path& exe) {
#if defined(RAILCAB_DEFAULT_PLUGIN) && defined(RAILCAB_BUILD_DIR)
    if (exe.empty()) return RAILCAB_DEFAULT_PLUGIN;
    std::error_code ec;
    const fs::path tree = fs::weakly_canonical(fs::path(RAILCAB_BUILD_DIR), ec);
    if (ec) return {};
    const fs::path relative = fs::weakly_canonical(exe, ec).lexically_relative(tree);
    if (ec || relative.empty() || *relative.begin() == "..") return {};
    return RAILCAB_DEFAULT_PLUGIN;
#else
    (void)exe;
    return {};
#endif
}
#endif

void* findSymbol(void* handle, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void closeLibrary(void* handle) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

template <typename Fn>
void bind(void* handle, const char* name, Fn& slot, std::string& error) {
    void* p = findSymbol(handle, name);
    if (p == nullptr) {
        if (error.empty()) error = std::string("the library does not export ") + name;
        return;
    }
    slot = reinterpret_cast<Fn>(p);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
    handle_ = openLibrary(path, error_);
    if (handle_ == nullptr) return;
    PluginExports& e = exports_;
    bind(handle_, "Load", e.Load, error_);
    bind(handle_, "Dispose", e.Dispose, error_);
    bind(handle_, "GetPluginVersion", e.GetPluginVersion, error_);
    bind(handle_, "SetVehicleSpec", e.SetVehicleSpec, error_);
    bind(handle_, "Initialize", e.Initialize, error_);
    bind(handle_, "Elapse", e.Elapse, error_);
    bind(handle_, "SetPower", e.SetPower, error_);
    bind(handle_, "SetBrake", e.SetBrake, error_);
    bind(handle_, "SetReverser", e.SetReverser, error_);
    bind(handle_, "KeyDown", e.KeyDown, error_);
    bind(handle_, "KeyUp", e.KeyUp, error_);
    bind(handle_, "HornBlow", e.HornBlow, error_);
    bind(handle_, "DoorOpen", e.DoorOpen, error_);
    bind(handle_, "DoorClose", e.DoorClose, error_);
    bind(handle_, "SetSignal", e.SetSignal, error_);
    bind(handle_, "SetBeaconData", e.SetBeaconData, error_);
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) closeLibrary(handle_);
}

std::string defaultPluginPath() {
#if defined(_WIN32)
    // The railcab.dll beside the program, as it ships.
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) return {};
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    return utf8FromPath(fs::path(exe).parent_path() / L"railcab.dll");
#else
    // The librailcab.so that came with the program: beside it, or in ../lib for a bin/ and lib/
    // layout. Only a program that runs from the build tree falls back on the library built there,
    // so an unpacked package never reaches back into the build that made it.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return buildTreePlugin({});
    const fs::path dir = exe.parent_path();
    for (const fs::path& candidate : {dir / "librailcab.so", dir.parent_path() / "lib" / "librailcab.so"}) {
        if (fs::is_regular_file(candidate, ec)) return utf8FromPath(candidate);
    }
    const std::string built = buildTreePlugin(exe);
    return built.empty() ? utf8FromPath(dir / "librailcab.so") : built;
#endif
}

}  // namespace railcab::hostcall
