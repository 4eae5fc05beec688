// TASC: braking the train along a pattern to a stand at a marked stopping point.
#pragma once

#include "core/frame.h"

namespace railcab {

/// The pattern speed for the distance now left to the stopping point, km/h:
/// tascPatternFinish(s, tascPatternStart(s)).
float GetTascSpeed(const PluginState& s);

/// The pattern in its two halves. Beyond the straight run-in the pattern is one of constant
/// deceleration, a square root after a division: the first half works out the square, the
/// second takes the root, or gives the run-in's speed where the train is nearer.
struct TascPatternStart {
    double square;  ///< beyond the run-in, the square the pattern's root is taken of
    bool far;       ///< beyond the run-in: the pattern comes from `square`
};
TascPatternStart tascPatternStart(const PluginState& s);
float tascPatternFinish(const PluginState& s, TascPatternStart start);

/// The TASC stage. `pattern` is tascPatternStart of the state as the frame found it: the frame
/// starts it before its array pass, and the stage finishes it where it follows the pattern.
void runTascStage(PluginState& s, Frame& f, TascPatternStart pattern);

}  // namespace railcab
