// Leaving the origin under the ATO: the two start buttons, and the destination announced five
// seconds after the start while there is still time on the departure countdown.
#include <gtest/gtest.h>

#include "cab/keys.h"
#include "scenario/driver.h"
#include "trackside/beacon.h"

namespace railcab::scenario {
namespace {

TEST(AtoDepartureStory, SecondStartButtonAnnouncesTheDestinationFiveSecondsLater) {
    Driver d;
    ASSERT_TRUE(d.ok()) << d.error();
    d.note("Leaving the origin under the ATO; key 13 announces the destination 5000 ms later.");
    d.start(1);

    // cab on at the origin, ATC in charge on a line cleared for 65 km/h
    d.cabOnUnderAtc(656565);
    d.reverser(1);
    d.frame();
    EXPECT_EQ(d.sound(SOUND_ON), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.sound(SOUND_CM_CHIME), SOUND_CMD_PLAY_ONCE);  // the line ahead is clear
    EXPECT_EQ(d.panel(PANEL_LAMP_ATC_SPEED), 65);

    // origin and destination announcements run their course -> the destination machine is done
    d.frames(120);
    EXPECT_EQ(d.panel(PANEL_LAMP_PA), 0);

    // doors closed -> destination re-armed; selector up -> ATO engaged, holding the train
    d.doorClose();
    d.press(KEY_MODE_UP);
    d.frame();
    EXPECT_EQ(d.sound(SOUND_SELECTOR), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.handles().brake, 3);
    EXPECT_EQ(d.speed(), 0.0f);

    // both start buttons held -> the ATO powers away; its start timer runs out on the 26th frame
    d.keyDown(KEY_ATO_START_1);
    d.keyDown(KEY_ATO_START_2);
    const long pressed = d.frameCount();
    EXPECT_EQ(d.framesUntil([&] { return d.sound(SOUND_CLICK3) == SOUND_CMD_PLAY_ONCE; }, 60), 26);
    d.keyUp(KEY_ATO_START_1);
    d.keyUp(KEY_ATO_START_2);
    EXPECT_GT(d.speed(), 0.0f);
    EXPECT_GT(d.handles().power, 0);
    EXPECT_EQ(d.handles().brake, 0);

    // 5000 ms after key 13 -> the destination, with the train moving: the running recording
    const int more = d.framesUntil(
        [&] {
            return d.sound(SOUND_DEST1_2) == SOUND_CMD_PLAY_ONCE ||
                   d.sound(SOUND_DEST1) == SOUND_CMD_PLAY_ONCE;
        },
        100);
    EXPECT_EQ(d.frameCount() - pressed, 51) << "after " << more << " more frames";
    EXPECT_EQ(d.sound(SOUND_DEST1_2), SOUND_CMD_PLAY_ONCE);
    EXPECT_GT(d.frameSpeed(), 1.0f);

    // the announcement blinks the PA lamp while the ATO drives on by itself
    bool blinked = false;
    for (int i = 0; i < 20; ++i) {
        d.frame();
        blinked = blinked || d.panel(PANEL_LAMP_PA) == 1;
    }
    EXPECT_TRUE(blinked);
    EXPECT_GT(d.handles().power, 0);

    d.checkSequenceFile("cab_ato_departure");
}

}  // namespace
}  // namespace railcab::scenario
