// The plug-in's logic linked into a program and called through the sixteen exports a host
// calls, as a loaded library of its own: each Tag is one library with its own state, so the
// page's drive, its scripted runs and the runs of `railcab check` never share a plug-in.
#pragma once

#include "cab/doors.h"
#include "cab/keys.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "hostcall/plugin_library.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "trackside/beacon.h"

namespace railcab::hostcall {

template <typename Tag>
struct LinkedPlugin {
    /// The library's one state; reset() puts it back as the library loads.
    static inline PluginState state{};
    static inline int32_t scratchPanel[kSlotCount]{};
    static inline int32_t scratchSound[kSlotCount]{};

    static void reset() { state = PluginState{}; }

    static void RAILCAB_CALL load() {}
    static void RAILCAB_CALL dispose() {}
    static int32_t RAILCAB_CALL pluginVersion() { return kPluginVersion; }
    static void RAILCAB_CALL vehicleSpec(VehicleSpec spec) { setVehicleSpec(state, spec); }
    static void RAILCAB_CALL init(int32_t mode) { initialize(state, mode); }
    static Handles RAILCAB_CALL elapse(VehicleState v, int32_t* panel, int32_t* sound) {
        return runFrame(state, v, panel != nullptr ? panel : scratchPanel,
                        sound != nullptr ? sound : scratchSound);
    }
    static void RAILCAB_CALL power(int32_t notch) { setPower(state, notch); }
    static void RAILCAB_CALL brake(int32_t notch) { setBrake(state, notch); }
    static void RAILCAB_CALL reverser(int32_t position) { setReverser(state, position); }
    static void RAILCAB_CALL down(int32_t key) { keyDown(state, key); }
    static void RAILCAB_CALL up(int32_t key) { keyUp(state, key); }
    static void RAILCAB_CALL horn(int32_t hornType) { hornBlow(state, hornType); }
    static void RAILCAB_CALL open() { doorOpen(state); }
    static void RAILCAB_CALL close() { doorClose(state); }
    static void RAILCAB_CALL signal(int32_t aspect) { setSignal(state, aspect); }
    static void RAILCAB_CALL beacon(BeaconData b) { setBeaconData(state, b); }

    static constexpr PluginExports exports{load,  dispose, pluginVersion, vehicleSpec, init, elapse,
                                           power, brake,   reverser,      down,        up,   horn,
                                           open,  close,   signal,        beacon};
};

}  // namespace railcab::hostcall
