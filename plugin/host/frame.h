// The frame cycle: what one Elapse call does, stage by stage, in one fixed order.
#pragma once

#include <cstdint>

#include "records.h"
#include "state.h"

namespace railcab {

/// What every stage of one frame sees: the host's report, the frame interval and the outputs
/// being built. Built once at the start of the frame.
struct Frame {
    float speed;      ///< train speed, km/h
    int32_t time;     ///< simulation time, ms
    int32_t dt;       ///< time since the previous frame, ms
    Handles handles;  ///< the positions being returned; stages overwrite brake and power
    int32_t* panel;   ///< 256 panel slots, cleared at the start of the frame
    int32_t* sound;   ///< 256 sound slots, aged at the start of the frame
};

/// Whether a flashing lamp is lit at simulation time `time`: 600 ms on, 600 ms off.
inline bool blinkLit(int32_t time) { return time % 1200 < 600; }

/// Lights a lamp whose slot only one line of the frame writes. The array pass has already
/// cleared the panel, so a dark lamp needs no store: a cab that stays as it is costs a predicted
/// branch per lamp instead of a compare, a set and a store.
inline void lightIf(int32_t* panel, int slot, bool on) {
    if (on) panel[slot] = 1;
}

/// One frame. `panel` and `sound` must each point at 256 slots; `sound` holds what the host
/// kept from the previous frame. Runs the widest of the versions below that this CPU runs at full
/// speed.
Handles runFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);

/// Clears the panel and ages the sound commands: a continuous sound (0) is silenced unless a
/// stage writes it again this frame, and everything else is left as it is playing (2). Runs the
/// widest of the versions below that this CPU runs at full speed.
void resetPanelAndAgeSound(int32_t* panel, int32_t* sound);

#if defined(__x86_64__) || defined(__i386__)
/// The frame and its array pass as compiled for every CPU the plug-in runs on (SSE2), for CPUs
/// with AVX2, where only `cpuHasAvx2()`, and for CPUs with AVX-512, where only `cpuHasAvx512()`.
/// Every output is the same bit for bit.
Handles runFrameSse2(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);
Handles runFrameAvx2(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);
Handles runFrameAvx512(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);
void resetPanelAndAgeSoundSse2(int32_t* panel, int32_t* sound);
void resetPanelAndAgeSoundAvx2(int32_t* panel, int32_t* sound);
void resetPanelAndAgeSoundAvx512(int32_t* panel, int32_t* sound);
/// Whether this CPU, and the operating system, can run AVX2 code.
bool cpuHasAvx2();
/// Whether this CPU, and the operating system, can run AVX-512 (foundation) code.
bool cpuHasAvx512();
/// Whether this CPU keeps its clock while it runs 512-bit instructions: AMD's do. Several Intel
/// CPUs lower their clock for a while after them, which would slow the host's own work more than
/// the frame gains; there the frame runs its AVX2 version.
bool cpuRunsAvx512AtFullClock();
#endif

/// Counts the stopping-point and section distances down by the distance run this frame.
void integrateDistance(PluginState& s, const Frame& f);

/// Turns the cue flags into one-shot sound starts and clears them.
void flushSoundCues(PluginState& s, Frame& f);

}  // namespace railcab
