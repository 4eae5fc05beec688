// ATC supervision: emergency without a start speed, the roll-back hold, the overspeed brake and
// its release, the lamps and the speed display.
#include "protection/atc_supervision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::StageFrame;

/// ATC in charge on a vehicle with cancel notch 2 and service notch 8 (emergency 9), the curve
/// flat at `curve` (start and end speed equal), the signal's own end speed `signalNext`.
PluginState atcTrain(float curve, float signalNext = 65.0f, int32_t cancel = 2, int32_t service = 8) {
    PluginState s = test::trainWith(VehicleSpec{service, 5, cancel, 0, 8});
    test::atcInCharge(s);
    test::flatCurve(s, curve);
    s.atcSignalNextSpeed = signalNext;
    return s;
}

TEST(AtcSupervision, NoStartSpeedHoldsTheEmergencyBrake) {
    PluginState s = atcTrain(40.0f);
    s.atcPreviousSpeed = -1.0f;
    s.atcState = ATC_BRAKE;
    StageFrame fr(0.0f);
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(fr.f.handles.brake, 9);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_EMG], 1);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATC], 1);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SPEED], 0);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SRV], 0);
    EXPECT_EQ(s.atcCurrentSpeed, 0.0f);
    EXPECT_EQ(s.atcState, ATC_BRAKE) << "the hold leaves the supervision state alone";
}

TEST(AtcSupervision, EmergencyReplacesAHigherDriverBrake) {
    // Plain assignment: even a driver's brake above the emergency notch reads 9.
    PluginState s = atcTrain(40.0f);
    s.atcPreviousSpeed = -1.0f;
    StageFrame fr(0.0f, 100, Handles{12, 0, 1, 0});
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(fr.f.handles.brake, 9);
}

struct EntryCase {
    float curve;
    float signalNext;
    float speed;
    bool enters;
};

// The margin is 5 km/h, or 0.1 km/h where the signal itself ends at 0; the sums are formed in
// double precision. 10.1f lies a little above 10.1, and 64 + 2^-16 a little above 59 + 3 * 2^-18
// + 5; a single-precision sum would round up onto the speed and not brake.
constexpr EntryCase kEntryCases[] = {
    {40.0f, 65.0f, 45.0f, false},
    {40.0f, 65.0f, 45.5f, true},
    {10.0f, 0.0f, 10.05f, false},
    {10.0f, 0.0f, 10.2f, true},
    {10.0f, 65.0f, 10.2f, false},
    {10.0f, 0.0f, 10.1f, true},
    {59.0000114f, 65.0f, 64.0000153f, true},
    {59.0000114f, 65.0f, 64.0000076f, false},
};

TEST(AtcSupervision, EntersBrakingPastTheMargin) {
    for (const EntryCase& c : kEntryCases) {
        PluginState s = atcTrain(c.curve, c.signalNext);
        StageFrame fr(c.speed);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        const std::string where = "curve " + std::to_string(c.curve) + ", signal end " +
                                  std::to_string(c.signalNext) + ", speed " + std::to_string(c.speed);
        EXPECT_EQ(s.atcState, c.enters ? ATC_BRAKE : ATC_NORMAL) << where;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SRV], c.enters ? 1 : 0) << where;
        EXPECT_EQ(fr.f.handles.brake != 0, c.enters) << where;
        EXPECT_EQ(s.playOVERSPEED, c.enters ? 1 : 0) << where;
    }
}

TEST(AtcSupervision, BrakesOnTheFrameOfEntry) {
    // 5.5 km/h over: 2 - 1 + 22 notches, limited to the service notch.
    PluginState s = atcTrain(40.0f);
    StageFrame fr(45.5f);
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(fr.f.handles.brake, 8);
    EXPECT_EQ(s.playOVERSPEED, 1);
    EXPECT_EQ(s.playCLICKONCE, 0);
}

TEST(AtcSupervision, EntryUnderTheAtoClicksInsteadOfTheAlarm) {
    PluginState s = atcTrain(40.0f);
    s.atoState = ATO_CRUISE;
    StageFrame fr(45.5f);
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(s.atcState, ATC_BRAKE);
    EXPECT_EQ(s.playOVERSPEED, 0);
    EXPECT_EQ(s.playCLICKONCE, 1);
}

