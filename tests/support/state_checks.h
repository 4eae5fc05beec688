// What must hold of the plug-in's state and sound commands after any frame, whatever came before:
// shared by the extreme-value tests and the host-call fuzzer.
#pragma once

#include <array>
#include <cstdint>

#include "host/records.h"
#include "host/state.h"

namespace railcab::test {

/// Every float of the state, none of which may ever be NaN.
inline std::array<float, 21> floatState(const PluginState& s) {
    return {s.atcRoutePreviousSpeed,
            s.atcRouteNextSpeed,
            s.atcRouteAdvanceSpeed,
            s.atcSignalPreviousSpeed,
            s.atcSignalNextSpeed,
            s.atcSignalAdvanceSpeed,
            s.atcSignalAdvanceTwoSpeed,
            s.atcPreviousSpeed,
            s.atcNextSpeed,
            s.atcAdvanceSpeed,
            s.atcCurrentSpeed,
            s.atcTotalSectionLength,
            s.atcRemainingSectionLength,
            s.tascDistance,
            s.tascSpeed,
            s.Announcetype,
            s.Destination_AnnounceEnabled,
            s.AnnounceDestination,
            s.PlayDestination,
            s.AtOriginStation,
            s.AnnounceOrigin};
}

/// One of the four commands a host's sound slot may hold.
inline bool isSoundCommand(int32_t v) {
    return v == SOUND_CMD_PLAY_ONCE || v == SOUND_CMD_CONTINUOUS || v == SOUND_CMD_STOP ||
           v == SOUND_CMD_UNCHANGED;
}

}  // namespace railcab::test
