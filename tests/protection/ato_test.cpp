// ATO: the target speed, the one-notch-at-a-time climb, coasting, the inhibitions and the
// standstill holds.
#include "protection/ato.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "host/handle_intake.h"
#include "protection/modes.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::StageFrame;

/// The ATO engaged in `atoState` under ATC with a flat curve at `curve`; TASC off, 5 power notches,
/// cancel notch 2, service notch 8, emergency 9.
PluginState atoTrain(int32_t atoState, float curve, int32_t powerNotches = 5) {
    // The number of power notches is a parameter because the vehicle's limit can hide the notch
    // the ATO wants: tests that read the wanted notch pass 100 or 10, the others keep 5.
    PluginState s = test::trainWith(VehicleSpec{8, powerNotches, 2, 0, 8});
    test::atoEngaged(s, atoState);
    test::flatCurve(s, curve);
    return s;
}

// The leftover notch and climb time are set to non-zero values so that the zeros checked below
// prove that the stage clears them even when disengaged. The driver's power 3 has to come through
// unchanged in the same frame.
TEST(Ato, DisengagedLeavesTheDriverAlone) {
    PluginState s = atoTrain(ATO_DISABLED, 40.0f);
    s.atoPowerNotch = 3;
    s.atoPowerNotchCountdown = 200;
    StageFrame fr(0.0f, 100, Handles{0, 3, 1, 0});
    runAtoStage(s, fr.f);
    EXPECT_EQ(fr.f.handles.power, 3);
    EXPECT_EQ(fr.f.handles.brake, 0);
    EXPECT_EQ(s.atoPowerNotch, 0);
    EXPECT_EQ(s.atoPowerNotchCountdown, 0);
    EXPECT_EQ(fr.panel[PANEL_DISPLAY_ATO], PANEL_ATO_WHITE);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATO], 0);
}

// One engaged ATO that may not power, and the brake and display it must give. `startSpeed` goes
// into `atcPreviousSpeed`, where -1 stands for no start speed.
struct EmergencyCase {
    int32_t system;
    int32_t available;
    float startSpeed;
    int32_t atoState;
    float speed;
    int32_t brake;
    int32_t display;
};

constexpr EmergencyCase kEmergencyCases[] = {
    {SYSTEM_ATS_SN, 1, 40.0f, ATO_ACCELERATE, 10.0f, 9, PANEL_ATO_ORANGE},
    {SYSTEM_NONE, 1, 40.0f, ATO_CRUISE, 10.0f, 9, PANEL_ATO_ORANGE},
    {SYSTEM_ATC, 0, 40.0f, ATO_ACCELERATE, 10.0f, 9, PANEL_ATO_ORANGE},
    {SYSTEM_ATC, 0, 40.0f, ATO_IDLE, 0.5f, kHoldingNotch, PANEL_ATO_ORANGE},  // the idle hold at a stand
    {SYSTEM_ATC, 0, 40.0f, ATO_CRUISE, 0.2f, 1, PANEL_ATO_ORANGE},            // the cruise hold at a stand
    {SYSTEM_ATC, 1, -1.0f, ATO_ACCELERATE, 10.0f, 9, PANEL_ATO_RED},          // no start speed
    {SYSTEM_ATC, 1, -1.0f, ATO_IDLE, 0.0f, kHoldingNotch, PANEL_ATO_RED},
};

TEST(Ato, EngagedWithoutAtcOrPermissionHoldsTheEmergencyBrake) {
    for (const EmergencyCase& c : kEmergencyCases) {
        PluginState s = atoTrain(c.atoState, 40.0f);
        s.trainSystem = c.system;
        s.atoAvailable = c.available;
        s.atcPreviousSpeed = c.startSpeed;
        // A notch left from earlier powering, so that the 0 expected below shows a reset and not
        // merely the starting value.
        s.atoPowerNotch = 2;
        StageFrame fr(c.speed, 100, Handles{0, 4, 1, 0});
        runAtoStage(s, fr.f);
        const std::string where = "system " + std::to_string(c.system) + ", available " +
                                  std::to_string(c.available) + ", start " + std::to_string(c.startSpeed) +
                                  ", ato " + std::to_string(c.atoState);
        EXPECT_EQ(fr.f.handles.brake, c.brake) << where;
        EXPECT_EQ(fr.f.handles.power, 4) << where << ": the ATO does not take the driver's power away";
        EXPECT_EQ(s.atoPowerNotch, 0) << where;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATO], PANEL_ATO_RED) << where;
        EXPECT_EQ(fr.panel[PANEL_DISPLAY_ATO], c.display) << where;
        // The brake comes without disengaging the ATO or changing its state.
        EXPECT_EQ(s.atoState, c.atoState) << where;
    }
}