struct NotchCase {
    float speed;
    int32_t brake;
    int32_t stateAfter;
};

// In ATC_BRAKE with a curve of 40: one notch more per further 0.25 km/h, from the cancel notch
// to the service notch; released only when 1 km/h under the curve.
constexpr NotchCase kNotchCases[] = {
    {40.25f, 2, ATC_BRAKE}, {40.5f, 3, ATC_BRAKE}, {41.0f, 5, ATC_BRAKE}, {41.5f, 7, ATC_BRAKE},
    {42.0f, 8, ATC_BRAKE},  {39.5f, 2, ATC_BRAKE}, {39.0f, 2, ATC_BRAKE}, {38.9f, 0, ATC_NORMAL},
};

TEST(AtcSupervision, BrakesInProportionToOverspeed) {
    for (const NotchCase& c : kNotchCases) {
        PluginState s = atcTrain(40.0f);
        s.atcState = ATC_BRAKE;
        StageFrame fr(c.speed);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        EXPECT_EQ(fr.f.handles.brake, c.brake) << "speed " << c.speed;
        EXPECT_EQ(s.atcState, c.stateAfter) << "speed " << c.speed;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SRV], c.brake != 0 ? 1 : 0) << "speed " << c.speed;
    }
}

TEST(AtcSupervision, ReleaseClicksOnlyUnderTheAto) {
    for (const int32_t ato : {ATO_DISABLED, ATO_CRUISE}) {
        PluginState s = atcTrain(40.0f);
        s.atcState = ATC_BRAKE;
        s.atoState = ato;
        StageFrame fr(38.9f);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        EXPECT_EQ(s.atcState, ATC_NORMAL);
        EXPECT_EQ(s.playCLICKONCE, ato == ATO_DISABLED ? 0 : 1) << "atoState " << ato;
        EXPECT_EQ(s.playOVERSPEED, 0);
    }
}

TEST(AtcSupervision, NeverLowersAHigherBrake) {
    // 40.5 asks for notch 3; the driver holds 6.
    PluginState s = atcTrain(40.0f);
    s.atcState = ATC_BRAKE;
    StageFrame fr(40.5f, 100, Handles{6, 0, 1, 0});
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(fr.f.handles.brake, 6);
}

TEST(AtcSupervision, CancelNotchAboveServiceNotchGivesServiceNotchForAnyExcess) {
    // The low end is clamped first and the high end only otherwise: with the cancel notch above the
    // service notch, any excess over the curve asks for the service notch, none for the cancel notch.
    for (const float speed : {39.5f, 40.0f, 40.25f, 41.0f, 50.0f}) {
        PluginState s = atcTrain(40.0f, 65.0f, 5, 3);
        s.atcState = ATC_BRAKE;
        StageFrame fr(speed);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        const int32_t expected = speed > 40.0f ? 3 : 5;
        EXPECT_EQ(fr.f.handles.brake, expected) << "speed " << speed;
    }
}

TEST(AtcSupervision, RollingBackAgainstACurveOfZeroHoldsTheServiceBrake) {
    PluginState s = atcTrain(0.0f);
    StageFrame fr(-0.5f);
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(fr.f.handles.brake, 8);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SRV], 1);
    EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SPEED], 0);
    EXPECT_EQ(s.atcState, ATC_NORMAL);

    // A higher brake stands.
    PluginState held = atcTrain(0.0f);
    StageFrame fr2(-0.5f, 100, Handles{9, 0, 1, 0});
    runAtcStage(held, fr2.f, atcBrakingCurveSquare(held));
    EXPECT_EQ(fr2.f.handles.brake, 9);
}

TEST(AtcSupervision, CreepingForwardAgainstACurveOfZeroIsSupervisedAsUsual) {
    // Forwards the roll-back hold does not apply; with the signal ending at 0, 0.5 km/h is past
    // the tight margin.
    PluginState s = atcTrain(0.0f, 0.0f);
    StageFrame fr(0.5f);
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(s.atcState, ATC_BRAKE);
    EXPECT_EQ(fr.f.handles.brake, 2 - 1 + 2);
}

