// The frame cycle: what one Elapse call does, stage by stage, in one fixed order.
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "core/records.h"
#include "core/state.h"

namespace railcab {

/// One frame. `panel` and `sound` must each point at 256 slots; `sound` holds what the host
/// kept from the previous frame. Runs the version of the frame this CPU has chosen on the first
/// call (host/frame_version.h).
Handles runFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);

#if defined(__x86_64__) || defined(__i386__)
/// The frame as compiled for every CPU the plug-in runs on (SSE2), and for CPUs with AVX2, where
/// only `frameVersionHere()` says so. Every output is the same bit for bit.
Handles runFrameSse2(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);
Handles runFrameAvx2(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);
#endif

/// Counts the stopping-point and section distances down by the distance run this frame.
void integrateDistance(PluginState& s, const Frame& f);

/// Turns the cue flags into one-shot sound starts and clears them.
void flushSoundCues(PluginState& s, Frame& f);

}  // namespace railcab
