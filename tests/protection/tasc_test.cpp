// TASC: the stopping pattern, braking along it, the overrun brake and the return to rest.
#include "protection/tasc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/handle_intake.h"
#include "support/train.h"
#include "trackside/beacon.h"

namespace railcab {
namespace {

using test::StageFrame;
using test::Train;

/// TASC enabled in `state` at `distance` from the stopping point, on a vehicle with the given
/// cancel notch and 8 service notches.
PluginState tascTrain(int32_t state, float distance, int32_t cancel = 2) {
    // The lamp checks in the tests below show that the state returned here has TASC switched on; a
    // test that wants it off clears tascEnabled itself.
    PluginState s = test::trainWith(VehicleSpec{8, 5, cancel, 0, 8});
    s.tascState = state;
    s.tascDistance = distance;
    return s;
}

// Asks GetTascSpeed directly, without running a frame, so a test can place its speed relative to
// the pattern instead of repeating the pattern's numbers.
float patternAt(float distance) {
    PluginState s;
    s.tascDistance = distance;
    return GetTascSpeed(s);
}

struct PatternCase {
    float distance;
    float speed;
    float tolerance;  ///< half a unit of the last digit given
};

// The rows cover the far side of the point, the point itself, both joints (1 m and 20 m) and a
// distance far beyond normal use. A tolerance of 0 demands an exact 0 at and past the point. Near
// 120000 neighbouring floats are about 0.008 apart, so 0.01 allows one step of rounding.
constexpr PatternCase kPatternCases[] = {
    {-5.0f, 0.0f, 0.0f},       {0.0f, 0.0f, 0.0f},         {0.5f, 0.1759554f, 5e-8f},
    {1.0f, 0.4038218f, 5e-8f}, {10.0f, 5.872614f, 5e-7f},  {20.0f, 11.94905f, 5e-6f},
    {25.0f, 14.67395f, 5e-6f}, {100.0f, 36.04996f, 5e-6f}, {1.0e9f, 120000.1f, 0.01f},
};

TEST(Tasc, PatternSpeedByDistance) {
    for (const PatternCase& c : kPatternCases) {
        EXPECT_NEAR(patternAt(c.distance), c.speed, c.tolerance) << "distance " << c.distance;
    }
}

// std::nextafter gives the very next float, so each check lands on the first distance that belongs
// to the next piece. The last check pins the one jump the pattern does have: 0 at the point, as
// the table says, but 0.1 immediately before it.
TEST(Tasc, PatternPiecesMeetWithoutAStep) {
    // Just past each joint the next piece carries on from the same speed.
    EXPECT_NEAR(patternAt(std::nextafter(1.0f, 2.0f)), 0.4038218f, 1e-6f);
    EXPECT_NEAR(patternAt(std::nextafter(20.0f, 21.0f)), 11.94905f, 1e-4f);
    EXPECT_FLOAT_EQ(patternAt(std::nextafter(0.0f, 1.0f)), 0.1f) << "0.1 km/h just before the point";
}

// The threshold is 0.85 times the pattern less 2.5, and meeting it exactly is enough: -2.5 changes
// the state while -2.51 does not. The frame that changes the state only lights the pattern lamp;
// brake and service lamp follow from the next frame, which is why the braking tests start in
// TASC_BRAKE.
TEST(Tasc, ReachingTheThresholdStartsBraking) {
    // At the stopping point the pattern is 0 and the threshold exactly -2.5 km/h.
    for (const float speed : {-2.5f, -2.49f, 0.0f}) {
        PluginState s = tascTrain(TASC_PATTERN, 0.0f);
        StageFrame fr(speed);
        runTascStage(s, fr.f, tascPatternStart(s));
        EXPECT_EQ(s.tascState, TASC_BRAKE) << "speed " << speed;
        EXPECT_EQ(fr.f.handles.brake, 0) << "no brake on the frame of the change";
        EXPECT_EQ(fr.panel[PANEL_LAMP_TASC_PATTERN], 1);
        EXPECT_EQ(fr.panel[PANEL_LAMP_TASC_SRV], 0);
    }
    PluginState s = tascTrain(TASC_PATTERN, 0.0f);
    StageFrame fr(-2.51f);
    runTascStage(s, fr.f, tascPatternStart(s));
    EXPECT_EQ(s.tascState, TASC_PATTERN);
}

TEST(Tasc, ThresholdAtOneHundredMetres) {
    // Pattern 36.05, threshold 0.85 * 36.05 - 2.5 = 28.14, the same in both directions.
    for (const float speed : {28.1f, 28.2f}) {
        // The cut lies between the two speeds, well away from either, so rounding in the threshold
        // cannot turn the expected result.
        const bool braking = speed > 28.14f;
        PluginState up = tascTrain(TASC_PATTERN, 100.0f);
        StageFrame f1(speed);
        runTascStage(up, f1.f, tascPatternStart(up));
        EXPECT_EQ(up.tascState, braking ? TASC_BRAKE : TASC_PATTERN) << "speed " << speed;
        EXPECT_NEAR(up.tascSpeed, 36.04996f, 5e-6f);

        // The same threshold also ends braking, with no hysteresis: at 28.1 a braking train falls
        // back to the pattern state, and its service lamp is already out on that frame.
        PluginState down = tascTrain(TASC_BRAKE, 100.0f);
        StageFrame f2(speed);
        runTascStage(down, f2.f, tascPatternStart(down));
        EXPECT_EQ(down.tascState, braking ? TASC_BRAKE : TASC_PATTERN) << "speed " << speed;
        EXPECT_EQ(f2.panel[PANEL_LAMP_TASC_SRV], braking ? 1 : 0) << "speed " << speed;
    }
}

// 30 km/h is over the 28.14 threshold at 100 m, so the state changes in both rows and only the
// click depends on the ATO.
TEST(Tasc, ChangeToBrakingClicksOnlyUnderTheAto) {
    for (const int32_t ato : {ATO_DISABLED, ATO_ACCELERATE}) {
        PluginState s = tascTrain(TASC_PATTERN, 100.0f);
        s.atoState = ato;
        StageFrame fr(30.0f);
        runTascStage(s, fr.f, tascPatternStart(s));
        EXPECT_EQ(s.tascState, TASC_BRAKE);
        EXPECT_EQ(s.playCLICKONCE, ato == ATO_DISABLED ? 0 : 1) << "atoState " << ato;
    }
}

struct DemandCase {
    int32_t cancel;
    float overPattern;
    int32_t brake;
};

// At 10 m (pattern 5.872614): 1 km/h over asks for the cancel notch, each further whole km/h one
// more, up to the service notch; under 1 km/h over, only a cancel-notch-2 vehicle gets notch 1.
constexpr DemandCase kDemandCases[] = {
    {3, 0.99f, 0}, {3, 1.0f, 3},  {3, 2.5f, 4}, {3, 5.5f, 7}, {3, 6.5f, 8}, {3, 30.0f, 8},
    {2, 0.99f, 1}, {2, -1.0f, 1}, {2, 1.0f, 2}, {2, 7.5f, 8}, {1, 0.5f, 0}, {1, 1.0f, 1},
};

// The threshold at 10 m is 0.85 * 5.87 - 2.5 = 2.49, so even the row 1 km/h under the pattern
// (4.87) is still braking. For 5.5 over with cancel notch 3 the demand is 3 + (5 - 1) = 7; 30 over
// would give 32 and is held at the service notch, 8.
TEST(Tasc, BrakesInProportionToTheExcessOverThePattern) {
    const float pattern = patternAt(10.0f);
    for (const DemandCase& c : kDemandCases) {
        PluginState s = tascTrain(TASC_BRAKE, 10.0f, c.cancel);
        StageFrame fr(pattern + c.overPattern);
        runTascStage(s, fr.f, tascPatternStart(s));
        EXPECT_EQ(s.tascState, TASC_BRAKE);
        EXPECT_EQ(fr.f.handles.brake, c.brake) << "cancel " << c.cancel << ", over " << c.overPattern;
        EXPECT_EQ(fr.panel[PANEL_LAMP_TASC_SRV], 1) << "lit also without a brake";
    }
}

TEST(Tasc, HoldingNotchClicksUnderTheAtoOnEveryFrame) {
    PluginState s = tascTrain(TASC_BRAKE, 10.0f);
    s.atoState = ATO_ACCELERATE;
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared by hand before each pass, so a 1 afterwards can only come from this frame. Each
        // pass also gets a new StageFrame with the brake released, so the stage has to raise it to
        // notch 1 again, and that goes with the click.
        s.playCLICKONCE = 0;
        StageFrame fr(5.0f);
        runTascStage(s, fr.f, tascPatternStart(s));
        EXPECT_EQ(fr.f.handles.brake, 1);
        EXPECT_EQ(s.playCLICKONCE, 1) << "frame " << frame;
    }
    // A brake already applied is left alone and nothing clicks.
    s.playCLICKONCE = 0;
    StageFrame held(5.0f, 100, Handles{4, 0, 1, 0});
    runTascStage(s, held.f, tascPatternStart(s));
    EXPECT_EQ(held.f.handles.brake, 4);
    EXPECT_EQ(s.playCLICKONCE, 0);
}

// Expected result for one distance past the point. At -0.1 m two steps of 5 cm make 2 + 2 = 4; at
// -0.4 m eight steps would make 10, which is held at 8. Exactly -10 m already ends braking, while
// -9.99 m does not.
struct OverrunCase {
    float distance;
    int32_t brake;
    int32_t stateAfter;
};

// Cancel notch 2, service notch 8: one notch more for every 5 cm past the point.
constexpr OverrunCase kOverrunCases[] = {
    {0.0f, 2, TASC_BRAKE},   {-0.05f, 3, TASC_BRAKE},  {-0.1f, 4, TASC_BRAKE},
    {-0.3f, 8, TASC_BRAKE},  {-0.4f, 8, TASC_BRAKE},   {-1.0f, 8, TASC_BRAKE},
    {-9.99f, 8, TASC_BRAKE}, {-10.0f, 0, TASC_NORMAL}, {-250.0f, 0, TASC_NORMAL},
};

TEST(Tasc, OverrunBrakesHarderTheFurtherPast) {
    for (const OverrunCase& c : kOverrunCases) {
        PluginState s = tascTrain(TASC_BRAKE, c.distance);
        // A stale non-zero value, so the check for 0 below proves that the stage rewrites
        // tascSpeed, also on the frame where it leaves braking.
        s.tascSpeed = 3.0f;
        StageFrame fr(0.0f);
        runTascStage(s, fr.f, tascPatternStart(s));
        EXPECT_EQ(fr.f.handles.brake, c.brake) << "distance " << c.distance;
        EXPECT_EQ(s.tascState, c.stateAfter) << "distance " << c.distance;
        EXPECT_EQ(s.tascSpeed, 0.0f) << "distance " << c.distance;
        EXPECT_EQ(fr.panel[PANEL_LAMP_TASC_SRV], c.brake != 0 ? 1 : 0) << "distance " << c.distance;
        EXPECT_EQ(fr.panel[PANEL_LAMP_TASC_PATTERN], 1) << "written also on the frame braking ends";
    }
}

// Covers both sources of demand. 5 cm past the point asks for notch 3 against a handle at 7; 2
// km/h over the pattern asks for 2 + (2 - 1) = 3 against a handle at 9. The higher brake has to
// survive each time.
TEST(Tasc, NeverLowersAHigherBrake) {
    PluginState s = tascTrain(TASC_BRAKE, -0.05f);
    StageFrame fr(0.0f, 100, Handles{7, 0, 1, 0});
    runTascStage(s, fr.f, tascPatternStart(s));
    EXPECT_EQ(fr.f.handles.brake, 7);

    const float pattern = patternAt(10.0f);
    PluginState run = tascTrain(TASC_BRAKE, 10.0f);
    StageFrame fr2(pattern + 2.0f, 100, Handles{9, 0, 1, 0});
    runTascStage(run, fr2.f, tascPatternStart(run));
    EXPECT_EQ(fr2.f.handles.brake, 9);
}

// Only the outputs are switched off; state and speed go on being tracked. Switched on, the second
// frame would ask for notch 4 (3.95 km/h over the pattern) and the third, half a metre past the
// point, for the full service notch.
TEST(Tasc, SwitchedOffItFollowsThePatternWithoutBrakingOrLamps) {
    PluginState s = tascTrain(TASC_PATTERN, 100.0f);
    s.tascEnabled = 0;
    StageFrame f1(40.0f);
    runTascStage(s, f1.f, tascPatternStart(s));
    EXPECT_EQ(s.tascState, TASC_BRAKE);
    EXPECT_NEAR(s.tascSpeed, 36.04996f, 5e-6f);
    StageFrame f2(40.0f);
    runTascStage(s, f2.f, tascPatternStart(s));
    EXPECT_EQ(f2.f.handles.brake, 0);
    s.tascDistance = -0.5f;
    StageFrame f3(1.0f);
    runTascStage(s, f3.f, tascPatternStart(s));
    EXPECT_EQ(f3.f.handles.brake, 0);
    for (const StageFrame* fr : {&f1, &f2, &f3}) {
        EXPECT_EQ(fr->panel[PANEL_LAMP_TASC_POWER], 0);
        EXPECT_EQ(fr->panel[PANEL_LAMP_TASC_PATTERN], 0);
        EXPECT_EQ(fr->panel[PANEL_LAMP_TASC_SRV], 0);
    }
}

// 30 km/h is far over any threshold this close to the point, yet nothing brakes until the distance
// is used up. Reaching exactly 0 leads to TASC_NORMAL, not to braking.
TEST(Tasc, IgnoreStateWaitsOutItsDistance) {
    PluginState s = tascTrain(TASC_IGNORE, 0.01f);
    StageFrame f1(30.0f);
    runTascStage(s, f1.f, tascPatternStart(s));
    EXPECT_EQ(s.tascState, TASC_IGNORE);
    EXPECT_EQ(f1.f.handles.brake, 0);
    EXPECT_EQ(f1.panel[PANEL_LAMP_TASC_POWER], 1);
    EXPECT_EQ(f1.panel[PANEL_LAMP_TASC_PATTERN], 0);
    EXPECT_EQ(f1.panel[PANEL_LAMP_TASC_SRV], 0);
    s.tascDistance = 0.0f;
    StageFrame f2(30.0f);
    runTascStage(s, f2.f, tascPatternStart(s));
    EXPECT_EQ(s.tascState, TASC_NORMAL);
}

TEST(Tasc, RollingBackWhileBrakingIdlesTheAto) {
    struct Case {
        float speed;
        int32_t atoBefore;
        int32_t atoAfter;
    };
    constexpr Case kCases[] = {
        {-0.02f, ATO_CRUISE, ATO_IDLE},
        {-0.02f, ATO_DISABLED, ATO_IDLE},  // even a disengaged ATO
        {-0.01f, ATO_CRUISE, ATO_CRUISE},
        {0.0f, ATO_ACCELERATE, ATO_ACCELERATE},
    };
    for (const Case& c : kCases) {
        // The table's values at 1, 10 and 20 m lie on one line, which gives about 2.83 km/h at 5 m
        // and a threshold near -0.09. A train creeping back at 0.02 km/h is therefore still in the
        // braking state. Exactly -0.01 is not yet rolling back.
        PluginState s = tascTrain(TASC_BRAKE, 5.0f);
        s.atoState = c.atoBefore;
        StageFrame fr(c.speed);
        runTascStage(s, fr.f, tascPatternStart(s));
        EXPECT_EQ(s.atoState, c.atoAfter) << "speed " << c.speed << ", ato " << c.atoBefore;
    }
    // Rolling back in the pattern state does nothing to the ATO.
    PluginState s = tascTrain(TASC_PATTERN, 100.0f);
    s.atoState = ATO_CRUISE;
    StageFrame fr(-1.0f);
    runTascStage(s, fr.f, tascPatternStart(s));
    EXPECT_EQ(s.atoState, ATO_CRUISE);
}

// Every ordered comparison with NaN is false, so turning the threshold test round would change
// this result. Converting NaN or an infinity to an integer is undefined in C++, so the excess must
// be limited before it becomes a notch.
TEST(Tasc, UnknownSpeedWhileBrakingAsksForTheServiceNotch) {
    // A NaN speed is not below the threshold: TASC keeps braking, with the strongest demand.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    PluginState s = tascTrain(TASC_BRAKE, 50.0f);
    StageFrame fr(kNaN);
    runTascStage(s, fr.f, tascPatternStart(s));
    EXPECT_EQ(s.tascState, TASC_BRAKE);
    EXPECT_EQ(fr.f.handles.brake, 8);

    // Infinitely fast, too; infinitely fast backwards is far under the threshold.
    PluginState fast = tascTrain(TASC_BRAKE, 50.0f);
    StageFrame f2(std::numeric_limits<float>::infinity());
    runTascStage(fast, f2.f, tascPatternStart(fast));
    EXPECT_EQ(f2.f.handles.brake, 8);
    PluginState back = tascTrain(TASC_BRAKE, 50.0f);
    StageFrame f3(-std::numeric_limits<float>::infinity());
    runTascStage(back, f3.f, tascPatternStart(back));
    EXPECT_EQ(back.tascState, TASC_PATTERN);
    EXPECT_EQ(f3.f.handles.brake, 0);
}

// 36 km/h is 10 m/s, or 1 m in a 100 ms frame, which takes the beacon's 100 m to 99. The final 98
// shows that the frames without a usable speed are not made up for later.
TEST(Tasc, SpeedTheHostCannotGiveNeverMovesTheStoppingPoint) {
    Train t(test::kTestVehicle);
    t.s.CABState = CAB_ON;
    t.s.TBCState = TBC_ACTIVE;
    setBeaconData(t.s, BeaconData{6, 0, 0.0f, 100});
    t.frame(36.0f);
    ASSERT_EQ(t.s.tascDistance, 99.0f);
    for (const float speed : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
        const Handles h = t.frame(speed);
        EXPECT_EQ(t.s.tascDistance, 99.0f) << "speed " << speed;
        EXPECT_GE(h.brake, 0);
        EXPECT_LE(h.brake, 9);
    }
    t.frame(36.0f);
    EXPECT_EQ(t.s.tascDistance, 98.0f) << "counting on from where it was";
}

TEST(Tasc, StopsTheTrainAtTheMarkedPoint) {
    // A driver coasting at 35 km/h with TASC on; a beacon 100 m before the stopping point. The
    // train slows by 0.45 km/h per second for every brake notch returned.
    Train t(test::kTestVehicle);
    // With the cab off the hold would apply a brake of its own and hide what TASC asks for.
    t.s.CABState = CAB_ON;
    t.s.TBCState = TBC_ACTIVE;
    setReverser(t.s, 1);
    setBeaconData(t.s, BeaconData{6, 0, 0.0f, 100});
    ASSERT_EQ(t.s.tascState, TASC_PATTERN);

    float speed = 35.0f;
    int frames = 0;
    int32_t hardest = 0;
    int32_t lastBrake = 0;
    // The frame limit ends the loop if the train never stops; the check on the speed then reports
    // it.
    while (speed > 0.0f && frames < 1000) {
        const Handles h = t.frame(speed);
        ++frames;
        hardest = std::max(hardest, h.brake);
        lastBrake = h.brake;
        EXPECT_EQ(t.s.tascState, TASC_BRAKE) << "frame " << frames;
        // The first frame only finds the threshold reached; braking starts on the next.
        if (frames > 1) {
            EXPECT_EQ(t.panel[PANEL_LAMP_TASC_SRV], 1) << "frame " << frames;
        }
        // Closes the loop: the brake returned for this frame sets the speed given to the next. One
        // notch takes 0.45 km/h per second, so 0.045 in 100 ms.
        speed = std::max(0.0f, speed - 0.045f * static_cast<float>(h.brake));
    }
    EXPECT_EQ(speed, 0.0f) << "stands after " << frames << " frames";
    // Full service braking takes 0.36 km/h per frame and would stop the train from 35 km/h in
    // about 98 frames, so it cannot pass this check.
    EXPECT_GT(frames, 150) << "a gradual stop, not a sudden one";
    EXPECT_NEAR(t.s.tascDistance, 0.0f, 1.0f) << "stands within a metre of the mark";
    EXPECT_LE(hardest, 8);
    // Stopping from 35 km/h (9.72 m/s) in 100 m needs about 0.47 m/s², or 3.8 notches on average,
    // so at least one frame must have reached notch 4.
    EXPECT_GE(hardest, 4);
    EXPECT_EQ(lastBrake, 1) << "the last metres on the holding notch alone";

    // At a stand TASC keeps the holding notch applied.
    const Handles h = t.frame(0.0f);
    EXPECT_EQ(h.brake, 1);
}

}  // namespace
}  // namespace railcab