TEST(AtcSupervision, BrakingPersistsThroughAnEmergencyHold) {
    PluginState s = atcTrain(40.0f);
    s.atcState = ATC_BRAKE;
    s.atcPreviousSpeed = -1.0f;
    StageFrame hold(45.0f);
    runAtcStage(s, hold.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(s.atcState, ATC_BRAKE);
    // The start speed comes back: the brake demand resumes at once.
    s.atcPreviousSpeed = 40.0f;
    StageFrame after(41.0f);
    runAtcStage(s, after.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(after.f.handles.brake, 5);
}

TEST(AtcSupervision, RecomputesTheCurveEveryFrame) {
    // Start 55, end 40 over 1000 m, 600 m left: the curve the stage enforces is about 49.548.
    PluginState s = atcTrain(55.0f);
    s.atcNextSpeed = 40.0f;
    s.atcAdvanceSpeed = 40.0f;
    s.atcTotalSectionLength = 1000.0f;
    s.atcRemainingSectionLength = 600.0f;
    StageFrame fr(50.0f);
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_NEAR(s.atcCurrentSpeed, 49.548f, 0.001f);
    EXPECT_EQ(s.atcState, ATC_NORMAL);
}

struct CreepSectionCase {
    float end;
    float remaining;
    float curve;
    int32_t lampP;
    int32_t lampAdvance;
};

// A section the route starts at 1 km/h, 1000 m long: towards a stand the curve falls from 1 km/h
// (sqrt of the share of the section left); with no end speed it stays at 1 and shows the P lamp.
constexpr CreepSectionCase kCreepSectionCases[] = {
    {0.0f, 250.0f, 0.5f, 0, 1},
    {0.0f, 640.0f, 0.8f, 0, 1},
    {-1.0f, 250.0f, 1.0f, 1, 0},
};

TEST(AtcSupervision, SectionStartingAt1KmhHasItsOwnCurveAndLamps) {
    for (const CreepSectionCase& c : kCreepSectionCases) {
        PluginState s = atcTrain(1.0f);
        s.atcTotalSectionLength = 1000.0f;
        s.atcRemainingSectionLength = c.remaining;
        // The train already held to 1 km/h under a clear signal when the route beacon arrives.
        s.atcSignalPreviousSpeed = s.atcSignalNextSpeed = s.atcSignalAdvanceSpeed = 99.0f;
        UpdateAtcRouteSpeed(s, 1.0f, c.end, c.end);
        ASSERT_EQ(s.atcPreviousSpeed, 1.0f);
        // 5.4 km/h is within the 5 km/h margin of every one of these curves.
        StageFrame fr(5.4f);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        const std::string where =
            "end " + std::to_string(c.end) + ", remaining " + std::to_string(c.remaining);
        EXPECT_NEAR(s.atcCurrentSpeed, c.curve, 1e-5f) << where;
        EXPECT_EQ(fr.f.handles.brake, 0) << where;
        EXPECT_EQ(s.atcState, ATC_NORMAL) << where;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_P], c.lampP) << where;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_ADVANCE], c.lampAdvance) << where;
    }
}

struct DisplayCase {
    float advance;
    int32_t shown;
};

constexpr DisplayCase kDisplayCases[] = {{65.0f, 65}, {24.9f, 24}, {-1.0f, -1}, {0.0f, 0}};

TEST(AtcSupervision, SpeedDisplayShowsTheAdvanceSpeedRoundedDown) {
    for (const DisplayCase& c : kDisplayCases) {
        PluginState s = atcTrain(70.0f);
        s.atcAdvanceSpeed = c.advance;
        StageFrame fr(30.0f);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_SPEED], c.shown) << "advance " << c.advance;
    }
}

struct LampCase {
    float previous;
    float next;
    uint8_t warning;
    int32_t lampP;
    int32_t lampAdvance;
};

