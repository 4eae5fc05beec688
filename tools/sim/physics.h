// The train's motion between two frames: traction, brakes and running resistance, integrated
// exactly for the constant acceleration they give over one frame.
#pragma once

#include "core/records.h"
#include "scenario/scenario.h"

namespace railcab::sim {

struct Motion {
    double position = 0.0;  ///< front of the train, m
    double speed = 0.0;     ///< km/h, negative backwards
};

/// The acceleration from traction alone, km/h/s, signed by the reverser (0 in neutral, with a
/// brake applied or without power).
double tractionAcceleration(const TrainSpec& train, const Handles& handles, double speed);

/// The deceleration that opposes motion, km/h/s: the brake notch's and the running resistance.
double retardation(const TrainSpec& train, const Handles& handles, double speed);

/// Moves the train for `dt` seconds under `handles`. Brakes and resistance slow the train to a
/// stand but never start it moving the other way; a train at a stand only moves when traction
/// overcomes the resistance at rest. A stand is exactly speed 0.
Motion step(const TrainSpec& train, const Handles& handles, const Motion& from, double dt);

}  // namespace railcab::sim
