// A station stop driven by hand under ATC: the driver brakes to a stand, the doors open, the
// departure countdown steps down its lamps, the doors close and the driver sets off again.
#include <gtest/gtest.h>

#include "cab/keys.h"
#include "scenario/driver.h"
#include "trackside/beacon.h"

namespace railcab::scenario {
namespace {

TEST(ManualStationStopStory, DoorsAndCountdownAtAStopDrivenByHand) {
    Driver d;
    ASSERT_TRUE(d.ok()) << d.error();
    d.note("A station stop driven by hand under ATC, with the doors and the departure countdown.");
    d.start(1);

    // cab on, ATC in charge on a 65 km/h line, controller out, away from the origin
    d.cabOnUnderAtc(656565);
    d.controllerOut();
    d.reverser(1);
    d.brake(0);
    d.power(4);
    d.beacon(BEACON_ORIGIN_COUNTDOWN, 0);
    ASSERT_GT(d.framesUntil([&] { return d.speed() >= 40.0f; }, 300), 0);

    // the countdown's arming beacon, then the driver brakes to a stand at the platform
    d.power(0);
    d.beacon(BEACON_ORIGIN_COUNTDOWN, 1);
    d.brake(3);
    ASSERT_GT(d.framesUntil([&] { return d.speed() == 0.0f; }, 300), 0);
    d.frames(5);
    for (int slot : {PANEL_COUNTDOWN_20, PANEL_COUNTDOWN_17, PANEL_DMI_DOORS})
        EXPECT_EQ(d.panel(slot), 0);

    // doors open -> click, controller stowed with a drop, train held; the countdown runs
    d.doorOpen();
    d.frame();
    EXPECT_EQ(d.sound(SOUND_CLICK3), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.sound(SOUND_DROP), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.handles().brake, 3);

    // the lamps step down with the count left after each frame (19900 ms after the first)
    struct Step {
        int frame;  // after the doors opened
        int lamp;   // the one lit numbered lamp, 0 none
    };
    constexpr Step kSteps[] = {
        {1, PANEL_COUNTDOWN_17},  {59, PANEL_COUNTDOWN_17},  {60, 0}, {61, PANEL_COUNTDOWN_14}, {90, 0},
        {91, PANEL_COUNTDOWN_11}, {121, PANEL_COUNTDOWN_08}, {150, 0}};
    constexpr int kLamps[] = {PANEL_COUNTDOWN_20, PANEL_COUNTDOWN_17, PANEL_COUNTDOWN_14, PANEL_COUNTDOWN_11,
                              PANEL_COUNTDOWN_08, PANEL_COUNTDOWN_05, PANEL_COUNTDOWN_03};
    int frame = 1;
    for (const Step& step : kSteps) {
        d.frames(step.frame - frame);
        frame = step.frame;
        for (int lamp : kLamps) {
            EXPECT_EQ(d.panel(lamp), lamp == step.lamp ? 1 : 0) << "lamp " << lamp << " frame " << frame;
        }
        EXPECT_EQ(d.panel(PANEL_DMI_DOORS), 0) << "frame " << frame;
    }

    // 5 s left -> departure sound and door lamp; the 5 and 3 lamps blink to the end
    d.frame();
    EXPECT_EQ(d.sound(SOUND_DEPART), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.panel(PANEL_DMI_DOORS), 1);
    for (int i = 152; i <= 200; ++i) {
        d.frame();
        const int lamp = i <= 169 ? PANEL_COUNTDOWN_05 : (i >= 171 && i <= 199 ? PANEL_COUNTDOWN_03 : 0);
        const int lit = lamp != 0 && blinkLit(d.time()) ? 1 : 0;
        ASSERT_EQ(d.panel(PANEL_COUNTDOWN_05), lamp == PANEL_COUNTDOWN_05 ? lit : 0) << "frame " << i;
        ASSERT_EQ(d.panel(PANEL_COUNTDOWN_03), lamp == PANEL_COUNTDOWN_03 ? lit : 0) << "frame " << i;
        ASSERT_EQ(d.sound(SOUND_DEPART), SOUND_CMD_UNCHANGED) << "frame " << i;  // once only
    }

    // doors close -> still held by the stowed controller until the driver takes it out
    d.doorClose();
    d.brake(0);
    d.power(4);
    d.frame();
    EXPECT_EQ(d.handles().brake, 3);
    EXPECT_EQ(d.handles().power, 0);
    d.power(0);
    d.controllerOut();
    d.brake(0);
    d.power(4);
    d.frames(20);
    EXPECT_EQ(d.handles().brake, 0);
    EXPECT_EQ(d.handles().power, 4);
    EXPECT_GT(d.speed(), 0.0f);
    EXPECT_EQ(d.panel(PANEL_DMI_DOORS), 1);  // lit until the next arming beacon

    d.checkSequenceFile("cab_manual_station_stop");
}

}  // namespace
}  // namespace railcab::scenario
