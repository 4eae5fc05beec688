// TASC: braking the train along a pattern to a stand at a marked stopping point.
#pragma once

#include "host/frame.h"

namespace railcab {

/// The pattern speed for the distance now left to the stopping point, km/h.
float GetTascSpeed(const PluginState& s);

void runTascStage(PluginState& s, Frame& f);

}  // namespace railcab
