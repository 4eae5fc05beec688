// Protection indications: power lamps, the system display, the TASC display, and the brake and
// powering lamps drawn from the handles as the frame left them.
#include "protection/indications.h"

#include <gtest/gtest.h>

#include "host/handle_intake.h"
#include "protection/modes.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::StageFrame;
using test::Train;

TEST(ProtectionIndications, AfterInitializeWithEverythingOnAtsSnIsInCharge) {
    Train t;
    initialize(t.s, 0);
    t.frame(0.0f);
    EXPECT_EQ(t.panel[PANEL_LAMP_SN_POWER], 1);
    EXPECT_EQ(t.panel[PANEL_LAMP_SN], 1);
    EXPECT_EQ(t.panel[PANEL_LAMP_P_POWER], 1);
    EXPECT_EQ(t.panel[PANEL_LAMP_ATC_POWER], 1);
    EXPECT_EQ(t.panel[PANEL_DISPLAY_SYSTEM], 2);
    EXPECT_EQ(t.panel[PANEL_DISPLAY_TASC], 2);
    EXPECT_EQ(t.panel[PANEL_TRUE], 1);
}

TEST(ProtectionIndications, AfterInitializeModeOneEveryPowerLampIsOut) {
    Train t;
    initialize(t.s, 1);
    t.frame(0.0f);
    EXPECT_EQ(t.panel[PANEL_LAMP_SN_POWER], 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_SN], 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_P_POWER], 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_ATC_POWER], 0);
    EXPECT_EQ(t.panel[PANEL_DISPLAY_SYSTEM], 1);
    EXPECT_EQ(t.panel[PANEL_DISPLAY_TASC], 1) << "TASC off shows 1, never 0";
}

struct SystemCase {
    int32_t system;
    int32_t atsSn;
    int32_t lampSn;
    int32_t display;
};

constexpr SystemCase kSystemCases[] = {
    {SYSTEM_NONE, ATS_SN_NORMAL, 0, 1},
    {SYSTEM_ATS_SN, ATS_SN_NORMAL, 1, 2},
    {SYSTEM_ATS_SN, ATS_SN_DISABLED, 0, 2},
    {SYSTEM_ATC, ATS_SN_NORMAL, 0, 4},
};

TEST(ProtectionIndications, SystemDisplayAndAtsSnLamp) {
    for (const SystemCase& c : kSystemCases) {
        PluginState s;
        s.trainSystem = c.system;
        s.atsSnState = c.atsSn;
        StageFrame fr(0.0f, 100, Handles{0, 0, 0, 0});
        runProtectionIndicationsStage(s, fr.f);
        EXPECT_EQ(fr.panel[PANEL_LAMP_SN], c.lampSn) << "system " << c.system << ", ATS-SN " << c.atsSn;
        EXPECT_EQ(fr.panel[PANEL_DISPLAY_SYSTEM], c.display) << "system " << c.system;
        EXPECT_EQ(fr.panel[PANEL_LAMP_SN_POWER], c.atsSn == ATS_SN_DISABLED ? 0 : 1);
    }
}

struct LampCase {
    int32_t cancel;
    int32_t brake;
    int32_t power;
    int32_t reverser;
    int32_t brakeLamp;
    int32_t poweringLamp;
};

// Service notches 8, emergency 9.
constexpr LampCase kLampCases[] = {
    {2, 9, 0, 1, 0, 0},                       // the emergency notch does not light the brake lamp
    {2, 8, 0, 0, 1, 0},                       // service brake, any reverser
    {2, 2, 0, -1, 1, 0},                      // the cancel notch itself
    {2, 1, 0, 1, 1, 1},                       // notch 1 on a cancel-notch-2 vehicle: both lamps
    {2, 1, 3, -1, 1, 1},                      // ... with power held too, and backward
    {2, 1, 0, 0, 0, 0},                       // ... but not in neutral
    {2, 0, 3, 1, 0, 1},                       // power without brake
    {2, 0, 3, -1, 0, 1}, {2, 0, 3, 0, 0, 0},  // neutral: never powering
    {2, 0, 0, 1, 0, 0},  {2, 3, 3, 1, 1, 0},  // power under brake is not powering
    {1, 1, 3, 1, 1, 0},  // notch 1 is an ordinary service notch on a cancel-notch-1 vehicle
    {3, 1, 0, 1, 0, 0},  // and below the cancel notch on a cancel-notch-3 one
    {0, 0, 0, 0, 1, 0},  // cancel notch 0: the released brake lights the brake lamp
};

