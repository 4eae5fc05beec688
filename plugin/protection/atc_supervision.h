// ATC supervision: the protection stage while ATC is in charge.
#pragma once

#include "core/frame.h"
#include "protection/atc_profile.h"

namespace railcab {

/// Holds the emergency brake without a start speed, holds a service brake when rolling back
/// against a curve of 0, brakes in proportion to overspeed over the braking curve, and drives
/// the ATC lamps and speed display. `curve` is atcBrakingCurveSquare of the state as the frame
/// found it: the frame starts it before its array pass, and the stage takes its root
/// (atcBrakingCurveFrom) where the section gives a start speed.
void runAtcStage(PluginState& s, Frame& f, CurveSquare curve);

}  // namespace railcab
