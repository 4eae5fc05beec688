// At the origin station: the driver switches the cab on, and the train announces where it starts
// and where it goes.
#include <gtest/gtest.h>

#include "cab/keys.h"
#include "scenario/driver.h"

namespace railcab::scenario {
namespace {

/// Runs `n` frames and checks that the PA lamp blinks with the lamp phase on every one.
void expectPaBlinking(Driver& d, int n) {
    for (int i = 1; i <= n; ++i) {
        d.frame();
        ASSERT_EQ(d.panel(PANEL_LAMP_PA), blinkLit(d.time()) ? 1 : 0) << "frame " << i << " of " << n;
    }
}

void expectPaDark(Driver& d, int n) {
    for (int i = 1; i <= n; ++i) {
        d.frame();
        ASSERT_EQ(d.panel(PANEL_LAMP_PA), 0) << "frame " << i << " of " << n;
    }
}

TEST(OriginStory, CabOnAnnouncesTheOriginThenTheDestinationFourSecondsLater) {
    Driver d;
    ASSERT_TRUE(d.ok()) << d.error();
    d.note("At the origin: the cab is switched on, the origin and then the destination are announced.");
    d.start(1);

    // cab off -> the train is held and the master lamp is lit
    d.frames(5);
    EXPECT_EQ(d.panel(PANEL_MASTER), 1);
    EXPECT_EQ(d.handles().brake, 3);
    EXPECT_EQ(d.panel(PANEL_DESTINATIONBLIND), 0);

    // master switch in, selector up -> cab on: destination set, doors energised
    d.cabOn();
    d.frame();
    EXPECT_EQ(d.panel(PANEL_MASTER), 0);
    EXPECT_EQ(d.panel(PANEL_DESTINATIONBLIND), 1);
    EXPECT_EQ(d.panel(PANEL_DIRECTION), 1);
    EXPECT_EQ(d.sound(SOUND_ENERGISEDOORS), SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(d.sound(SOUND_KEYIN), SOUND_CMD_PLAY_ONCE);

    // 1900 ms station delay -> the origin announcement starts on the 20th frame after the key
    EXPECT_EQ(d.framesUntil([&] { return d.sound(SOUND_ORIGIN1) == SOUND_CMD_PLAY_ONCE; }, 100), 19);
    EXPECT_EQ(d.panel(PANEL_LAMP_PA), 0);  // the lamp shows the PA as the frame found it

    // origin announcement, 2305 ms -> the PA lamp blinks on the 25 frames that count it out
    expectPaBlinking(d, 25);
    EXPECT_NE(d.sound(SOUND_DEST1), SOUND_CMD_PLAY_ONCE);

    // 4000 ms after it ended -> the destination announcement, standing: the standing recording
    expectPaDark(d, 39);
    d.frame();
    EXPECT_EQ(d.sound(SOUND_DEST1), SOUND_CMD_PLAY_ONCE);
    EXPECT_NE(d.sound(SOUND_DEST1_2), SOUND_CMD_PLAY_ONCE);

    // destination announcement, 2739 ms -> blinks for 29 frames, then all is quiet
    expectPaBlinking(d, 29);
    expectPaDark(d, 50);
    EXPECT_EQ(d.panel(PANEL_DESTINATIONBLIND), 1);

    // the train still stands on its stowed controller
    EXPECT_EQ(d.handles().brake, 3);
    EXPECT_EQ(d.handles().power, 0);

    d.checkSequenceFile("cab_origin_announcements");
}

}  // namespace
}  // namespace railcab::scenario
