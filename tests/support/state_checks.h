// What must hold of the plug-in's state and sound commands after any frame, whatever came before:
// shared by the extreme-value tests and the host-call fuzzer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/records.h"
#include "core/state.h"
#include "support/state_floats.h"  // written at build time from core/state.h

namespace railcab::test {

/// Every float of the state, none of which may ever be NaN.
inline std::array<float, std::size(kStateFloats)> floatState(const PluginState& s) {
    std::array<float, std::size(kStateFloats)> floats{};
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = s.*kStateFloats[i];
    return floats;
}

/// One of the four commands a host's sound slot may hold.
inline bool isSoundCommand(int32_t v) {
    return v == SOUND_CMD_PLAY_ONCE || v == SOUND_CMD_CONTINUOUS || v == SOUND_CMD_STOP ||
           v == SOUND_CMD_UNCHANGED;
}

}  // namespace railcab::test
