// TASC: braking the train along a pattern to a stand at a marked stopping point.
#pragma once

#include "host/frame.h"

namespace railcab {

/// The pattern speed for the distance now left to the stopping point, km/h.
float GetTascSpeed(const PluginState& s);

/// Beyond 20 m the pattern is one of constant deceleration: GetTascSpeed is
/// tascPatternFromSquare(tascPatternSquare(distance)) there. A frame starts the square, with its
/// division, long before it needs the pattern, so that the division and the root are not one
/// long wait.
double tascPatternSquare(double distance);
float tascPatternFromSquare(double square);

void runTascStage(PluginState& s, Frame& f);

/// The pattern speed this frame's TASC stage follows (GetTascSpeed), where the stage needs one: a
/// frame works it out before its array pass, so that the square root is done by the time the
/// stage runs. 0 while TASC follows no pattern.
float tascPatternAhead(const PluginState& s);

/// The TASC stage with the pattern speed `tascPatternAhead` gave at the start of the frame.
void runTascStage(PluginState& s, Frame& f, float pattern);

}  // namespace railcab
