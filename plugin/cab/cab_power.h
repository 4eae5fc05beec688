// Cab activation, and the cab's services: CCTV, air conditioning, cab light, direction, traction.
#pragma once

#include "core/frame.h"

namespace railcab {

/// Holds the train while the cab is off and asks for the cab light.
void runCabActivationStage(PluginState& s, Frame& f);

void runCabServicesStage(PluginState& s, Frame& f);

}  // namespace railcab
