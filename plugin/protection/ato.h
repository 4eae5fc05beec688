// ATO: driving the train under ATC towards the profile's target speed.
#pragma once

#include "core/frame.h"

namespace railcab {

void runAtoStage(PluginState& s, Frame& f);

}  // namespace railcab
