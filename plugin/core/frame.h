// The Frame record: what every stage of one frame sees.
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

}  // namespace railcab
