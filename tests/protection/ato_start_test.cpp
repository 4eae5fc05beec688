// The ATO start: the two start buttons, the start timer, completion and an abandoned start.
#include "protection/ato_start.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cab/doors.h"
#include "cab/keys.h"
#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::StageFrame;
using test::Train;

/// An engaged, idle ATO that may start: doors closed, ATO permitted, a clear line ahead.
PluginState readyToStart() {
    PluginState s;
    test::atoEngaged(s, ATO_IDLE);
    // The first button needs an advance speed strictly above 15, so 20 lets a test arm the start
    // without touching this field.
    s.atcAdvanceSpeed = 20.0f;
    return s;
}

// Works only from a state that may arm: the first press moves ATOREADY to ATOSTART_2, the second
// moves that to ATOSTART_3. Neither key is released, so a test can abandon the start later with a
// single keyUp.
void pressBothButtons(PluginState& s) {
    keyDown(s, KEY_ATO_START_1);
    keyDown(s, KEY_ATO_START_2);
}

struct ArmCase {
    const char* why;
    int32_t atoState;
    uint8_t doorsOpen;
    int32_t available;
    float advance;
    // Serves as both the state before the press and, in rows that do not arm, the state expected
    // after it.
    int32_t readyState;
    bool arms;
};

// Each refused row differs from the first row in one condition only, so a failure points at the
// check that broke. The permission must equal 1 exactly; 2 is refused like 0.
constexpr ArmCase kArmCases[] = {
    {"all conditions met", ATO_IDLE, 0, 1, 20.0f, ATOREADY, true},
    {"advance just above 15", ATO_IDLE, 0, 1, 15.01f, ATOREADY, true},
    {"advance exactly 15", ATO_IDLE, 0, 1, 15.0f, ATOREADY, false},
    {"doors open", ATO_IDLE, 1, 1, 20.0f, ATOREADY, false},
    {"ATO forbidden", ATO_IDLE, 0, 0, 20.0f, ATOREADY, false},
    {"permission value other than 1", ATO_IDLE, 0, 2, 20.0f, ATOREADY, false},
    {"ATO cruising", ATO_CRUISE, 0, 1, 20.0f, ATOREADY, false},
    {"ATO disengaged", ATO_DISABLED, 0, 1, 20.0f, ATOREADY, false},
    {"start already complete", ATO_IDLE, 0, 1, 20.0f, ATOSTART_4, false},
    {"start abandoned, not yet reset", ATO_IDLE, 0, 1, 20.0f, ATOSTART_1, false},
};

TEST(AtoStart, FirstButtonArmsOnlyAnIdleAtoOnAClearLine) {
    for (const ArmCase& c : kArmCases) {
        PluginState s = readyToStart();
        s.atoState = c.atoState;
        s.trainDoorsOpen = c.doorsOpen;
        s.atoAvailable = c.available;
        s.atcAdvanceSpeed = c.advance;
        s.ATOREADYState = c.readyState;
        keyDown(s, KEY_ATO_START_1);
        EXPECT_EQ(s.ATOREADYState, c.arms ? ATOSTART_2 : c.readyState) << c.why;
        // The click belongs to a successful arming, so a refused press has to stay silent as well
        // as leave the state alone.
        EXPECT_EQ(s.playCLICKONCE, c.arms ? 1 : 0) << c.why;
    }
}

TEST(AtoStart, ButtonsWorkOnlyInTheirOrder) {
    PluginState s = readyToStart();
    keyDown(s, KEY_ATO_START_2);
    EXPECT_EQ(s.ATOREADYState, ATOREADY) << "the second button alone does nothing";
    keyDown(s, KEY_ATO_START_1);
    // Releasing the first button matters only once ATOSTART_3 is reached; there the same keyUp
    // gives ATOSTART_1.
    keyUp(s, KEY_ATO_START_1);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_2) << "letting go before the second press does nothing";
    keyDown(s, KEY_ATO_START_2);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_3);
}

// Each frame takes 200 off in total. Frame 25 tests 5000 - 4800 - 100 = 100, which is still above
// zero, and leaves 0; frame 26 tests -100 and completes.
TEST(AtoStart, TimerRunsOutOnThe26thFrameOf100Ms) {
    PluginState s = readyToStart();
    pressBothButtons(s);
    for (int frame = 1; frame <= 25; ++frame) {
        StageFrame fr(0.0f, 100);
        runAtoStartStage(s, fr.f);
        ASSERT_EQ(s.ATOREADYState, ATOSTART_3) << "frame " << frame;
        ASSERT_EQ(s.ATOSTARTERTIMER, 5000 - 200 * frame) << "frame " << frame;
        // The ATO is told to accelerate from the first frame of the start, not when the timer runs
        // out.
        ASSERT_EQ(s.atoState, ATO_ACCELERATE) << "frame " << frame;
        ASSERT_EQ(s.PlayCLICK3, 0);
    }
    StageFrame last(0.0f, 100);
    runAtoStartStage(s, last.f);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_4);
    EXPECT_EQ(s.ATOSTARTERTIMER, 4900) << "reloaded with 5000, then one frame's interval taken off";
    EXPECT_EQ(s.PlayCLICK3, 1);
    EXPECT_EQ(s.tascEnabled, 1);
    EXPECT_EQ(s.atoState, ATO_ACCELERATE);

    // Complete: nothing more happens until the doors close.
    StageFrame after(0.0f, 100);
    runAtoStartStage(s, after.f);
    EXPECT_EQ(s.ATOSTARTERTIMER, 4900);
    keyDown(s, KEY_ATO_START_1);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_4);
    // Set back by hand because the first button arms only an idle ATO; the door closing then
    // supplies the other condition, ATOREADY.
    s.atoState = ATO_IDLE;
    doorClose(s);
    EXPECT_EQ(s.ATOREADYState, ATOREADY);
    keyDown(s, KEY_ATO_START_1);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_2);
}