// The target speed is not read directly, so each row gives it away through the notch wanted at
// speed 0. Targets within the same 2 km/h band give the same notch: 8 up to just under 10 gives 5,
// and 10 up to just under 12 gives 6.
struct TargetCase {
    uint8_t warning;
    float advance;
    float curve;
    int32_t tascState;
    float tascSpeed;
    float tascDistance;
    int32_t wantedNotch;  ///< floor(T / 2) + 1 from a stand, which reveals the target T
};

// The values near the pattern are picked to fall on either side of a band edge. With a pattern of
// 10.5, a target of 9.5 gives floor(4.75) + 1 = 5, while the pattern itself or a line speed of 10
// would give 6. Likewise, with a pattern of 11 and a line speed of 9.5, the answer 5 rules out a
// target of 10.
constexpr TargetCase kTargetCases[] = {
    {0, 40.0f, 40.0f, TASC_NORMAL, 0.0f, 0.0f, 21},     // T = the curve, 40
    {1, 15.0f, 40.0f, TASC_NORMAL, 0.0f, 0.0f, 13},     // advance 15 raised to 25
    {1, 15.0f, 20.0f, TASC_NORMAL, 0.0f, 0.0f, 11},     // ... but not above the curve, 20
    {1, 30.0f, 40.0f, TASC_NORMAL, 0.0f, 0.0f, 16},     // advance 30
    {0, 40.0f, 40.0f, TASC_PATTERN, 10.5f, 50.0f, 5},   // 1 km/h under the pattern, 9.5
    {0, 40.0f, 40.0f, TASC_PATTERN, 60.0f, 50.0f, 21},  // a pattern above the curve does not raise it
    // A line speed just above the pattern still gives way to it: 1 km/h under the pattern, 9.5.
    {0, 11.0f, 11.0f, TASC_PATTERN, 10.5f, 50.0f, 5},
    {0, 10.6f, 10.6f, TASC_PATTERN, 10.5f, 50.0f, 5},
    {0, 10.0f, 10.0f, TASC_PATTERN, 10.5f, 50.0f, 5},
    // Between 2 and 1 km/h under the pattern the line speed stands: 9.5, not the pattern's 10.
    {0, 9.5f, 9.5f, TASC_PATTERN, 11.0f, 50.0f, 5},
    {0, 40.0f, 40.0f, TASC_IGNORE, 10.5f, 5.0f, 21},
};

TEST(Ato, TargetFollowsCurveAdvanceWarningAndTascPattern) {
    for (const TargetCase& c : kTargetCases) {
        // With 100 power notches the largest wanted notch in the table, 21, stays clear of the
        // vehicle's limit.
        PluginState s = atoTrain(ATO_ACCELERATE, c.curve, 100);
        s.atcAdvanceWarning = c.warning;
        s.atcAdvanceSpeed = c.advance;
        // TASC is switched on for every row, so whether the pattern counts depends on `tascState`
        // and the speeds alone.
        s.tascEnabled = 1;
        s.tascState = c.tascState;
        s.tascSpeed = c.tascSpeed;
        s.tascDistance = c.tascDistance;
        s.atoPowerNotch = 99;  // above any wanted notch: it drops to the wanted notch at once
        StageFrame fr(0.0f, 100);
        runAtoStage(s, fr.f);
        EXPECT_EQ(s.atoPowerNotch, c.wantedNotch) << "warning " << int{c.warning} << ", advance " << c.advance
                                                  << ", curve " << c.curve << ", TASC " << c.tascState;
    }
}