constexpr LampCase kLampCases[] = {
    {25.0f, -1.0f, 1, 1, 0},                          // no end speed: the P lamp, never both
    {25.0f, 0.0f, 1, 0, 1},                           // a lower speed ahead
    {25.0f, 25.0f, 0, 0, 0}, {0.0f, -1.0f, 1, 0, 0},  // no start speed above 0: neither
    {-1.0f, -1.0f, 1, 0, 0},                          // emergency path: the lamps are still drawn
};

TEST(AtcSupervision, PatternAndAdvanceLampsAreExclusive) {
    for (const LampCase& c : kLampCases) {
        PluginState s = atcTrain(25.0f);
        s.atcPreviousSpeed = c.previous;
        s.atcNextSpeed = c.next;
        s.atcAdvanceWarning = c.warning;
        StageFrame fr(10.0f);
        runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
        const std::string where = "P " + std::to_string(c.previous) + ", N " + std::to_string(c.next);
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC], 1) << where;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_P], c.lampP) << where;
        EXPECT_EQ(fr.panel[PANEL_LAMP_ATC_ADVANCE], c.lampAdvance) << where;
    }
}

TEST(AtcSupervision, UnknownSpeedWhileBrakingAsksForTheServiceNotch) {
    // A NaN speed has no excess to measure; while braking it gets the strongest service demand and
    // never releases.
    PluginState s = atcTrain(40.0f);
    s.atcState = ATC_BRAKE;
    StageFrame fr(std::numeric_limits<float>::quiet_NaN());
    runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
    EXPECT_EQ(fr.f.handles.brake, 8);
    EXPECT_EQ(s.atcState, ATC_BRAKE);
}

TEST(AtcSupervision, InfiniteSpeedsGiveNotchesWithinTheVehicle) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Infinitely fast forwards: entry and the service notch.
    PluginState fast = atcTrain(40.0f);
    StageFrame f1(kInf);
    runAtcStage(fast, f1.f, atcBrakingCurveSquare(fast));
    EXPECT_EQ(fast.atcState, ATC_BRAKE);
    EXPECT_EQ(f1.f.handles.brake, 8);
    // Infinitely fast backwards while braking: far under the curve, released.
    PluginState back = atcTrain(40.0f);
    back.atcState = ATC_BRAKE;
    StageFrame f2(-kInf);
    runAtcStage(back, f2.f, atcBrakingCurveSquare(back));
    EXPECT_EQ(back.atcState, ATC_NORMAL);
    EXPECT_EQ(f2.f.handles.brake, 0);
    // Every notch a non-finite speed produces stays within the vehicle's range.
    for (const float v :
         {kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()}) {
        for (const int32_t state : {ATC_NORMAL, ATC_BRAKE}) {
            PluginState s = atcTrain(40.0f);
            s.atcState = state;
            StageFrame fr(v);
            runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
            EXPECT_GE(fr.f.handles.brake, 0) << "speed " << v;
            EXPECT_LE(fr.f.handles.brake, 9) << "speed " << v;
            EXPECT_FALSE(std::isnan(s.atcCurrentSpeed));
        }
    }
}

TEST(AtcSupervision, ExtremeNotchCountsDoNotOverflow) {
    // Notch arithmetic saturates: cancel notch at the int32 limits still gives a clamped notch.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    for (const int32_t cancel : {kMin, kMax, 0}) {
        for (const int32_t service : {kMin, kMax, 0}) {
            for (const float speed : {41.0f, 1.0e9f, -1.0e9f}) {
                PluginState s = atcTrain(40.0f, 65.0f, cancel, service);
                s.atcState = ATC_BRAKE;
                StageFrame fr(speed);
                runAtcStage(s, fr.f, atcBrakingCurveSquare(s));
                const int32_t notch = fr.f.handles.brake;
                EXPECT_TRUE(notch == 0 || notch == cancel || notch == service ||
                            (notch >= cancel && notch <= service))
                    << "cancel " << cancel << ", service " << service << ", speed " << speed;
            }
        }
    }
}

}  // namespace
}  // namespace railcab
