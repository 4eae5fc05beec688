// The protection lamps and displays, drawn from the states and handles as the frame left them.
#pragma once

#include "core/frame.h"

namespace railcab {

void runProtectionIndicationsStage(PluginState& s, Frame& f);

}  // namespace railcab