TEST(ProtectionIndications, BrakeAndPoweringLamps) {
    for (const LampCase& c : kLampCases) {
        PluginState s = test::trainWith(VehicleSpec{8, 5, c.cancel, 0, 8});
        StageFrame fr(0.0f, 100, Handles{c.brake, c.power, c.reverser, 0});
        runProtectionIndicationsStage(s, fr.f);
        EXPECT_EQ(fr.panel[PANEL_LAMP_BUREEKI], c.brakeLamp)
            << "cancel " << c.cancel << ", brake " << c.brake << ", power " << c.power << ", reverser "
            << c.reverser;
        EXPECT_EQ(fr.panel[PANEL_LAMP_RIKKOU], c.poweringLamp)
            << "cancel " << c.cancel << ", brake " << c.brake << ", power " << c.power << ", reverser "
            << c.reverser;
    }
}

TEST(ProtectionIndications, HoldingNotchOnACancelNotchTwoVehicleLightsBothLamps) {
    // Through whole frames: the driver powers with notch 3 and holds brake notch 1. The lamps see
    // both, while the returned record has the power cleared under the brake.
    Train t(test::kTestVehicle);
    initialize(t.s, 1);
    t.s.CABState = CAB_ON;
    t.s.TBCState = TBC_ACTIVE;
    setReverser(t.s, 1);
    setPower(t.s, 3);
    setBrake(t.s, 1);
    Handles h = t.frame(10.0f);
    EXPECT_EQ(h.brake, 1);
    EXPECT_EQ(h.power, 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_BUREEKI], 1);
    EXPECT_EQ(t.panel[PANEL_LAMP_RIKKOU], 1);

    setBrake(t.s, 0);
    h = t.frame(10.0f);
    EXPECT_EQ(h.power, 3);
    EXPECT_EQ(t.panel[PANEL_LAMP_BUREEKI], 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_RIKKOU], 1);

    setBrake(t.s, 2);
    t.frame(10.0f);
    EXPECT_EQ(t.panel[PANEL_LAMP_BUREEKI], 1);
    EXPECT_EQ(t.panel[PANEL_LAMP_RIKKOU], 0);
}

TEST(ProtectionIndications, LampsShowTheBrakeOfTheLastHold) {
    // With the cab off the hold assigns notch 3; the brake lamp shows it although the driver
    // has released the brake.
    Train t(test::kTestVehicle);
    initialize(t.s, 1);
    const Handles h = t.frame(0.0f);
    EXPECT_EQ(h.brake, kHoldingNotch);
    EXPECT_EQ(t.panel[PANEL_LAMP_BUREEKI], 1);
}

TEST(ProtectionIndications, UndrivenProtectionSlotsStayDark) {
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    s.atcState = ATC_BRAKE;
    StageFrame fr(0.0f, 100, Handles{9, 5, 1, 0});
    fr.panel.fill(7);
    runProtectionIndicationsStage(s, fr.f);
    // The stage writes its own slots only; the others keep what the frame's reset left.
    for (const int slot : {PANEL_LAMP_SN_EMG, PANEL_LAMP_P_PATTERN, PANEL_LAMP_P_SRV, PANEL_LAMP_P,
                           PANEL_LAMP_FAILURE, PANEL_DISPLAY_ATC_MODE}) {
        EXPECT_EQ(fr.panel[static_cast<size_t>(slot)], 7) << "slot " << slot;
    }
    EXPECT_EQ(fr.panel[PANEL_TRUE], 1);

    Train t;
    initialize(t.s, 0);
    t.frame(0.0f);
    for (const int slot : {PANEL_LAMP_SN_EMG, PANEL_LAMP_P_PATTERN, PANEL_LAMP_P_SRV, PANEL_LAMP_P,
                           PANEL_LAMP_FAILURE, PANEL_DISPLAY_ATC_MODE}) {
        EXPECT_EQ(t.panel[static_cast<size_t>(slot)], 0) << "slot " << slot;
    }
}

}  // namespace
}  // namespace railcab
