// Protection modes: Initialize, the power alarm without a system, the speed cut and the reverser
// hold.
#include "protection/modes.h"

#include <gtest/gtest.h>

#include <limits>

#include "host/handle_intake.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::StageFrame;
using test::Train;

// The vigilance countdown and the stopping distance get odd values first, so the test sees them
// reset and not merely left at a default.
TEST(ProtectionModes, InitializeModeOneSwitchesEverythingOff) {
    PluginState s;
    s.ebCountdown = -500;
    s.tascDistance = 12.0f;
    initialize(s, 1);
    EXPECT_EQ(s.trainSystem, SYSTEM_NONE);
    EXPECT_EQ(s.atsSnState, ATS_SN_DISABLED);
    EXPECT_EQ(s.atsPState, ATS_P_DISABLED);
    EXPECT_EQ(s.atcState, ATC_DISABLED);
    EXPECT_EQ(s.atoState, ATO_DISABLED);
    EXPECT_EQ(s.tascEnabled, 0);
    EXPECT_EQ(s.tascState, TASC_NORMAL);
    EXPECT_EQ(s.tascDistance, kDistanceOutOfReach);
    EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs);
    // This mark is what separates the first call from later ones, which must not change the
    // systems again.
    EXPECT_EQ(s.trainInitialized, 1);

    // The first call chose; a later one of another mode only resets the two counters.
    s.tascDistance = 3.0f;
    s.ebCountdown = 0;
    // On an unused state mode 0 would put ATS-SN in charge and switch ATS-P and ATC on, so the
    // unchanged values below show that the first choice is final.
    initialize(s, 0);
    EXPECT_EQ(s.trainSystem, SYSTEM_NONE);
    EXPECT_EQ(s.atsSnState, ATS_SN_DISABLED);
    EXPECT_EQ(s.atsPState, ATS_P_DISABLED);
    EXPECT_EQ(s.atcState, ATC_DISABLED);
    EXPECT_EQ(s.tascEnabled, 0);
    EXPECT_EQ(s.tascDistance, kDistanceOutOfReach);
    EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs);
}

// Only 1 has a meaning of its own. Negative and extreme values belong to the same group as 0, so
// no mode is rejected.
constexpr int32_t kOtherModes[] = {0, 2, -1, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()};

TEST(ProtectionModes, AnyOtherModePutsAtsSnInChargeWithEverythingOn) {
    for (const int32_t mode : kOtherModes) {
        // Every mode needs its own state, because the systems are chosen only on the first call; a
        // shared one would test just the first mode.
        PluginState s;
        initialize(s, mode);
        EXPECT_EQ(s.trainSystem, SYSTEM_ATS_SN) << "mode " << mode;
        EXPECT_EQ(s.atsSnState, ATS_SN_NORMAL) << "mode " << mode;
        EXPECT_EQ(s.atsPState, ATS_P_NORMAL) << "mode " << mode;
        EXPECT_EQ(s.atcState, ATC_NORMAL) << "mode " << mode;
        EXPECT_EQ(s.atoState, ATO_DISABLED) << "mode " << mode;
        EXPECT_EQ(s.tascEnabled, 1) << "mode " << mode;
        EXPECT_EQ(s.tascState, TASC_NORMAL) << "mode " << mode;
    }
}

// ATS-SN is put in charge only when no system is, so a preset ATC stays. An engaged ATO is moved
// to cruise, while a disabled one stays disabled, as the tests above show.
TEST(ProtectionModes, FirstInitializeKeepsASystemAlreadyInChargeAndCruisesAnEngagedAto) {
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    s.atoState = ATO_IDLE;
    s.tascEnabled = 0;
    s.tascState = TASC_BRAKE;
    initialize(s, 0);
    EXPECT_EQ(s.trainSystem, SYSTEM_ATC);
    EXPECT_EQ(s.atoState, ATO_CRUISE);
    EXPECT_EQ(s.tascState, TASC_BRAKE) << "TASC switched off keeps its state";
}

// Mode 1 leaves no system in charge. The cab stays off, so the hold brakes the train all along,
// yet the alarm still follows the notch the driver has set: 1 is silent and 2 sounds.
TEST(ProtectionModes, NoSystemAlarmSoundsWhilePowerIsAboveNotchOne) {
    Train t(test::kTestVehicle);
    initialize(t.s, 1);
    setPower(t.s, 1);
    t.frame(0.0f);
    // Only the continuous command is ruled out, since what else the slot holds on the first frame
    // does not matter here.
    EXPECT_NE(t.sound[SOUND_ALARM], SOUND_CMD_CONTINUOUS);
    setPower(t.s, 2);
    t.frame(0.0f);
    EXPECT_EQ(t.sound[SOUND_ALARM], SOUND_CMD_CONTINUOUS);
    t.frame(0.0f);
    EXPECT_EQ(t.sound[SOUND_ALARM], SOUND_CMD_CONTINUOUS) << "written again on every frame";
    setPower(t.s, 1);
    t.frame(0.0f);
    EXPECT_EQ(t.sound[SOUND_ALARM], SOUND_CMD_STOP) << "the continuous sound stops once not rewritten";
    t.frame(0.0f);
    EXPECT_EQ(t.sound[SOUND_ALARM], SOUND_CMD_UNCHANGED);
}