// The same pattern, 10.5 at distance 50, gives 5 notches in the table above with TASC on. With
// TASC off the target stays at the curve: floor(40 / 2) + 1 = 21.
TEST(Ato, TascPatternIsIgnoredWithTascSwitchedOff) {
    PluginState s = atoTrain(ATO_ACCELERATE, 40.0f, 100);
    s.tascState = TASC_PATTERN;
    s.tascSpeed = 10.5f;
    s.tascDistance = 50.0f;
    s.atoPowerNotch = 99;
    StageFrame fr(0.0f, 100);
    runAtoStage(s, fr.f);
    EXPECT_EQ(s.atoPowerNotch, 21);
}

// The target lies 1 km/h under the pattern, at 9.5, and coasting begins above the target plus 1.
// The two offsets cancel, so the change comes just above the pattern speed itself: 10.5 still
// powers, 10.51 coasts.
TEST(Ato, CoastsOnceAboveTheTascPattern) {
    for (const float speed : {10.5f, 10.51f}) {
        PluginState s = atoTrain(ATO_ACCELERATE, 40.0f);
        s.tascEnabled = 1;
        s.tascState = TASC_PATTERN;
        s.tascSpeed = 10.5f;
        s.tascDistance = 50.0f;
        StageFrame fr(speed, 100);
        runAtoStage(s, fr.f);
        EXPECT_EQ(s.atoState, speed > 10.5f ? ATO_CRUISE : ATO_ACCELERATE) << "speed " << speed;
    }
}

TEST(Ato, ClimbsOneNotchPer400MsWith100MsFrames) {
    // Target 30 from a stand wants 16 notches, limited to the vehicle's 5.
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    // Notch 5 is reached on frame 20. Running on to frame 24, where a sixth notch would be due,
    // shows that the climb stops at the vehicle's limit.
    for (int frame = 1; frame <= 24; ++frame) {
        StageFrame fr(0.0f, 100);
        runAtoStage(s, fr.f);
        const int32_t expected = std::min(frame / 4, 5);
        ASSERT_EQ(s.atoPowerNotch, expected) << "frame " << frame;
        // The handle follows the ATO's notch in the same frame, not one frame later.
        ASSERT_EQ(fr.f.handles.power, expected) << "frame " << frame;
        ASSERT_EQ(fr.panel[PANEL_LAMP_ATO], PANEL_ATO_WHITE);
        ASSERT_EQ(fr.panel[PANEL_DISPLAY_ATO], PANEL_ATO_RED);
    }
}

TEST(Ato, ClimbsOneNotchPer400MsWith16MsFrames) {
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    // 25 frames of 16 ms make exactly 400 ms, and after 24 frames only 384 ms have gathered. 75
    // frames therefore cover three climbs and catch a notch that comes a frame early or late.
    for (int frame = 1; frame <= 75; ++frame) {
        StageFrame fr(0.0f, 16);
        runAtoStage(s, fr.f);
        ASSERT_EQ(s.atoPowerNotch, frame / 25)
            << "frame " << frame << ": a climb on the frame that reaches 400 ms";
    }
}

TEST(Ato, WantedNotchShrinksAsTheSpeedNearsTheTarget) {
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    // 27 km/h: floor(1.5) + 1 = 2 notches; the climb stops there.
    for (int frame = 1; frame <= 12; ++frame) {
        // Twelve frames of 100 ms are long enough for three notches, so ending at 2 shows that the
        // speed sets the limit here and not the time.
        StageFrame fr(27.0f, 100);
        runAtoStage(s, fr.f);
    }
    EXPECT_EQ(s.atoPowerNotch, 2);
    // At the target itself 1 notch, at once; 0.01 km/h above it none.
    StageFrame at(30.0f, 100);
    // Lowering the notch does not wait for 400 ms as climbing does: one frame takes it from 2 to
    // floor(0 / 2) + 1 = 1.
    runAtoStage(s, at.f);
    EXPECT_EQ(s.atoPowerNotch, 1);
    EXPECT_EQ(at.f.handles.power, 1);
    StageFrame above(30.01f, 100);
    // Just above the target the formula gives floor(-0.005) + 1 = 0 notches. The state stays at
    // powering, because coasting needs more than 31 km/h here.
    runAtoStage(s, above.f);
    EXPECT_EQ(s.atoPowerNotch, 0);
    EXPECT_EQ(s.atoPowerNotchCountdown, 0);
    EXPECT_EQ(s.atoState, ATO_ACCELERATE);
}