struct ExactEndCase {
    int32_t dt;
    int32_t timer;  ///< what is left of the start timer when the buttons are pressed
    int frames;     ///< the frame on which the start completes
};

// The timer loses one frame interval before its test and one after; reaching exactly 0 at the
// test already ends the start.
constexpr ExactEndCase kExactEndCases[] = {
    {200, 5000, 13}, {1000, 5000, 3},
    {5000, 5000, 1}, {100, 100, 1},  // a start resumed with one frame's interval left
    {1, 2, 2},                       // 1 ms left at the test is not yet the end
};

// With 200 ms frames, twelve frames leave 5000 - 12 * 400 = 200, and the thirteenth tests exactly
// 0. With 1 ms frames and 2 left, the first tests 1 and leaves 0, and the second tests -1.
TEST(AtoStart, TimerEndsOnTheFrameItReachesZero) {
    for (const ExactEndCase& c : kExactEndCases) {
        PluginState s = readyToStart();
        // Can be set before the presses because they do not reload the timer; only a completed
        // start does.
        s.ATOSTARTERTIMER = c.timer;
        pressBothButtons(s);
        for (int frame = 1; frame < c.frames; ++frame) {
            StageFrame fr(0.0f, c.dt);
            runAtoStartStage(s, fr.f);
            ASSERT_EQ(s.ATOREADYState, ATOSTART_3) << "dt " << c.dt << ", frame " << frame;
        }
        StageFrame last(0.0f, c.dt);
        runAtoStartStage(s, last.f);
        EXPECT_EQ(s.ATOREADYState, ATOSTART_4) << "dt " << c.dt << ", timer " << c.timer;
        // The reload ignores what was left over, so the result depends on the interval alone: 4800
        // for 200 ms, 0 for 5000 ms.
        EXPECT_EQ(s.ATOSTARTERTIMER, 5000 - c.dt) << "dt " << c.dt << ", timer " << c.timer;
        EXPECT_EQ(s.PlayCLICK3, 1) << "dt " << c.dt << ", timer " << c.timer;
    }
}

TEST(AtoStart, AbandonedStartResumesFromTheTimeLeft) {
    PluginState s = readyToStart();
    pressBothButtons(s);
    for (int frame = 0; frame < 10; ++frame) {
        StageFrame fr(0.0f, 100);
        runAtoStartStage(s, fr.f);
    }
    ASSERT_EQ(s.ATOSTARTERTIMER, 3000);
    // The release only marks the start as abandoned. The next run of the stage returns the ATO to
    // idle, plays the jolt and restores ATOREADY, and without that run a new press would be
    // refused.
    keyUp(s, KEY_ATO_START_2);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_1);
    StageFrame drop(0.0f, 100);
    runAtoStartStage(s, drop.f);
    EXPECT_EQ(s.atoState, ATO_IDLE);
    EXPECT_EQ(s.ATOREADYState, ATOREADY);
    EXPECT_EQ(s.PlayJOLT, 1);
    EXPECT_EQ(s.ATOSTARTERTIMER, 3000) << "the timer is not reloaded";

    // The next start needs only what was left: 3000 at twice the frame interval.
    pressBothButtons(s);
    // Frame 15 tests 3000 - 2800 - 100 = 100 and leaves 0, so the sixteenth frame completes.
    for (int frame = 1; frame <= 15; ++frame) {
        StageFrame fr(0.0f, 100);
        runAtoStartStage(s, fr.f);
        ASSERT_EQ(s.ATOREADYState, ATOSTART_3) << "frame " << frame;
    }
    StageFrame last(0.0f, 100);
    runAtoStartStage(s, last.f);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_4);
}

TEST(AtoStart, EitherButtonLetGoAbandons) {
    for (const int32_t key : {KEY_ATO_START_1, KEY_ATO_START_2}) {
        PluginState s = readyToStart();
        pressBothButtons(s);
        keyUp(s, key);
        EXPECT_EQ(s.ATOREADYState, ATOSTART_1) << "key " << key;
    }
}

