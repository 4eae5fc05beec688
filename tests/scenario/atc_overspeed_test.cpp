// Driving by hand under ATC: the driver overruns the line speed and ATC brakes the train back.
#include <gtest/gtest.h>

#include "cab/keys.h"
#include "scenario/driver.h"
#include "trackside/beacon.h"

namespace railcab::scenario {
namespace {

TEST(AtcOverspeedStory, BrakesFiveKmHOverTheCurveAndReleasesOneUnder) {
    Driver d;
    ASSERT_TRUE(d.ok()) << d.error();
    d.note("Driving by hand under ATC on a 45 km/h line: the driver overruns it and ATC brakes.");
    d.start(1);

    // cab on, ATC in charge on a line cleared for 45 km/h
    d.cabOnUnderAtc(454545);
    d.frame();
    EXPECT_EQ(d.panel(PANEL_LAMP_ATC_SPEED), 45);

    // brake beyond notch 2, controller key -> the controller comes out of its stowed position
    d.controllerOut();
    d.frame();
    EXPECT_EQ(d.sound(SOUND_TWIST), SOUND_CMD_PLAY_ONCE);

    // full power on forward -> the train gathers speed, ATC stays quiet up to 50 km/h
    d.reverser(1);
    d.brake(0);
    d.power(5);
    const int toBrake = d.framesUntil([&] { return d.handles().brake != 0; }, 400);
    ASSERT_GT(toBrake, 0);
    EXPECT_GT(d.frameSpeed(), 50.0f);
    EXPECT_LT(d.frameSpeed(), 50.5f);

    // more than 5 km/h over -> overspeed alarm, service brake, power cut though the driver holds 5
    EXPECT_EQ(d.sound(SOUND_OVERSPEED), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.panel(PANEL_LAMP_ATC_SRV), 1);
    EXPECT_EQ(d.handles().brake, 7);
    EXPECT_EQ(d.handles().power, 0);

    // braked below 44 km/h -> released, the driver's power comes back
    const int toRelease = d.framesUntil([&] { return d.handles().brake == 0; }, 100);
    ASSERT_GT(toRelease, 0);
    EXPECT_LT(d.frameSpeed(), 44.0f);
    EXPECT_EQ(d.panel(PANEL_LAMP_ATC_SRV), 0);
    EXPECT_EQ(d.handles().power, 5);

    // the driver shuts off and coasts at the line speed -> no further intervention
    d.power(0);
    for (int i = 1; i <= 100; ++i) {
        d.frame();
        ASSERT_EQ(d.handles().brake, 0) << "frame " << i;
    }

    // the driver brakes to a stand
    d.brake(7);
    EXPECT_GT(d.framesUntil([&] { return d.speed() == 0.0f; }, 200), 0);

    d.checkSequenceFile("cab_atc_overspeed");
}

}  // namespace
}  // namespace railcab::scenario
