// Gaps in the power rail: a slow train loses traction in a gap, a fast one carries it until it
// slows, and either gets it back only where the rail is live again.
#include <gtest/gtest.h>

#include "cab/keys.h"
#include "scenario/driver.h"
#include "trackside/beacon.h"

namespace railcab::scenario {
namespace {

TEST(PowerRailGapStory, TractionLostBelow30KmHUntilTheRailIsLive) {
    Driver d;
    ASSERT_TRUE(d.ok()) << d.error();
    d.note("Two gaps in the power rail, one at 20 km/h and one at 40 km/h.");
    d.start(1);

    // cab on, ATC in charge on a 65 km/h line, controller out
    d.cabOnUnderAtc(656565);
    d.controllerOut();
    d.reverser(1);
    d.brake(0);
    d.power(3);
    ASSERT_GT(d.framesUntil([&] { return d.speed() >= 20.0f; }, 300), 0);
    EXPECT_EQ(d.handles().power, 3);

    // a gap at 20 km/h -> power gone at once, the train coasts
    d.beacon(BEACON_POWER_RAIL, 0);
    const float coasting = d.speed();
    for (int i = 1; i <= 30; ++i) {
        d.frame();
        ASSERT_EQ(d.handles().power, 0) << "frame " << i;
    }
    EXPECT_EQ(d.speed(), coasting);

    // the rail is live again -> power back
    d.beacon(BEACON_POWER_RAIL, 1);
    d.frame();
    EXPECT_EQ(d.handles().power, 3);

    // a gap at 40 km/h -> the train keeps traction while it runs 30 km/h or more
    ASSERT_GT(d.framesUntil([&] { return d.speed() >= 40.0f; }, 300), 0);
    d.beacon(BEACON_POWER_RAIL, 0);
    for (int i = 1; i <= 20; ++i) {
        d.frame();
        ASSERT_EQ(d.handles().power, 3) << "frame " << i;
    }

    // the driver brakes below 30 km/h in the gap -> traction lost, and powering gets nothing
    d.power(0);
    d.brake(3);
    ASSERT_GT(d.framesUntil([&] { return d.frameSpeed() < 30.0f; }, 100), 0);
    d.brake(0);
    d.power(5);
    for (int i = 1; i <= 30; ++i) {
        d.frame();
        ASSERT_EQ(d.handles().power, 0) << "frame " << i;
    }

    // live rail -> traction back at any speed
    d.beacon(BEACON_POWER_RAIL, 1);
    d.frame();
    EXPECT_EQ(d.handles().power, 5);

    d.checkSequenceFile("cab_power_rail_gap");
}

}  // namespace
}  // namespace railcab::scenario
