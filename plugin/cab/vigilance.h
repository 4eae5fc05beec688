// The vigilance alarm at standstill, the doors-open hold and the stowed-controller hold.
#pragma once

#include "core/frame.h"

namespace railcab {

void runVigilanceStage(PluginState& s, Frame& f);
void runDoorsOpenHold(PluginState& s, Frame& f);
void runTbcStowedHold(PluginState& s, Frame& f);

}  // namespace railcab
