// Loads a railcab-compatible plug-in library and calls its sixteen exports the way the host does.
#pragma once

#include <cstdint>
#include <string>

#include "host/api.h"

namespace railcab::hostcall {

/// The sixteen exports of a loaded plug-in, as function pointers of the host's convention.
struct PluginExports {
    void(RAILCAB_CALL* Load)();
    void(RAILCAB_CALL* Dispose)();
    int32_t(RAILCAB_CALL* GetPluginVersion)();
    void(RAILCAB_CALL* SetVehicleSpec)(VehicleSpec);
    void(RAILCAB_CALL* Initialize)(int32_t);
    Handles(RAILCAB_CALL* Elapse)(VehicleState, int32_t*, int32_t*);
    void(RAILCAB_CALL* SetPower)(int32_t);
    void(RAILCAB_CALL* SetBrake)(int32_t);
    void(RAILCAB_CALL* SetReverser)(int32_t);
    void(RAILCAB_CALL* KeyDown)(int32_t);
    void(RAILCAB_CALL* KeyUp)(int32_t);
    void(RAILCAB_CALL* HornBlow)(int32_t);
    void(RAILCAB_CALL* DoorOpen)();
    void(RAILCAB_CALL* DoorClose)();
    void(RAILCAB_CALL* SetSignal)(int32_t);
    void(RAILCAB_CALL* SetBeaconData)(BeaconData);
};

/// One loaded copy of a plug-in library. On Linux each PluginLibrary is a fresh instance with
/// its own state (each loads a private copy of the library file), so tests and tools can run
/// several trains side by side. Not copyable; unloads on destruction.
class PluginLibrary {
public:
    /// Loads `path` (UTF-8). On failure `ok()` is false and `error()` says why (missing file, a
    /// library of another platform, missing export); no export is then callable.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool ok() const { return handle_ != nullptr && error_.empty(); }
    const std::string& error() const { return error_; }
    const PluginExports& exports() const { return exports_; }

private:
    void* handle_ = nullptr;
    std::string error_;
    PluginExports exports_{};
};

/// On Windows the railcab.dll beside the running program. On Linux the librailcab.so beside it
/// or in ../lib; failing both, for a program that runs from the build tree, the library built
/// there, and otherwise the (missing) one beside it, so the error names where it belongs. UTF-8.
std::string defaultPluginPath();

}  // namespace railcab::hostcall