TEST(ProtectionModes, AtsSnInChargeRunsNoProtectionStage) {
    // No start speed is known, which ATC would answer with the emergency brake; ATS-SN does nothing.
    Train t(test::kTestVehicle);
    initialize(t.s, 0);
    // With the cab off or the controller inactive a hold would apply a brake of its own and hide
    // whether ATS-SN had asked for one.
    t.s.CABState = CAB_ON;
    t.s.TBCState = TBC_ACTIVE;
    setPower(t.s, 3);
    setReverser(t.s, 1);
    // At 30 km/h the power cut above 14 would also show if it applied, so power 3 proves that
    // ATS-SN in charge keeps it away too.
    const Handles h = t.frame(30.0f);
    EXPECT_EQ(h.brake, 0);
    EXPECT_EQ(h.power, 3);
    EXPECT_NE(t.sound[SOUND_ALARM], SOUND_CMD_CONTINUOUS) << "no power alarm either";
    EXPECT_EQ(t.panel[PANEL_LAMP_ATC], 0);
}

struct SpeedCutCase {
    float speed;
    bool cut;
};

// The size of the speed counts, not its direction, and exactly 14 is still allowed. Both
// infinities count as too fast.
constexpr SpeedCutCase kSpeedCutCases[] = {
    {14.0f, false},
    {14.01f, true},
    {-14.0f, false},
    {-14.5f, true},
    {0.0f, false},
    {std::numeric_limits<float>::infinity(), true},
    {-std::numeric_limits<float>::infinity(), true},
};

TEST(ProtectionModes, NoSystemAtAllCutsPowerAbove14) {
    for (const SpeedCutCase& c : kSpeedCutCases) {
        // A default state has no system in charge and ATC off, which are the two conditions the
        // cut needs.
        PluginState s;
        StageFrame fr(c.speed, 100, Handles{2, 4, 1, 0});
        runSpeedCutAndReverserHold(s, fr.f);
        EXPECT_EQ(fr.f.handles.power, c.cut ? 0 : 4) << "speed " << c.speed;
        EXPECT_EQ(fr.f.handles.brake, 2) << "speed " << c.speed;
    }
}

// Each state breaks one of the two conditions and leaves the other at its default, so either one
// alone is seen to prevent the cut at 30 km/h.
TEST(ProtectionModes, SpeedCutOnlyWithoutSystemAndWithAtcOff) {
    PluginState atcOn;
    atcOn.atcState = ATC_NORMAL;
    StageFrame f1(30.0f, 100, Handles{0, 4, 1, 0});
    runSpeedCutAndReverserHold(atcOn, f1.f);
    EXPECT_EQ(f1.f.handles.power, 4);

    PluginState atsSn;
    atsSn.trainSystem = SYSTEM_ATS_SN;
    StageFrame f2(30.0f, 100, Handles{0, 4, 1, 0});
    runSpeedCutAndReverserHold(atsSn, f2.f);
    EXPECT_EQ(f2.f.handles.power, 4);
}

TEST(ProtectionModes, ReverserHoldNeedsASystemInCharge) {
    for (const int32_t system : {SYSTEM_NONE, SYSTEM_ATS_SN, SYSTEM_ATC, 2}) {
        PluginState s;
        s.trainSystem = system;
        // With ATC on, the speed cut cannot apply, so a change of power here comes from the
        // reverser hold alone.
        s.atcState = ATC_NORMAL;
        s.trainReverserPos = -1;
        StageFrame fr(5.0f, 100, Handles{9, 4, -1, 0});
        runSpeedCutAndReverserHold(s, fr.f);
        const bool held = system != SYSTEM_NONE;
        // The hold assigns its notch and does not take the higher one: 9 goes down to 3 and the
        // power is cleared. Without a system both handles pass through unchanged.
        EXPECT_EQ(fr.f.handles.brake, held ? 3 : 9) << "system " << system;
        EXPECT_EQ(fr.f.handles.power, held ? 0 : 4) << "system " << system;
    }
}

TEST(ProtectionModes, ReverserHoldReplacesAnAtcEmergencyBrake) {
    // ATC in charge without a start speed holds the emergency brake; with the reverser backward
    // the hold, later in the frame, assigns notch 3 over it. Cab on and controller active, so
    // no other hold has a say.
    Train t(test::kTestVehicle);
    t.s.trainSystem = SYSTEM_ATC;
    t.s.atcState = ATC_NORMAL;
    t.s.CABState = CAB_ON;
    t.s.TBCState = TBC_ACTIVE;
    setPower(t.s, 2);
    // In neutral the reverser hold does not act, which lets the ATC demand through first and
    // proves that there is a 9 to replace.
    setReverser(t.s, 0);
    Handles h = t.frame(20.0f);
    EXPECT_EQ(h.brake, 9) << "the emergency brake itself";
    EXPECT_EQ(t.panel[PANEL_LAMP_ATC_EMG], 1);
    setReverser(t.s, -1);
    h = t.frame(20.0f);
    // This depends on the order within the frame. If the hold ran before ATC, or kept the higher
    // brake, the result would still be 9.
    EXPECT_EQ(h.brake, kHoldingNotch);
    EXPECT_EQ(h.power, 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_ATC_EMG], 1) << "ATC still asked for it";
}

}  // namespace
}  // namespace railcab
