// The ATC speed profile: the aspect table, the merge of signal and route speeds, the braking
// curve and the speed-change cues.
#include "protection/atc_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace railcab {
namespace {

struct AspectCase {
    int32_t aspect;
    int32_t atoState;
    AspectSpeeds speeds;
};

constexpr AspectCase kAspectCases[] = {
    {101, ATO_DISABLED, {-1.0f, -1.0f, -1.0f, -1.0f}},
    {102, ATO_DISABLED, {0.0f, -1.0f, -1.0f, -1.0f}},
    {103, ATO_DISABLED, {25.0f, 25.0f, 0.0f, -1.0f}},
    {103, ATO_IDLE, {25.0f, 0.0f, -1.0f, -1.0f}},
    {103, ATO_CRUISE, {25.0f, 0.0f, -1.0f, -1.0f}},
    {104, ATO_DISABLED, {40.0f, 25.0f, 25.0f, 25.0f}},
    {105, ATO_DISABLED, {55.0f, 40.0f, 40.0f, 40.0f}},
    {106, ATO_DISABLED, {65.0f, 55.0f, 55.0f, 55.0f}},
    {107, ATO_DISABLED, {75.0f, 65.0f, 65.0f, 65.0f}},
    {107, ATO_ACCELERATE, {75.0f, 65.0f, 65.0f, 65.0f}},
    {108, ATO_DISABLED, {85.0f, 75.0f, 75.0f, 75.0f}},
    {109, ATO_DISABLED, {90.0f, 85.0f, 85.0f, 85.0f}},
    {110, ATO_DISABLED, {99.0f, 99.0f, 99.0f, 99.0f}},
    {111, ATO_DISABLED, {90.0f, 90.0f, 90.0f, 90.0f}},
    {112, ATO_DISABLED, {90.0f, 90.0f, 90.0f, 90.0f}},
    {100, ATO_DISABLED, {-1.0f, -1.0f, -1.0f, -1.0f}},
    {113, ATO_DISABLED, {-1.0f, -1.0f, -1.0f, -1.0f}},
    {0, ATO_DISABLED, {-1.0f, -1.0f, -1.0f, -1.0f}},
    {-103, ATO_IDLE, {-1.0f, -1.0f, -1.0f, -1.0f}},
    {std::numeric_limits<int32_t>::min(), ATO_DISABLED, {-1.0f, -1.0f, -1.0f, -1.0f}},
    {std::numeric_limits<int32_t>::max(), ATO_DISABLED, {-1.0f, -1.0f, -1.0f, -1.0f}},
};

TEST(AtcProfile, SignalAspectsGiveTheirFourSpeeds) {
    for (const AspectCase& c : kAspectCases) {
        PluginState s;
        s.atoState = c.atoState;
        setSignal(s, c.aspect);
        EXPECT_EQ(s.atcSignalPreviousSpeed, c.speeds.start)
            << "aspect " << c.aspect << ", ato " << c.atoState;
        EXPECT_EQ(s.atcSignalNextSpeed, c.speeds.end) << "aspect " << c.aspect << ", ato " << c.atoState;
        EXPECT_EQ(s.atcSignalAdvanceSpeed, c.speeds.advance)
            << "aspect " << c.aspect << ", ato " << c.atoState;
        EXPECT_EQ(s.atcSignalAdvanceTwoSpeed, c.speeds.advanceTwo)
            << "aspect " << c.aspect << ", ato " << c.atoState;
    }
}

TEST(AtcProfile, CautionAspectIsReadWithTheAtoStateOfItsArrival) {
    PluginState s;
    s.atoState = ATO_IDLE;
    setSignal(s, 103);
    s.atoState = ATO_DISABLED;
    EXPECT_EQ(s.atcSignalNextSpeed, 0.0f) << "a later change of the ATO does not rewrite the signal";
}

TEST(AtcProfile, SignalAloneGivesNoStartSpeed) {
    // Right after load, under ATC and driving by hand: the route still gives -1 everywhere.
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    setSignal(s, 107);
    EXPECT_EQ(s.atcSignalPreviousSpeed, 75.0f);
    EXPECT_EQ(s.atcSignalNextSpeed, 65.0f);
    EXPECT_EQ(s.atcPreviousSpeed, -1.0f);
    EXPECT_EQ(s.atcNextSpeed, -1.0f);
    EXPECT_EQ(s.atcAdvanceSpeed, -1.0f);
    EXPECT_EQ(s.atcCurrentSpeed, 0.0f);
    EXPECT_EQ(s.atcAdvanceWarning, 1);
    EXPECT_EQ(s.playDOWN, 1) << "0 is above the advance speed -1";
    EXPECT_EQ(s.playUP, 0);
}

struct CurveCase {
    float previous;
    float next;
    float total;
    float remaining;
    float expected;
    float tolerance;
};

// The worked numbers: 55 -> 40 over 1000 m, and 25 -> none (-1) over 1000 m.
constexpr CurveCase kCurveCases[] = {
    {55.0f, 40.0f, 1000.0f, 1000.0f, 55.0f, 0.001f},
    {55.0f, 40.0f, 1000.0f, 600.0f, 49.548f, 0.001f},
    {55.0f, 40.0f, 1000.0f, 300.0f, 45.028f, 0.001f},
    {55.0f, 40.0f, 1000.0f, 0.0f, 40.0f, 0.0f},
    {55.0f, 40.0f, 1000.0f, -25.0f, 40.0f, 0.0f},
    {25.0f, -1.0f, 1000.0f, 1.0f, 1.2748f, 0.0005f},  // the unclamped end speed adds 1
    {25.0f, -1.0f, 1000.0f, 0.0f, 0.0f, 0.0f},        // -1 raised to 0
    {75.0f, 55.0f, 1000.0f, 400.0f, 63.757f, 0.001f},
    {0.0f, -1.0f, 500.0f, 200.0f, 0.0f, 0.0f},  // a start speed of 0: the cap holds the curve at 0
};

TEST(AtcProfile, BrakingCurveWorkedNumbers) {
    for (const CurveCase& c : kCurveCases) {
        PluginState s;
        s.atcPreviousSpeed = c.previous;
        s.atcNextSpeed = c.next;
        s.atcTotalSectionLength = c.total;
        s.atcRemainingSectionLength = c.remaining;
        UpdateAtcCurrentSpeed(s);
        EXPECT_NEAR(s.atcCurrentSpeed, c.expected, c.tolerance)
            << "P " << c.previous << ", N " << c.next << ", total " << c.total << ", remaining "
            << c.remaining;
    }
}

/// The curve as the cab computes it: the deceleration rounded to single precision with the
/// single-precision 7.2, the square root taken in double.
float referenceCurve(float start, float end, float total, float remaining) {
    const float p = start > 0.0f ? start : 0.0f;
    const float n = end > 0.0f ? end : 0.0f;
    const float decel = (p * p - n * n) / (total * 7.2f);
    const double v =
        std::sqrt(static_cast<double>(decel) * static_cast<double>(7.2f) * static_cast<double>(remaining) +
                  static_cast<double>(end) * static_cast<double>(end));
    float curve = static_cast<float>(v);
    if (curve > start) curve = start;
    return curve < 0.0f ? 0.0f : curve;
}

TEST(AtcProfile, BrakingCurveKeepsItsPrecisionBitForBit) {
    // About one point in ten of this grid comes out differently if the deceleration is kept in
    // double or 7.2 is taken as a double constant; the Windows and Linux builds must agree.
    for (int start = 0; start <= 99; start += 3) {
        for (int end = -1; end <= start; end += 4) {
            for (int remaining = 1; remaining <= 999; remaining += 41) {
                PluginState s;
                s.atcPreviousSpeed = static_cast<float>(start);
                s.atcNextSpeed = static_cast<float>(end);
                s.atcTotalSectionLength = 999.0f;
                s.atcRemainingSectionLength = static_cast<float>(remaining);
                UpdateAtcCurrentSpeed(s);
                const float expected = referenceCurve(static_cast<float>(start), static_cast<float>(end),
                                                      999.0f, static_cast<float>(remaining));
                ASSERT_EQ(s.atcCurrentSpeed, expected)
                    << "P " << start << ", N " << end << ", remaining " << remaining;
            }
        }
    }
}

struct TaperCase {
    float remaining;
    float expected;  ///< 55 * sqrt(remaining / 1000)
};

// The last metre of a section ending at a stand, where the curve is below 1 km/h.
constexpr TaperCase kTaperCases[] = {
    {0.3f, 0.95263f},
    {0.1f, 0.55f},
    {0.01f, 0.17393f},
    {0.0001f, 0.017393f},
};

TEST(AtcProfile, BrakingCurveTapersBelow1KmhToTheStandAtTheSectionEnd) {
    // 55 -> 0 over 1000 m: the curve keeps falling smoothly to the stopping point instead of
    // dropping to 0 early, which would brake a train still creeping up to it.
    for (const TaperCase& c : kTaperCases) {
        PluginState s;
        s.atcPreviousSpeed = 55.0f;
        s.atcNextSpeed = 0.0f;
        s.atcTotalSectionLength = 1000.0f;
        s.atcRemainingSectionLength = c.remaining;
        UpdateAtcCurrentSpeed(s);
        EXPECT_NEAR(s.atcCurrentSpeed, c.expected, c.expected * 1e-4f) << "remaining " << c.remaining;
        EXPECT_EQ(s.atcCurrentSpeed, referenceCurve(55.0f, 0.0f, 1000.0f, c.remaining))
            << "remaining " << c.remaining;
    }
}

TEST(AtcProfile, CurveOverABackwardSectionNeverTurnsNaN) {
    // A negative section length with the start above the end speed has no real curve once the
    // remaining length is positive. The curve is held at 0, so the supervision brakes instead of
    // going blind.
    PluginState s;
    s.atcPreviousSpeed = 75.0f;
    s.atcNextSpeed = 55.0f;
    s.atcTotalSectionLength = -147.0f;
    s.atcRemainingSectionLength = 200.0f;
    UpdateAtcCurrentSpeed(s);
    EXPECT_EQ(s.atcCurrentSpeed, 0.0f);
}

/// A train running steadily at 75 under ATC: every speed 75 and the curve at 75.
PluginState steadyAt75() {
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    s.atcState = ATC_NORMAL;
    s.atcTotalSectionLength = 1000.0f;
    s.atcRemainingSectionLength = 1000.0f;
    UpdateAtcSignalSpeed(s, 75.0f, 75.0f, 75.0f, 75.0f);
    UpdateAtcRouteSpeed(s, 75.0f, 75.0f, 75.0f);
    return s;
}

TEST(AtcProfile, NewSectionWithALowerEndSpeedAnnouncesIt) {
    PluginState s = steadyAt75();
    ASSERT_EQ(s.atcCurrentSpeed, 75.0f);
    s.playUP = 0;
    s.playDOWN = 0;
    // A 1000 m section with route speeds 75, 55, 55 (the signal window move changes nothing, all 75).
    s.atcTotalSectionLength = 1000.0f;
    s.atcRemainingSectionLength = 1000.0f;
    UpdateAtcRouteSpeed(s, 75.0f, 55.0f, 55.0f);
    EXPECT_EQ(s.atcPreviousSpeed, 75.0f);
    EXPECT_EQ(s.atcNextSpeed, 55.0f);
    EXPECT_EQ(s.atcAdvanceSpeed, 55.0f);
    EXPECT_NEAR(s.atcCurrentSpeed, 75.0f, 0.0001f);
    EXPECT_EQ(s.atcAdvanceWarning, 1);
    EXPECT_EQ(s.playDOWN, 1);
    EXPECT_EQ(s.playUP, 0);

    // 400 m before the section end the curve has come down to about 63.757; a signal change there
    // starts the curve afresh from that speed, over the whole section, and it falls at once.
    s.atcRemainingSectionLength = 400.0f;
    UpdateAtcCurrentSpeed(s);
    EXPECT_NEAR(s.atcCurrentSpeed, 63.757f, 0.001f);
    setSignal(s, 107);
    EXPECT_NEAR(s.atcPreviousSpeed, 63.757f, 0.001f);
    EXPECT_EQ(s.atcNextSpeed, 55.0f);
    EXPECT_NEAR(s.atcCurrentSpeed, 58.660f, 0.001f);
}

TEST(AtcProfile, StartSpeedRuleKeepsTheCurveAtTheLowerOfEndAndAdvance) {
    // The old curve (30) is below both end (55) and advance (40): the new curve starts at 40.
    PluginState s;
    s.atcCurrentSpeed = 30.0f;
    s.atcTotalSectionLength = 1000.0f;
    s.atcRemainingSectionLength = 1000.0f;
    UpdateAtcSignalSpeed(s, 99.0f, 99.0f, 99.0f, 99.0f);
    UpdateAtcRouteSpeed(s, 75.0f, 55.0f, 40.0f);
    EXPECT_EQ(s.atcPreviousSpeed, 40.0f);
    EXPECT_EQ(s.atcNextSpeed, 40.0f) << "ordering: the end speed is not above the start speed";
    EXPECT_EQ(s.atcAdvanceSpeed, 40.0f);
    EXPECT_EQ(s.atcAdvanceWarning, 0);
}

TEST(AtcProfile, MergedStartBelowTheOldCurveCapsTheNewCurve) {
    PluginState s;
    s.atcCurrentSpeed = 60.0f;
    UpdateAtcSignalSpeed(s, 40.0f, 40.0f, 40.0f, 40.0f);
    UpdateAtcRouteSpeed(s, 99.0f, 99.0f, 99.0f);
    EXPECT_EQ(s.atcPreviousSpeed, 40.0f);
    EXPECT_EQ(s.atcCurrentSpeed, 40.0f);
}

TEST(AtcProfile, MergeOrdersTheSpeeds) {
    // The route gives rising speeds; the merge keeps advance <= end <= start.
    PluginState s;
    UpdateAtcSignalSpeed(s, 99.0f, 99.0f, 99.0f, 99.0f);
    UpdateAtcRouteSpeed(s, 40.0f, 60.0f, 80.0f);
    EXPECT_EQ(s.atcPreviousSpeed, 40.0f);
    EXPECT_EQ(s.atcNextSpeed, 40.0f);
    EXPECT_EQ(s.atcAdvanceSpeed, 40.0f);
    EXPECT_EQ(s.atcAdvanceWarning, 0);
}

TEST(AtcProfile, EndSpeedOfZeroRaisesTheAdvanceWarning) {
    PluginState s;
    UpdateAtcSignalSpeed(s, 0.0f, 0.0f, 0.0f, 0.0f);
    UpdateAtcRouteSpeed(s, 25.0f, 25.0f, 25.0f);
    EXPECT_EQ(s.atcNextSpeed, 0.0f);
    EXPECT_EQ(s.atcAdvanceWarning, 1);
}

TEST(AtcProfile, RisingCurveChimesUp) {
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    UpdateAtcRouteSpeed(s, 99.0f, 99.0f, 99.0f);
    setSignal(s, 104);
    ASSERT_EQ(s.atcCurrentSpeed, 25.0f) << "from the old curve of 0, but not below the end speed";
    s.playUP = 0;
    s.playDOWN = 0;
    setSignal(s, 110);
    EXPECT_EQ(s.atcCurrentSpeed, 99.0f);
    EXPECT_EQ(s.playUP, 1);
    EXPECT_EQ(s.playDOWN, 0) << "at most one cue per merge";
}

struct CueCase {
    int32_t system;
    int32_t atoState;
    bool cues;
};

constexpr CueCase kCueCases[] = {
    {SYSTEM_ATC, ATO_DISABLED, true},   {SYSTEM_ATC, ATO_IDLE, false},        {SYSTEM_ATC, ATO_CRUISE, false},
    {SYSTEM_NONE, ATO_DISABLED, false}, {SYSTEM_ATS_SN, ATO_DISABLED, false}, {2, ATO_DISABLED, false},
};

TEST(AtcProfile, SpeedCuesOnlyForManualDrivingUnderAtc) {
    for (const CueCase& c : kCueCases) {
        PluginState s = steadyAt75();
        s.trainSystem = c.system;
        s.atoState = c.atoState;
        s.playUP = 0;
        s.playDOWN = 0;
        setSignal(s, 104);  // the curve falls from 75 to 40
        EXPECT_EQ(s.playDOWN != 0, c.cues) << "system " << c.system << ", ato " << c.atoState;
        EXPECT_EQ(s.playUP, 0);
        s.playDOWN = 0;
        setSignal(s, 110);  // and rises to 75 again
        EXPECT_EQ(s.playUP != 0, c.cues) << "system " << c.system << ", ato " << c.atoState;
        EXPECT_EQ(s.playDOWN, 0);
    }
}

TEST(AtcProfile, MergeKeepsItsInvariantsForEverySpeedCombination) {
    constexpr float kSpeeds[] = {-1.0f, 0.0f, 25.0f, 40.0f, 55.0f, 99.0f};
    constexpr float kRemaining[] = {1000.0f, 400.0f, 0.5f, 0.0f, -30.0f};
    for (const float rp : kSpeeds) {
        for (const float rn : kSpeeds) {
            for (const float ra : kSpeeds) {
                for (const float sp : kSpeeds) {
                    for (const float sn : kSpeeds) {
                        for (const float sa : kSpeeds) {
                            for (const float remaining : kRemaining) {
                                PluginState s;
                                s.atcCurrentSpeed = 40.0f;
                                s.atcTotalSectionLength = 1000.0f;
                                s.atcRemainingSectionLength = remaining;
                                s.atcSignalPreviousSpeed = sp;
                                s.atcSignalNextSpeed = sn;
                                s.atcSignalAdvanceSpeed = sa;
                                UpdateAtcRouteSpeed(s, rp, rn, ra);
                                ASSERT_LE(s.atcAdvanceSpeed, s.atcNextSpeed);
                                ASSERT_LE(s.atcNextSpeed, s.atcPreviousSpeed);
                                ASSERT_GE(s.atcCurrentSpeed, 0.0f);
                                if (s.atcPreviousSpeed >= 0.0f) {
                                    ASSERT_LE(s.atcCurrentSpeed, s.atcPreviousSpeed);
                                }
                                ASSERT_FALSE(s.playUP != 0 && s.playDOWN != 0);
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace railcab