// The two thresholds leave a band, 27 to 31 km/h for a target of 30, in which the ATO keeps the
// state it has. This prevents it from switching back and forth around the target. Both edges
// belong to the band, so each is tested at the exact value and 0.01 beyond it.
TEST(Ato, CoastsAboveTargetPlusOneAndPowersBelowTargetMinusThree) {
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    StageFrame f1(31.0f, 100);
    runAtoStage(s, f1.f);
    EXPECT_EQ(s.atoState, ATO_ACCELERATE) << "exactly T + 1";
    EXPECT_EQ(s.playCLICKONCE, 0);
    StageFrame f2(31.01f, 100);
    runAtoStage(s, f2.f);
    EXPECT_EQ(s.atoState, ATO_CRUISE);
    EXPECT_EQ(s.playCLICKONCE, 1);
    EXPECT_EQ(f2.panel[PANEL_LAMP_ATO], PANEL_ATO_WHITE) << "the frame of the change still shows powering";

    // Cleared so that the click expected at the end can come only from the change back to
    // powering.
    s.playCLICKONCE = 0;
    StageFrame f3(27.0f, 100);
    runAtoStage(s, f3.f);
    EXPECT_EQ(s.atoState, ATO_CRUISE) << "exactly T - 3";
    EXPECT_EQ(f3.panel[PANEL_LAMP_ATO], PANEL_ATO_BLUE);
    EXPECT_EQ(f3.f.handles.power, 0);
    StageFrame f4(26.99f, 100);
    runAtoStage(s, f4.f);
    EXPECT_EQ(s.atoState, ATO_ACCELERATE);
    EXPECT_EQ(s.playCLICKONCE, 1);
    EXPECT_EQ(f4.f.handles.power, 0) << "powering starts on the next frame";
}

TEST(Ato, CoastingLetsGoOfThePowerTheAtoWasGiving) {
    // The first Initialize (with everything on) turns an ATO that was powering into a coasting
    // one and leaves its notch and climb time as they were: coasting lets go of both, so that the
    // next powering climbs from notch 0 again, one notch per 400 ms.
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    s.atoPowerNotch = 4;
    s.atoPowerNotchCountdown = 300;
    initialize(s, 0);
    ASSERT_EQ(s.atoState, ATO_CRUISE);
    // 28 km/h lies inside the band that keeps the state (27 to 31), so this frame tests the
    // release of the notch without a change of state.
    StageFrame coast(28.0f, 100);
    runAtoStage(s, coast.f);
    EXPECT_EQ(s.atoState, ATO_CRUISE);
    EXPECT_EQ(s.atoPowerNotch, 0);
    EXPECT_EQ(s.atoPowerNotchCountdown, 0);
    EXPECT_EQ(coast.f.handles.power, 0);
    // Under the target by more than 3 km/h: powering again, from the bottom of the climb.
    StageFrame slower(26.0f, 100);
    runAtoStage(s, slower.f);
    ASSERT_EQ(s.atoState, ATO_ACCELERATE);
    // At 26 km/h the ATO wants floor(4 / 2) + 1 = 3 notches, so over 8 frames only the time limits
    // the climb. Had the old 300 ms survived, the first notch would come on frame 1 instead of
    // frame 4.
    for (int frame = 1; frame <= 8; ++frame) {
        StageFrame fr(26.0f, 100);
        runAtoStage(s, fr.f);
        ASSERT_EQ(fr.f.handles.power, frame / 4) << "frame " << frame;
    }
}

// `click` is expected only when the cap really lowers the wanted notch, not whenever the target is
// low.
struct CapCase {
    float target;
    float speed;
    int32_t notch;
    bool click;
};

// A negative speed widens the gap until the formula asks for more than a low target permits.
// Target 1 at -10 wants floor(11 / 2) + 1 = 6 and is cut to 1; target 3 wants 7 and is cut to 3.
// Target 3.5 also wants 7 and keeps it, so the cap no longer applies there.
constexpr CapCase kCapCases[] = {
    {1.0f, -10.0f, 1, true},
    {2.0f, -10.0f, 2, true},
    {3.0f, -10.0f, 3, true},
    {3.0f, 0.0f, 2, false},
    {0.5f, 0.0f, 1, false},
    {3.5f, -10.0f, 7, false},
    // Rolling back slowly against a target of 3: a wanted 3 stands, a wanted 4 is cut to 3.
    {3.0f, -1.0f, 3, false},
    {3.0f, -2.99f, 3, false},
    {3.0f, -3.0f, 3, true},
};

