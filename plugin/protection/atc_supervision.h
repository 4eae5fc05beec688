// ATC supervision: the protection stage while ATC is in charge.
#pragma once

#include "host/frame.h"

namespace railcab {

/// Holds the emergency brake without a start speed, holds a service brake when rolling back
/// against a curve of 0, brakes in proportion to overspeed over the braking curve, and drives
/// the ATC lamps and speed display.
void runAtcStage(PluginState& s, Frame& f);

}  // namespace railcab
