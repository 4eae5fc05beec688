// The plug-in's whole boundary with the host: sixteen exported functions over the four records.
//
// On 32-bit Windows every export is __stdcall (callee removes the arguments) and is exported
// under its plain and its decorated name (Elapse and Elapse@48); Elapse returns its Handles
// through a hidden result pointer, which it removes as well (52 bytes). Elsewhere the exports
// use the platform's one C calling convention and plain names only.
//
// The host calls every export on one thread, never two at once. Tags say when:
//   [between frames]  may come any number of times between two Elapse calls
//   [per frame]       once per simulation frame
#pragma once

#include <cstdint>

#include "core/records.h"

#if defined(_WIN32) && !defined(_WIN64)
#define RAILCAB_CALL __stdcall
#else
#define RAILCAB_CALL
#endif

#if defined(_WIN32)
#define RAILCAB_EXPORT __declspec(dllexport)
#else
#define RAILCAB_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

/// [at load] Does nothing: all state already holds its load-time values.
RAILCAB_EXPORT void RAILCAB_CALL Load() noexcept;
/// [at unload] Does nothing.
RAILCAB_EXPORT void RAILCAB_CALL Dispose() noexcept;
/// [any time] The interface version, 0x00020000.
RAILCAB_EXPORT int32_t RAILCAB_CALL GetPluginVersion() noexcept;
/// [before the run] The vehicle's notch counts and car count.
RAILCAB_EXPORT void RAILCAB_CALL SetVehicleSpec(railcab::VehicleSpec spec) noexcept;
/// [before the first frame, and at every restart of the run]
RAILCAB_EXPORT void RAILCAB_CALL Initialize(int32_t mode) noexcept;
/// [per frame] Runs the frame. `panel` and `sound` point at 256 int32 slots each, valid for the
/// call only; a null array is tolerated (the frame runs, only the arrays given are written).
RAILCAB_EXPORT railcab::Handles RAILCAB_CALL Elapse(railcab::VehicleState state, int32_t* panel,
                                                    int32_t* sound) noexcept;
/// [between frames] The driver's power handle.
RAILCAB_EXPORT void RAILCAB_CALL SetPower(int32_t notch) noexcept;
/// [between frames] The driver's brake handle.
RAILCAB_EXPORT void RAILCAB_CALL SetBrake(int32_t notch) noexcept;
/// [between frames] The driver's reverser.
RAILCAB_EXPORT void RAILCAB_CALL SetReverser(int32_t position) noexcept;
/// [between frames] A key pressed.
RAILCAB_EXPORT void RAILCAB_CALL KeyDown(int32_t key) noexcept;
/// [between frames] A key released.
RAILCAB_EXPORT void RAILCAB_CALL KeyUp(int32_t key) noexcept;
/// [between frames] The horn; the type is not read.
RAILCAB_EXPORT void RAILCAB_CALL HornBlow(int32_t hornType) noexcept;
/// [between frames] The doors have opened.
RAILCAB_EXPORT void RAILCAB_CALL DoorOpen() noexcept;
/// [between frames] The doors have closed.
RAILCAB_EXPORT void RAILCAB_CALL DoorClose() noexcept;
/// [between frames] The signal aspect ahead changed.
RAILCAB_EXPORT void RAILCAB_CALL SetSignal(int32_t aspect) noexcept;
/// [between frames] The train passed a beacon.
RAILCAB_EXPORT void RAILCAB_CALL SetBeaconData(railcab::BeaconData beacon) noexcept;

}  // extern "C"
