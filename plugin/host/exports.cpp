// The export layer: trampolines from the host's calls to the plug-in's one state. The only file
// that knows about platforms and calling conventions.
#include "host/api.h"

#include "cab/doors.h"
#include "cab/keys.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "trackside/beacon.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Constant-initialised: nothing runs at load while the loader holds its lock.
constinit railcab::PluginState g_state{};
// Stand-ins for an array the host did not give, so the frame still runs and returns handles.
constinit int32_t g_scratchPanel[railcab::kSlotCount]{};
constinit int32_t g_scratchSound[railcab::kSlotCount]{};

}  // namespace

extern "C" {

void RAILCAB_CALL Load() noexcept {}

void RAILCAB_CALL Dispose() noexcept {}

int32_t RAILCAB_CALL GetPluginVersion() noexcept { return railcab::kPluginVersion; }

void RAILCAB_CALL SetVehicleSpec(railcab::VehicleSpec spec) noexcept {
    railcab::setVehicleSpec(g_state, spec);
}

void RAILCAB_CALL Initialize(int32_t mode) noexcept { railcab::initialize(g_state, mode); }

railcab::Handles RAILCAB_CALL Elapse(railcab::VehicleState state, int32_t* panel, int32_t* sound) noexcept {
    return railcab::runFrame(g_state, state, panel != nullptr ? panel : g_scratchPanel,
                             sound != nullptr ? sound : g_scratchSound);
}

void RAILCAB_CALL SetPower(int32_t notch) noexcept { railcab::setPower(g_state, notch); }

void RAILCAB_CALL SetBrake(int32_t notch) noexcept { railcab::setBrake(g_state, notch); }

void RAILCAB_CALL SetReverser(int32_t position) noexcept { railcab::setReverser(g_state, position); }

void RAILCAB_CALL KeyDown(int32_t key) noexcept { railcab::keyDown(g_state, key); }

void RAILCAB_CALL KeyUp(int32_t key) noexcept { railcab::keyUp(g_state, key); }

void RAILCAB_CALL HornBlow(int32_t hornType) noexcept { railcab::hornBlow(g_state, hornType); }

void RAILCAB_CALL DoorOpen() noexcept { railcab::doorOpen(g_state); }

void RAILCAB_CALL DoorClose() noexcept { railcab::doorClose(g_state); }

void RAILCAB_CALL SetSignal(int32_t aspect) noexcept { railcab::setSignal(g_state, aspect); }

void RAILCAB_CALL SetBeaconData(railcab::BeaconData beacon) noexcept {
    railcab::setBeaconData(g_state, beacon);
}

#if defined(_WIN32)
// The load and unload notification only reports success.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif

}  // extern "C"
