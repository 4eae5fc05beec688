// The train's motion between frames: exact for constant acceleration, stands stay stands.
#include <gtest/gtest.h>

#include "sim/physics.h"

namespace railcab::sim {
namespace {

// 3.6 km/h/s is 1 m/s², which keeps the expected distances round.
TrainSpec oneMetrePerSecondSquared() {
    TrainSpec t;
    t.spec = {8, 5, 2, 4, 8};
    t.powerAcceleration = {3.6, 3.6, 3.6, 3.6, 3.6};
    t.accelerationFallSpeed = 400.0;
    t.brakeDeceleration = {0.36, 0.72, 1.08, 1.44, 1.8, 2.16, 2.52, 2.88};
    t.emergencyDeceleration = 3.6;
    return t;
}

Motion run(const TrainSpec& t, const Handles& h, Motion m, double dt, int frames) {
    for (int i = 0; i < frames; ++i)
        m = step(t, h, m, dt);
    return m;
}

TEST(SimPhysics, ConstantPowerIntegratesExactly) {
    // 10 s at 1 m/s² from a stand: 36 km/h after 50 m, whatever the frame time.
    for (const double dt : {0.016, 0.02, 0.1}) {
        const int frames = static_cast<int>(10.0 / dt + 0.5);
        const Motion m = run(oneMetrePerSecondSquared(), {0, 3, 1, 0}, {0.0, 0.0}, dt, frames);
        EXPECT_NEAR(m.speed, 36.0, 1e-9) << "dt " << dt;
        EXPECT_NEAR(m.position, 50.0, 1e-9) << "dt " << dt;
    }
}

TEST(SimPhysics, EmergencyBrakeStopsAtTheStoppingDistanceAndStays) {
    // From 36 km/h at 1 m/s²: a stand after 10 s and 50 m, exactly 0 km/h, and no creeping back.
    const Motion m = run(oneMetrePerSecondSquared(), {9, 0, 1, 0}, {0.0, 36.0}, 0.03, 400);
    EXPECT_EQ(m.speed, 0.0);
    EXPECT_NEAR(m.position, 50.0, 1e-9);
}

TEST(SimPhysics, ReverserSetsTheDirectionAndNeutralGivesNoPull) {
    const TrainSpec t = oneMetrePerSecondSquared();
    EXPECT_LT(run(t, {0, 5, -1, 0}, {0.0, 0.0}, 0.02, 50).position, 0.0);
    EXPECT_EQ(run(t, {0, 5, 0, 0}, {0.0, 0.0}, 0.02, 50).position, 0.0);
    // A brake notch cancels the pull, as the closing rule of the frame does on the train.
    EXPECT_EQ(tractionAcceleration(t, {1, 5, 1, 0}, 0.0), 0.0);
}

TEST(SimPhysics, PullFallsAboveTheFallSpeed) {
    TrainSpec t = oneMetrePerSecondSquared();
    t.accelerationFallSpeed = 40.0;
    t.accelerationFallExponent = 1.0;
    EXPECT_DOUBLE_EQ(tractionAcceleration(t, {0, 5, 1, 0}, 30.0), 3.6);
    EXPECT_DOUBLE_EQ(tractionAcceleration(t, {0, 5, 1, 0}, 80.0), 1.8);
}

TEST(SimPhysics, ResistanceAtRestHoldsAWeakPull) {
    TrainSpec t = oneMetrePerSecondSquared();
    t.powerAcceleration = {0.02, 0.02, 0.02, 0.02, 0.02};
    t.resistanceA = 0.03;
    EXPECT_EQ(run(t, {0, 1, 1, 0}, {0.0, 0.0}, 0.02, 100).position, 0.0);
}

}  // namespace
}  // namespace railcab::sim