TEST(Ato, LowTargetsCapTheWantedNotch) {
    for (const CapCase& c : kCapCases) {
        // Ten power notches leave room for the uncapped 7, and starting from notch 10 lets the ATO
        // drop to its wanted notch in a single frame.
        PluginState s = atoTrain(ATO_ACCELERATE, c.target, 10);
        s.atoPowerNotch = 10;
        StageFrame fr(c.speed, 100);
        runAtoStage(s, fr.f);
        EXPECT_EQ(s.atoPowerNotch, c.notch) << "target " << c.target << ", speed " << c.speed;
        EXPECT_EQ(s.playCLICKONCE != 0, c.click) << "target " << c.target << ", speed " << c.speed;
    }
}

// The ATO raises the power handle to its own notch but does not lower it: with the ATO at 1 and
// the driver at 4, the 4 goes through.
TEST(Ato, DriverPowerAboveTheAtoNotchStands) {
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    s.atoPowerNotch = 1;
    StageFrame fr(0.0f, 100, Handles{0, 4, 1, 0});
    runAtoStage(s, fr.f);
    EXPECT_EQ(fr.f.handles.power, 4);
}

// A condition that must stop the ATO's power. The distance matters for the pattern state: a
// pattern 50 away lets the ATO power in the target tests, while one at distance 0 inhibits it.
struct InhibitCase {
    int32_t reverser;
    int32_t brake;
    uint8_t doorsOpen;
    int32_t tascState;
    float tascDistance;
    const char* why;
};

constexpr InhibitCase kInhibitCases[] = {
    {0, 0, 0, TASC_NORMAL, 0.0f, "reverser neutral"},
    {-1, 0, 0, TASC_NORMAL, 0.0f, "reverser backward"},
    {1, 1, 0, TASC_NORMAL, 0.0f, "a brake applied"},
    {1, 0, 1, TASC_NORMAL, 0.0f, "doors open"},
    {1, 0, 0, TASC_BRAKE, 20.0f, "TASC braking"},
    {1, 0, 0, TASC_PATTERN, 0.0f, "TASC pattern at the stopping point"},
};

TEST(Ato, InhibitionsStopThePowerAndRestartTheClimb) {
    for (const InhibitCase& c : kInhibitCases) {
        PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
        // TASC must be on for the two TASC rows to have an effect. It does not disturb the climb
        // before the inhibition, which reaches notch 2 after 8 frames.
        s.tascEnabled = 1;
        for (int frame = 0; frame < 8; ++frame) {
            StageFrame fr(0.0f, 100);
            runAtoStage(s, fr.f);
        }
        ASSERT_EQ(s.atoPowerNotch, 2);
        s.trainDoorsOpen = c.doorsOpen;
        s.tascState = c.tascState;
        s.tascDistance = c.tascDistance;
        // Brake and reverser belong to this frame's handles and are gone with the next frame.
        // Doors and TASC state live in the plugin state, so they must be put back by hand below.
        StageFrame held(0.0f, 100, Handles{c.brake, 0, c.reverser, 0});
        runAtoStage(s, held.f);
        EXPECT_EQ(held.f.handles.power, 0) << c.why;
        EXPECT_EQ(s.atoPowerNotch, 0) << c.why;
        EXPECT_EQ(s.atoPowerNotchCountdown, 0) << c.why;
        EXPECT_EQ(held.panel[PANEL_LAMP_ATO], PANEL_ATO_ORANGE) << c.why;
        EXPECT_EQ(held.panel[PANEL_DISPLAY_ATO], PANEL_ATO_RED) << c.why;
        // The ATO stays in the powering state while inhibited, which is why it resumes below
        // without a new start.
        EXPECT_EQ(s.atoState, ATO_ACCELERATE) << c.why;

        // Once free again the climb starts from nothing.
        s.trainDoorsOpen = 0;
        s.tascState = TASC_NORMAL;
        for (int frame = 1; frame <= 4; ++frame) {
            StageFrame fr(0.0f, 100);
            runAtoStage(s, fr.f);
            // Frames 1 to 3 must still give 0: this shows that the gathered time was dropped along
            // with the notch.
            EXPECT_EQ(s.atoPowerNotch, frame / 4) << c.why << ", frame " << frame;
        }
    }
}

