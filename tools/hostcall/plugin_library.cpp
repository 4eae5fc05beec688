// Loads a railcab-compatible plug-in library and calls its sixteen exports the way the host does.
#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#endif

namespace railcab::hostcall {

namespace {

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
void* openPrivateCopy(const std::string& path, std::string& error) {
    std::ifstream src(path, std::ios::binary);
    if (!src) {
        error = "cannot load " + path + ": cannot read it";
        return nullptr;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string copy = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/railcab-plugin-XXXXXX";
    const int fd = mkstemp(copy.data());
    if (fd < 0) {
        error = "cannot load " + path + ": cannot make a private copy";
        return nullptr;
    }
    close(fd);
    {
        std::ofstream dst(copy, std::ios::binary | std::ios::trunc);
        dst << src.rdbuf();
        dst.close();
        if (!dst) {
            unlink(copy.c_str());
            error = "cannot load " + path + ": cannot make a private copy of it in " +
                    copy.substr(0, copy.rfind('/')) + " (is the disk full?)";
            return nullptr;
        }
    }
    void* h = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + inTermsOf(why != nullptr ? why : "unknown error", copy, path);
    }
    unlink(copy.c_str());  // the mapping stays; nothing is left behind
    return h;
}
#endif

void* openLibrary(const std::string& path, std::string& error) {
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(path.c_str());
    if (h == nullptr) error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(h);
#else
    return openPrivateCopy(path, error);
#endif
}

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
#if defined(RAILCAB_DEFAULT_PLUGIN)
    return RAILCAB_DEFAULT_PLUGIN;
#else
    return {};
#endif
}

}  // namespace railcab::hostcall
