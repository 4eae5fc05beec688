// A run away from the origin under the ATO: TASC stops the train at the platform, the doors
// open, the countdown and the announcements run, the doors close and the ATO starts again.
#include <gtest/gtest.h>

#include <cmath>

#include "cab/keys.h"
#include "scenario/driver.h"
#include "trackside/beacon.h"

namespace railcab::scenario {
namespace {

/// Cab on at the origin, ATC in charge on a 65 km/h line, the ATO engaged and the doors open;
/// the origin and destination announcements and the departure countdown have run out.
void readyAtTheOrigin(Driver& d) {
    d.start(1);
    d.cabOnUnderAtc(656565);
    d.reverser(1);
    d.doorOpen();
    d.frames(170);
}

/// Both ATO start buttons, held until the start timer has run out.
void atoStart(Driver& d) {
    d.keyDown(KEY_ATO_START_1);
    d.keyDown(KEY_ATO_START_2);
    d.framesUntil([&] { return d.sound(SOUND_CLICK3) == SOUND_CMD_PLAY_ONCE; }, 60);
    d.keyUp(KEY_ATO_START_1);
    d.keyUp(KEY_ATO_START_2);
}

/// Runs frames until the train stands; returns how many ran (-1 if it never stopped).
int untilStanding(Driver& d) {
    return d.framesUntil([&] { return d.speed() == 0.0f; }, 3000);
}

/// Runs `n` frames and checks the PA lamp against `lit` (blinking with the lamp phase, or dark).
void expectPaLamp(Driver& d, int n, bool lit, const char* what) {
    for (int i = 1; i <= n; ++i) {
        d.frame();
        ASSERT_EQ(d.panel(PANEL_LAMP_PA), lit && blinkLit(d.time()) ? 1 : 0) << what << ", frame " << i;
    }
}

TEST(StationStopStory, TascStopDoorsCountdownAnnouncementsAndAtoStart) {
    Driver d;
    ASSERT_TRUE(d.ok()) << d.error();
    d.note("Away from the origin under the ATO: TASC stops, doors, countdown, announcements, ATO start.");

    // at the origin: announcements done, countdown run down -> the doors close
    readyAtTheOrigin(d);
    EXPECT_EQ(d.panel(PANEL_DMI_DOORS), 1);
    d.doorClose();
    d.press(KEY_MODE_UP);
    d.frame();

    // ATO start with under 5 s of countdown left -> no destination announcement on the way
    atoStart(d);
    d.beacon(BEACON_ORIGIN_COUNTDOWN, 0);  // the train has left its origin
    d.frames(400);
    EXPECT_NEAR(d.speed(), 65.0f, 1.0f);
    EXPECT_EQ(d.handles().brake, 0);

    // approaching the next station: countdown armed, station announcement armed, the route
    // beacon brings the line down to 45 km/h and the stopping point is 400 m ahead
    d.beacon(BEACON_ORIGIN_COUNTDOWN, 1);
    d.beacon(BEACON_ANNOUNCEMENT, 208000);
    d.beacon(BEACON_ATC_SECTION, 600654545);
    d.beacon(BEACON_STOPPING_POINT, 6080400);
    const double stoppingPoint = d.position() + 400.0;
    d.frame();
    EXPECT_EQ(d.panel(PANEL_LAMP_TASC_PATTERN), 1);

    // TASC brakes the train along its pattern to a stand at the stopping point
    ASSERT_GT(untilStanding(d), 0);
    EXPECT_NEAR(d.position(), stoppingPoint, 1.0);
    EXPECT_GT(d.handles().brake, 0);
    d.frames(5);

    // doors open -> held on notch 3, the countdown runs from 20 s
    d.doorOpen();
    d.frame();
    EXPECT_EQ(d.sound(SOUND_CLICK3), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.handles().brake, 3);
    EXPECT_EQ(d.panel(PANEL_COUNTDOWN_17), 1);
    EXPECT_EQ(d.panel(PANEL_COUNTDOWN_60), 0);

    // 1900 ms after the doors were found open -> the station announcement, 8000 ms
    expectPaLamp(d, 19, false, "station delay");
    expectPaLamp(d, 81, true, "station announcement");

    // 4000 ms after it ended -> the destination (the station announcement cued it)
    expectPaLamp(d, 39, false, "destination delay");
    d.frame();
    EXPECT_EQ(d.sound(SOUND_DEST1), SOUND_CMD_PLAY_ONCE);

    // countdown: 5 s left on the 151st frame after the doors opened -> departure sound, door lamp
    const int toFlash = d.framesUntil([&] { return d.sound(SOUND_DEPART) == SOUND_CMD_PLAY_ONCE; }, 100);
    EXPECT_EQ(toFlash, 10);
    EXPECT_EQ(d.panel(PANEL_DMI_DOORS), 1);
    d.frames(20);

    // doors close -> TASC lets go, the ATO starts on the buttons, no announcement on the way
    d.doorClose();
    d.frame();
    EXPECT_EQ(d.handles().brake, 3);  // the ATO holds the train until it is started
    atoStart(d);
    for (int i = 1; i <= 100; ++i) {
        d.frame();
        ASSERT_NE(d.sound(SOUND_DEST1_2), SOUND_CMD_PLAY_ONCE) << "frame " << i;
        ASSERT_EQ(d.panel(PANEL_LAMP_PA), 0) << "frame " << i;
    }
    EXPECT_GT(d.speed(), 10.0f);

    // the next station has no station announcement -> the destination 2000 ms after the doors open
    d.beacon(BEACON_ATC_SECTION, 500454545);
    d.beacon(BEACON_STOPPING_POINT, 300);
    ASSERT_GT(untilStanding(d), 0);
    d.frames(3);
    d.doorOpen();
    EXPECT_EQ(d.framesUntil([&] { return d.sound(SOUND_DEST1) == SOUND_CMD_PLAY_ONCE; }, 100), 21);

    d.checkSequenceFile("cab_station_stop");
}

}  // namespace
}  // namespace railcab::scenario