TEST(Ato, IdleHoldsTheTrain) {
    struct Case {
        float speed;
        int32_t driverBrake;
        int32_t brake;
    };
    // The speed alone decides the result: up to and including 0.5 gives the hold of 3, above it
    // the emergency notch 9. The comparison keeps the sign, so -3 falls on the holding side. The
    // driver's brake varies between the rows to show that it has no influence.
    constexpr Case kCases[] = {{0.6f, 0, 9}, {0.5f, 0, 3}, {0.0f, 7, 3}, {-3.0f, 9, 3}, {20.0f, 2, 9}};
    for (const Case& c : kCases) {
        PluginState s = atoTrain(ATO_IDLE, 30.0f);
        StageFrame fr(c.speed, 100, Handles{c.driverBrake, 0, 1, 0});
        runAtoStage(s, fr.f);
        EXPECT_EQ(fr.f.handles.brake, c.brake) << "speed " << c.speed << ", driver " << c.driverBrake;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATO], PANEL_ATO_ORANGE);
        EXPECT_EQ(fr.f.handles.power, 0);
    }
}

// The incoming brake of 5 plays the part of what was set before this stage. Cruise below 0.3 km/h
// replaces it with 1; at exactly 0.3, or while powering, it stays at 5.
TEST(Ato, CruiseAtAStandHoldsNotchOneOverTascsBrake) {
    for (const int32_t state : {ATO_CRUISE, ATO_ACCELERATE}) {
        for (const float speed : {0.29f, 0.3f}) {
            PluginState s = atoTrain(state, 30.0f);
            StageFrame fr(speed, 100, Handles{5, 0, 1, 0});
            runAtoStage(s, fr.f);
            const int32_t expected = state == ATO_CRUISE && speed < 0.3f ? 1 : 5;
            EXPECT_EQ(fr.f.handles.brake, expected) << "ato " << state << ", speed " << speed;
        }
    }
}

TEST(Ato, UnknownSpeedGivesNoPower) {
    for (const float speed :
         {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::infinity()}) {
        PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
        s.atoPowerNotch = 3;
        StageFrame fr(speed, 100);
        runAtoStage(s, fr.f);
        if (speed == -std::numeric_limits<float>::infinity()) {
            // The notch stays at 3 because one frame of 100 ms is too short for the next climb
            // step. NaN compares unequal to everything, so it takes the other branch, together
            // with plus infinity.
            EXPECT_EQ(s.atoPowerNotch, 3) << "infinitely far under the target: the climb goes on";
        } else {
            EXPECT_EQ(s.atoPowerNotch, 0) << "speed " << speed;
            EXPECT_EQ(fr.f.handles.power, 0) << "speed " << speed;
        }
    }
}

TEST(Ato, ExtremeFrameIntervalsDoNotOverflowTheClimb) {
    PluginState s = atoTrain(ATO_ACCELERATE, 30.0f);
    // Near the top of the range, adding the largest interval would overflow a plain 32-bit sum.
    // The stage has to take it as a very long wait and still climb just one notch.
    s.atoPowerNotchCountdown = std::numeric_limits<int32_t>::max() - 10;
    StageFrame f1(0.0f, std::numeric_limits<int32_t>::max());
    runAtoStage(s, f1.f);
    EXPECT_EQ(s.atoPowerNotch, 1);
    StageFrame f2(0.0f, std::numeric_limits<int32_t>::min());
    runAtoStage(s, f2.f);
    // The climb before this left no time over: any positive remainder would have put the sum above
    // the minimum. A negative interval thus delays the next notch but does not take away the one
    // already reached.
    EXPECT_EQ(s.atoPowerNotchCountdown, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.atoPowerNotch, 1);
}

}  // namespace
}  // namespace railcab
