// ATC supervision: the protection stage while ATC is in charge.
#pragma once

#include "host/frame.h"

namespace railcab {

/// Holds the emergency brake without a start speed, holds a service brake when rolling back
/// against a curve of 0, brakes in proportion to overspeed over the braking curve, and drives
/// the ATC lamps and speed display.
void runAtcStage(PluginState& s, Frame& f);

/// The braking curve this frame's ATC stage holds the train to (atcBrakingCurve), where the stage
/// needs one: a frame works it out before its array pass, so that the square root is done by the
/// time the stage runs. 0 where the section gives no start speed.
float atcCurveAhead(const PluginState& s);

/// The ATC stage with the curve `atcCurveAhead` gave at the start of the frame.
void runAtcStage(PluginState& s, Frame& f, float curve);

}  // namespace railcab
