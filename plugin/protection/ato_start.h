// The ATO start: two buttons held until the start timer runs out.
#pragma once

#include "core/frame.h"

namespace railcab {

void runAtoStartStage(PluginState& s, Frame& f);

}  // namespace railcab
