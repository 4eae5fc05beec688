// Which protection system is in charge: Initialize, and the rules while no system is in charge.
#pragma once

#include <cstdint>

#include "core/frame.h"

namespace railcab {

/// The host starts (or restarts) the run. Mode 1 starts with every function off; any other
/// mode switches ATS-SN, ATS-P and ATC on with ATS-SN in charge. Only the first call chooses.
void initialize(PluginState& s, int32_t mode);

/// Protection stage with no system in charge: the power alarm above notch 1.
void runNoSystemCheck(PluginState& s, Frame& f);

/// Power cut above 14 km/h with no system at all, and the hold while the reverser is backward
/// under a protection system.
void runSpeedCutAndReverserHold(PluginState& s, Frame& f);

}  // namespace railcab
