// The train-held lamp and the departure countdown lamps of a station stop.
#include "cab/countdown.h"

#include <gtest/gtest.h>

#include "core/numeric.h"
#include "core/state.h"
#include "host/frame.h"
#include "support/train.h"

namespace railcab {
namespace {

// The seven lamps that litNumberedLamp scans. The 60 lamp is left out because it belongs to the
// hold and not to the count, and the tests check it separately.
constexpr int kNumberedLamps[] = {PANEL_COUNTDOWN_20, PANEL_COUNTDOWN_17, PANEL_COUNTDOWN_14,
                                  PANEL_COUNTDOWN_11, PANEL_COUNTDOWN_08, PANEL_COUNTDOWN_05,
                                  PANEL_COUNTDOWN_03};

/// The countdown stage alone, at a station stop under ATC with the countdown running.
struct Stage : test::FrameBuffers {
    PluginState s;

    // A fresh state has its countdown off and counts as held, so a test that wants a running count
    // needs all three settings.
    Stage() {
        s.trainSystem = SYSTEM_ATC;
        s.atcAdvanceSpeed = 20.0f;  // the line ahead is clear: no hold
        s.CountdownLightState = CountdownLight_Normal;
    }
    // The clock stays at 0 unless a time is given, which puts the blinking lamps in their lit
    // phase. Tests of the dark phase have to pass a time.
    void run(int32_t dt = 100, int32_t time = 0) {
        Frame f = frameAt(time, 0.0f, dt, Handles{});
        runCountdownStage(s, f);
    }
    // Gives the one lit slot, so a single comparison proves both that the right lamp is on and
    // that the others are off. It relies on none of these slots being 0, which stands for no lamp.
    int litNumberedLamp() const {
        int lit = 0;
        for (int slot : kNumberedLamps) {
            // The first lit lamp stores its slot and a second turns the result into -1. A third
            // finds -1, which is not 0, and leaves it at -1.
            if (panel[static_cast<size_t>(slot)] != 0) lit = lit == 0 ? slot : -1;
        }
        return lit;  // 0 none, -1 more than one
    }
};

struct WindowCase {
    int32_t countdown;
    int32_t time;
    int wantLamp;  // 0: none
};
// The windows leave out their lower ends: 14001 lights the 17 lamp, 13999 the 14 lamp, and 14000
// itself none. The 05 and 03 lamps also blink, 600 ms lit and 600 ms dark, so 4000 is dark at time
// 1199 and lit at 1200.
constexpr WindowCase kWindowCases[] = {
    {20000, 0, PANEL_COUNTDOWN_20},
    {19999, 0, PANEL_COUNTDOWN_17},
    {14001, 0, PANEL_COUNTDOWN_17},
    {14000, 0, 0},
    {13999, 0, PANEL_COUNTDOWN_14},
    {11001, 0, PANEL_COUNTDOWN_14},
    {11000, 0, 0},
    {10999, 0, PANEL_COUNTDOWN_11},
    {8001, 0, PANEL_COUNTDOWN_11},
    {8000, 0, 0},
    {7999, 0, PANEL_COUNTDOWN_08},
    {5001, 0, PANEL_COUNTDOWN_08},
    {5000, 0, 0},
    {4999, 0, PANEL_COUNTDOWN_05},
    {4000, 1000, 0},
    {4000, 1199, 0},
    {4000, 1200, PANEL_COUNTDOWN_05},
    {4000, 1799, PANEL_COUNTDOWN_05},
    {3001, 599, PANEL_COUNTDOWN_05},
    {3001, 600, 0},
    {3000, 0, 0},
    {2999, 0, PANEL_COUNTDOWN_03},
    {1, 2400, PANEL_COUNTDOWN_03},
    {1, 3000, 0},
    {2999, -700, PANEL_COUNTDOWN_03},  // a negative time gives a remainder of 0 or below: lit
    {0, 0, 0},
    {-100, 0, 0},
};

TEST(Countdown, EachLampHasAnExactWindow) {
    for (const WindowCase& c : kWindowCases) {
        Stage st;
        // The numbered lamps depend on the count and not on this state, so the rows above five
        // seconds are just as valid under Flash.
        st.s.CountdownLightState = CountdownLight_Flash;  // no move to Flash in the way
        st.s.Countdown = c.countdown;
        st.run(0, c.time);  // dt 0: the count after this frame is the count set
        EXPECT_EQ(st.litNumberedLamp(), c.wantLamp) << "countdown " << c.countdown << " time " << c.time;
        EXPECT_EQ(st.panel[PANEL_COUNTDOWN_60], 0) << "countdown " << c.countdown;
    }
}

// The count is taken down before the lamps are chosen: 20000 becomes 19900 in the first frame and
// falls into the window of the 17 lamp. The 20 lamp would need the count to be 20000 after the
// subtraction.
TEST(Countdown, FullCountShowsTheSeventeenLampOnTheFirstFrame) {
    Stage st;
    st.s.Countdown = 20000;
    st.run(100);
    EXPECT_EQ(st.s.Countdown, 19900);
    EXPECT_EQ(st.litNumberedLamp(), PANEL_COUNTDOWN_17);
}

TEST(Countdown, HeldThenReleasedLightsTheSixtyLampAFrameBeforeTheTrainHeldLamp) {
    Stage st;
    st.s.atcAdvanceSpeed = 10.0f;  // the line ahead is not clear
    struct Step {
        float advance;
        int32_t want60, wantHeld, wantCountdown;
        int wantNumbered;
    };
    // While held, each frame reloads 15000 and counts 100 off, so the value stays at 14900 and the
    // numbered lamps stay dark. The 60 lamp uses the hold worked out in this frame, the train-held
    // lamp the one left by the frame before.
    constexpr Step kSteps[] = {
        {10.0f, 1, 0, 14900, 0},                   // held: the 60 lamp at once
        {10.0f, 1, 1, 14900, 0},                   // the train-held lamp a frame later
        {10.0f, 1, 1, 14900, 0},                   //
        {20.0f, 0, 1, 14800, PANEL_COUNTDOWN_17},  // released: the count runs
        {20.0f, 0, 0, 14700, PANEL_COUNTDOWN_17},  // the train-held lamp goes a frame later
    };
    int frame = 0;
    for (const Step& step : kSteps) {
        ++frame;
        st.s.atcAdvanceSpeed = step.advance;
        st.run(100);
        EXPECT_EQ(st.panel[PANEL_COUNTDOWN_60], step.want60) << "frame " << frame;
        EXPECT_EQ(st.panel[PANEL_TRAINHELD], step.wantHeld) << "frame " << frame;
        EXPECT_EQ(st.s.Countdown, step.wantCountdown) << "frame " << frame;
        EXPECT_EQ(st.litNumberedLamp(), step.wantNumbered) << "frame " << frame;
    }
}

TEST(Countdown, HoldsBelow15KmHAhead) {
    // The second column says whether the train is held; it is a float because it shares an array
    // with the speed. 15.0 counts as clear, and a negative speed ahead holds like a low one.
    constexpr float kCases[][2] = {{15.0f, 0.0f}, {14.9f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& c : kCases) {
        Stage st;
        st.s.Countdown = 9000;
        st.s.atcAdvanceSpeed = c[0];
        st.run(100);
        const bool held = c[1] != 0.0f;
        EXPECT_EQ(st.s.TrainHoldLit, held ? TrainHeld_ON : TrainHeld_OFF) << "advance " << c[0];
        // Held gives the reloaded 15000 less this frame's 100. Clear simply counts 9000 down to
        // 8900.
        EXPECT_EQ(st.s.Countdown, held ? 14900 : 8900) << "advance " << c[0];
    }
}

// The flash test looks at the count before this frame's subtraction. The first frame finds 5050
// and leaves 4950 without flashing; the second finds 4950, moves to Flash, cues the departure
// sound and lights the door indicator, and ends at 4850.
TEST(Countdown, MovesToFlashOnTheFirstFrameFindingFiveSecondsOrLess) {
    Stage st;
    st.s.Countdown = 5050;
    st.run(100);
    EXPECT_EQ(st.s.Countdown, 4950);
    EXPECT_EQ(st.s.CountdownLightState, CountdownLight_Normal);
    EXPECT_EQ(st.s.PlayDepart, 0);
    EXPECT_EQ(st.panel[PANEL_DMI_DOORS], 0);
    st.run(100);
    EXPECT_EQ(st.s.Countdown, 4850);
    EXPECT_EQ(st.s.CountdownLightState, CountdownLight_Flash);
    EXPECT_EQ(st.s.PlayDepart, 1);
    EXPECT_EQ(st.panel[PANEL_DMI_DOORS], 1);
    st.s.PlayDepart = 0;  // flushed by the frame
    st.run(100);
    EXPECT_EQ(st.s.PlayDepart, 0);  // once per arming
    EXPECT_EQ(st.panel[PANEL_DMI_DOORS], 1);
}

// The limit is included: 5000 flashes at once and 5001 does not, although the latter also ends its
// frame below five seconds, at 4901.
TEST(Countdown, ExactlyFiveSecondsLeftMovesToFlash) {
    Stage st;
    st.s.Countdown = 5000;
    st.run(100);
    EXPECT_EQ(st.s.CountdownLightState, CountdownLight_Flash);
    EXPECT_EQ(st.s.Countdown, 4900);
    EXPECT_EQ(st.s.PlayDepart, 1);

    Stage above;
    above.s.Countdown = 5001;
    above.run(100);
    EXPECT_EQ(above.s.CountdownLightState, CountdownLight_Normal);
}

// Outside ATC the countdown still reaches Flash and lights the door indicator, but the departure
// sound and the platform lamps stay off. The count ends at 3900 at time 1200, where under ATC the
// 05 lamp would be lit.
TEST(Countdown, UnderAtsSnFlashesTheDoorIndicatorOnly) {
    Stage st;
    st.s.trainSystem = SYSTEM_ATS_SN;
    st.s.Countdown = 4000;
    st.run(100, 1200);
    EXPECT_EQ(st.s.CountdownLightState, CountdownLight_Flash);
    EXPECT_EQ(st.panel[PANEL_DMI_DOORS], 1);
    EXPECT_EQ(st.s.PlayDepart, 0);
    EXPECT_EQ(st.litNumberedLamp(), 0);
    st.s.atcAdvanceSpeed = 10.0f;
    // Two frames are needed because the train-held lamp trails the hold by one; after a single
    // frame its 0 would prove nothing.
    st.run(100);
    st.run(100);
    EXPECT_EQ(st.panel[PANEL_COUNTDOWN_60], 0);
    EXPECT_EQ(st.panel[PANEL_TRAINHELD], 0);
}

// The order within the stage matters. The hold reloads the count to 15000 first, so the flash test
// no longer finds 4000. The other way round, a held train would get its departure sound.
TEST(Countdown, AHoldAtFourSecondsReloadsBeforeTheFlashTest) {
    Stage st;
    st.s.Countdown = 4000;
    st.s.atcAdvanceSpeed = 10.0f;
    st.run(100);
    EXPECT_EQ(st.s.CountdownLightState, CountdownLight_Normal);
    EXPECT_EQ(st.s.Countdown, 14900);
    EXPECT_EQ(st.s.PlayDepart, 0);
}

// A hold reloads the count but does not take the state back from Flash. The door indicator follows
// the state and stays lit at 14900, and the sound is tied to entering Flash, so it is not cued
// again.
TEST(Countdown, AHoldAfterFlashReloadsWithoutASecondDepartureSound) {
    Stage st;
    st.s.CountdownLightState = CountdownLight_Flash;
    st.s.Countdown = 2000;
    st.s.atcAdvanceSpeed = 10.0f;
    st.run(100);
    EXPECT_EQ(st.s.Countdown, 14900);
    EXPECT_EQ(st.panel[PANEL_COUNTDOWN_60], 1);
    EXPECT_EQ(st.panel[PANEL_DMI_DOORS], 1);
    EXPECT_EQ(st.s.PlayDepart, 0);
}

// The second frame finds exactly 5000, which would flash a normal countdown. Disabled suppresses
// the flash and the hold but not the count or the numbered lamps, so 4900 at time 0 lights the 05
// lamp.
TEST(Countdown, DisabledKeepsCountingWithoutHoldOrFlash) {
    Stage st;
    st.s.CountdownLightState = CountdownLight_Disabled;
    st.s.Countdown = 5100;
    st.s.atcAdvanceSpeed = 10.0f;  // would hold a countdown that is not disabled
    st.run(100);
    st.run(100);
    EXPECT_EQ(st.s.Countdown, 4900);
    EXPECT_EQ(st.s.CountdownLightState, CountdownLight_Disabled);
    EXPECT_EQ(st.s.PlayDepart, 0);
    EXPECT_EQ(st.panel[PANEL_COUNTDOWN_60], 0);
    EXPECT_EQ(st.panel[PANEL_TRAINHELD], 0);
    EXPECT_EQ(st.panel[PANEL_DMI_DOORS], 0);
    EXPECT_EQ(st.litNumberedLamp(), PANEL_COUNTDOWN_05);
}

TEST(Countdown, OffFreezesTheCountAndLightsNothing) {
    Stage st;
    st.s.CountdownLightState = CountdownLight_Off;
    // In a running state this value would be counted down and would light a numbered lamp on the
    // first frame.
    st.s.Countdown = 20000;
    st.run(100);
    EXPECT_EQ(st.s.Countdown, 20000);
    EXPECT_EQ(st.litNumberedLamp(), 0);

    // With the countdown off, a hold still loads 15000, but nothing is counted off it. That is why
    // the count reads 15000 here and 14900 in the tests with a running countdown.
    PluginState fresh;  // right after load: held every frame, but nothing lit
    fresh.trainSystem = SYSTEM_ATC;
    test::FrameBuffers o;
    for (int i = 0; i < 3; ++i) {
        Frame f = o.frameAt(100 * i, 0.0f, 100, Handles{});
        runCountdownStage(fresh, f);
        EXPECT_EQ(fresh.TrainHoldLit, TrainHeld_ON);
        EXPECT_EQ(fresh.Countdown, 15000);
        EXPECT_EQ(o.panel[PANEL_COUNTDOWN_60], 0);
        EXPECT_EQ(o.panel[PANEL_TRAINHELD], 0);
    }
}

// Nothing stops the count at 0, so it has to be clamped at the bottom. kInt32Min + 50 less 100
// stays at kInt32Min, and so does the next frame; a wrap would give a huge positive count and
// start a new countdown.
TEST(Countdown, KeepsFallingBelowZeroWithoutWrapping) {
    Stage st;
    st.s.CountdownLightState = CountdownLight_Flash;
    st.s.Countdown = kInt32Min + 50;
    st.run(100);
    EXPECT_EQ(st.s.Countdown, kInt32Min);
    st.run(100);
    EXPECT_EQ(st.s.Countdown, kInt32Min);
    EXPECT_EQ(st.litNumberedLamp(), 0);
}

}  // namespace
}  // namespace railcab