// The reset from ATOSTART_1 is skipped, not lost: the state stays as it is, and no jolt sounds for
// an ATO that was not driving.
TEST(AtoStart, AbandonedStartWaitsWhileTheAtoIsDisengaged) {
    PluginState s = readyToStart();
    s.ATOREADYState = ATOSTART_1;
    s.atoState = ATO_DISABLED;
    StageFrame fr(0.0f, 100);
    runAtoStartStage(s, fr.f);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_1);
    EXPECT_EQ(s.atoState, ATO_DISABLED);
    EXPECT_EQ(s.PlayJOLT, 0);
}

// Taking the lowest int32 from 5000 would exceed the range, so the timer stops at the maximum, and
// the second subtraction of that frame keeps it there. The following frame takes the same maximum
// off, tests exactly 0 and completes.
TEST(AtoStart, ExtremeFrameIntervalsSaturateTheTimer) {
    PluginState s = readyToStart();
    pressBothButtons(s);
    StageFrame back(0.0f, std::numeric_limits<int32_t>::min());
    runAtoStartStage(s, back.f);
    EXPECT_EQ(s.ATOSTARTERTIMER, std::numeric_limits<int32_t>::max()) << "a time jump backwards only delays";
    EXPECT_EQ(s.ATOREADYState, ATOSTART_3);
    StageFrame ahead(0.0f, std::numeric_limits<int32_t>::max());
    runAtoStartStage(s, ahead.f);
    EXPECT_EQ(s.ATOREADYState, ATOSTART_4);
}

TEST(AtoStart, AtoPowersFromTheFrameAfterTheSecondButton) {
    Train t(test::kTestVehicle);
    test::atcInCharge(t.s);
    t.s.CABState = CAB_ON;
    t.s.atoState = ATO_IDLE;
    setReverser(t.s, 1);
    // The speeds come before the presses because the first button checks the advance speed at the
    // moment it is pressed.
    UpdateAtcSignalSpeed(t.s, 99.0f, 99.0f, 99.0f, 99.0f);
    UpdateAtcRouteSpeed(t.s, 60.0f, 60.0f, 60.0f);
    pressBothButtons(t.s);

    // The ATO stage runs before the start stage: this frame still has the idle hold.
    Handles h = t.frame(0.0f);
    EXPECT_EQ(h.brake, kHoldingNotch);
    EXPECT_EQ(t.s.atoState, ATO_ACCELERATE);
    // Then the climb: the first notch once more than 399 ms have gathered.
    for (int frame = 1; frame <= 3; ++frame) {
        // The holding brake is already released here while power is still 0, so the train stands
        // with neither until the first notch on the fourth frame.
        h = t.frame(0.0f);
        EXPECT_EQ(h.brake, 0) << "frame " << frame;
        EXPECT_EQ(h.power, 0) << "frame " << frame;
    }
    h = t.frame(0.0f);
    EXPECT_EQ(h.power, 1);
    EXPECT_EQ(t.panel[PANEL_LAMP_ATO], PANEL_ATO_WHITE);
}

TEST(AtoStart, ButtonsHeldThroughTheFirstInitialize) {
    // The driver sets up ATC and the ATO and holds both start buttons before the host's first
    // Initialize, which comes with everything off.
    Train t(test::kTestVehicle);
    t.frame(0.0f);
    for (const int32_t key : {KEY_MASTER_SWITCH, KEY_MODE_UP, KEY_MODE_UP, KEY_MODE_UP})
        keyDown(t.s, key);
    setReverser(t.s, 1);
    UpdateAtcSignalSpeed(t.s, 99.0f, 99.0f, 99.0f, 99.0f);
    UpdateAtcRouteSpeed(t.s, 60.0f, 60.0f, 60.0f);
    pressBothButtons(t.s);
    t.frames(10, 0.0f);
    ASSERT_EQ(t.s.atoState, ATO_ACCELERATE);
    initialize(t.s, 1);
    EXPECT_EQ(t.s.trainSystem, SYSTEM_NONE);
    // The buttons are still held: the start stage engages the ATO again with no system in charge,
    // where the ATO may not let the train run.
    Handles h = t.frame(0.0f);
    ASSERT_EQ(t.s.atoState, ATO_ACCELERATE);
    ASSERT_EQ(t.s.CABState, CAB_ON);
    EXPECT_EQ(h.power, 0);
    // The selector goes up from Cab on to ATC, the ATO disengaged, not against the ATO's end stop.
    keyDown(t.s, KEY_MODE_UP);
    EXPECT_EQ(t.s.trainSystem, SYSTEM_ATC);
    EXPECT_EQ(t.s.atoState, ATO_DISABLED);
    keyUp(t.s, KEY_ATO_START_1);
    keyUp(t.s, KEY_ATO_START_2);
    // The start abandoned waits while the ATO is disengaged: driving by hand under ATC, no power
    // from the ATO.
    h = t.frames(5, 0.0f);
    EXPECT_EQ(t.s.trainSystem, SYSTEM_ATC);
    EXPECT_EQ(t.s.atoState, ATO_DISABLED);
    EXPECT_EQ(t.s.atoPowerNotch, 0);
    EXPECT_EQ(t.panel[PANEL_DISPLAY_ATO], PANEL_ATO_WHITE);
}

}  // namespace
}  // namespace railcab
