// The vigilance alarm at standstill, the doors-open hold and the stowed-controller hold.
#include "cab/vigilance.h"

#include <gtest/gtest.h>

#include <array>

#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::FrameBuffers;

// Sets up the cab side alone: the standstill comes from the speed each test gives its frame.
// Emergency notch 8 is the brake the stowed-controller hold applies to a moving train.
PluginState liveCabAtAStand() {
    PluginState s;
    s.CABState = CAB_ON;
    s.trainServiceNotch = 7;
    s.trainEmergencyNotch = 8;
    return s;
}

// The expected counts work out at 100 ms a frame. 600 frames use up the 60000 ms, and the frame
// that reaches 0 stays silent; the alarm starts with the next one.
TEST(Vigilance, AlarmsOnThe601stFrameAtAStand) {
    PluginState s = liveCabAtAStand();
    FrameBuffers o;
    for (int frame = 1; frame <= 600; ++frame) {
        Frame f = o.frame(0.0f);
        runVigilanceStage(s, f);
        // A fatal check stops at the first wrong frame instead of repeating the failure up to 600
        // times.
        ASSERT_EQ(o.panel[PANEL_LAMP_EB], 0) << "frame " << frame;
        ASSERT_EQ(o.sound[SOUND_EB], SOUND_CMD_UNCHANGED) << "frame " << frame;
    }
    EXPECT_EQ(s.ebCountdown, 0);
    for (int frame = 601; frame <= 603; ++frame) {
        Frame f = o.frame(0.0f);
        runVigilanceStage(s, f);
        EXPECT_EQ(o.panel[PANEL_LAMP_EB], 1) << "frame " << frame;
        EXPECT_EQ(o.sound[SOUND_EB], SOUND_CMD_CONTINUOUS) << "frame " << frame;
        EXPECT_EQ(f.handles.brake, 0) << "the alarm does not brake";
    }
    // The timer keeps counting during the alarm: three frames of 100 ms below 0.
    EXPECT_EQ(s.ebCountdown, -300);
}

// Runs whole frames instead of the single stage, because the stop command on the sound slot takes
// more than the vigilance stage to produce.
TEST(Vigilance, AHandleMovementEndsTheAlarm) {
    PluginState s = liveCabAtAStand();
    s.TBCState = TBC_ACTIVE;
    // Starts with the timer used up, so the very first frame raises the alarm.
    s.ebCountdown = 0;
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    VehicleState v{};
    v.time = 100;
    runFrame(s, v, panel.data(), sound.data());
    ASSERT_EQ(panel[PANEL_LAMP_EB], 1);
    ASSERT_EQ(sound[SOUND_EB], SOUND_CMD_CONTINUOUS);

    setBrake(s, 5);  // any notch
    // setBrake itself reloads the timer, before any frame runs. The next frame comes 100 ms after
    // the last, which leaves 60000 - 100 = 59900.
    EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs);
    v.time = 200;
    runFrame(s, v, panel.data(), sound.data());
    EXPECT_EQ(panel[PANEL_LAMP_EB], 0);
    EXPECT_EQ(sound[SOUND_EB], SOUND_CMD_STOP);  // the continuous alarm is aged out
    EXPECT_EQ(s.ebCountdown, 59900);
}

TEST(Vigilance, ReloadsWhileMovingWithTheCabOffOrUnderTheAto) {
    struct Case {
        float speed;
        int32_t cab, ato;
    };
    // Each row breaks one condition for the countdown: standing still, cab on, ATO disengaged. A
    // speed of 0.01 in either direction already counts as moving.
    constexpr Case kCases[] = {
        {0.01f, CAB_ON, ATO_DISABLED},
        {-0.01f, CAB_ON, ATO_DISABLED},
        {0.0f, CAB_OFF, ATO_DISABLED},
        {0.0f, CAB_ON, ATO_IDLE},
    };
    for (const Case& c : kCases) {
        PluginState s;
        s.CABState = c.cab;
        s.atoState = c.ato;
        // An expired timer makes both results visible: the reload and the lamp staying dark.
        s.ebCountdown = -500;
        FrameBuffers o;
        Frame f = o.frame(c.speed);
        runVigilanceStage(s, f);
        EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs)
            << "speed " << c.speed << " cab " << c.cab << " ato " << c.ato;
        EXPECT_EQ(o.panel[PANEL_LAMP_EB], 0) << "speed " << c.speed;
    }
}

TEST(Vigilance, TimerSaturatesDuringALongAlarm) {
    PluginState s = liveCabAtAStand();
    // Another 100 ms would give -2147483700, which is 52 below the int32_t minimum. The timer has
    // to stop at that minimum, because a wrap to a large positive value would silence the alarm.
    s.ebCountdown = -2147483600;
    FrameBuffers o;
    Frame f = o.frame(0.0f);
    runVigilanceStage(s, f);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // spelled directly as an int literal.
    EXPECT_EQ(s.ebCountdown, -2147483647 - 1);
    f = o.frame(0.0f);
    runVigilanceStage(s, f);
    EXPECT_EQ(s.ebCountdown, -2147483647 - 1);
    EXPECT_EQ(o.panel[PANEL_LAMP_EB], 1);  // still expired, not a fresh minute
}

TEST(DoorsOpenHold, CutsPowerAndHoldsOnNotchThree) {
    PluginState s;
    s.trainDoorsOpen = 1;
    s.tascEnabled = 1;
    FrameBuffers o;
    // The braces give the brake first and then the power: the driver asks for power 5 with the
    // brake released.
    Frame f = o.frame(0.0f, 100, {0, 5, 1, 0});
    runDoorsOpenHold(s, f);
    EXPECT_EQ(f.handles.power, 0);
    EXPECT_EQ(f.handles.brake, kHoldingNotch);
    EXPECT_EQ(s.atoState, ATO_DISABLED);
    EXPECT_EQ(s.tascEnabled, 1);

    // With the ATO engaged the hold also puts it back to idle and switches TASC off. In the first
    // half the ATO was disabled, and both settings stayed as they were.
    s.atoState = ATO_CRUISE;
    f = o.frame(0.0f, 100, {0, 5, 1, 0});
    runDoorsOpenHold(s, f);
    EXPECT_EQ(s.atoState, ATO_IDLE);
    EXPECT_EQ(s.tascEnabled, 0);

    // With the doors closed the hold must pass the driver's handles through unchanged.
    PluginState closed;
    f = o.frame(0.0f, 100, {0, 5, 1, 0});
    runDoorsOpenHold(closed, f);
    EXPECT_EQ(f.handles.power, 5);
    EXPECT_EQ(f.handles.brake, 0);
}

TEST(TbcStowedHold, BrakesByTheTrainsSpeed) {
    struct Case {
        float speed;
        int32_t wantBrake;
    };
    // The limit is exclusive and the speed is compared with its sign: 0.6 gets the emergency
    // notch, while 0.5 and the reverse speed of -3.0 get holding notch 3.
    constexpr Case kCases[] = {{0.6f, 8}, {0.5f, 3}, {0.0f, 3}, {-3.0f, 3}};
    for (const Case& c : kCases) {
        PluginState s = liveCabAtAStand();
        FrameBuffers o;
        Frame f = o.frame(c.speed, 100, {1, 4, 1, 0});
        runTbcStowedHold(s, f);
        EXPECT_EQ(f.handles.brake, c.wantBrake) << "speed " << c.speed;
        EXPECT_EQ(f.handles.power, 0) << "speed " << c.speed;
    }
}

// At speed 10 the hold would brake with notch 8, so unchanged handles prove that it stood aside.
// The engaged ATO and the active controller are tested apart, since either one is enough.
TEST(TbcStowedHold, LeavesTheHandlesToTheAtoOrAnActiveController) {
    PluginState ato = liveCabAtAStand();
    ato.atoState = ATO_IDLE;
    FrameBuffers o;
    Frame f = o.frame(10.0f, 100, {1, 4, 1, 0});
    runTbcStowedHold(ato, f);
    EXPECT_EQ(f.handles.brake, 1);
    EXPECT_EQ(f.handles.power, 4);

    PluginState active = liveCabAtAStand();
    active.TBCState = TBC_ACTIVE;
    f = o.frame(10.0f, 100, {0, 4, 1, 0});
    runTbcStowedHold(active, f);
    EXPECT_EQ(f.handles.brake, 0);
    EXPECT_EQ(f.handles.power, 4);
}

// The order of the holds in the frame: each assigns the brake outright, so the later wins.
struct FrameRun : test::Train {
    FrameRun() : Train(VehicleSpec{7, 5, 1, 4, 8}) {}
    /// ATC in charge with 40 km/h allowed all along: no protection brake at the speeds used here.
    void atcClearAt40() {
        test::atcInCharge(s);
        s.atcPreviousSpeed = 40.0f;
        s.atcNextSpeed = 40.0f;
        s.atcAdvanceSpeed = 40.0f;
    }
};

// Speed 10 is above the stowed-controller hold's limit of 0.5, so it asks for 8 where the others
// ask for 3. If another hold ran after it, the result would be 3.
TEST(HoldOrder, StowedControllerHoldComesLastOfAll) {
    FrameRun r;  // cab off, doors open, moving: every hold wants the train
    r.s.trainDoorsOpen = 1;
    r.atcClearAt40();
    r.s.trainReverserPos = -1;
    const Handles h = r.frame(10.0f);
    EXPECT_EQ(h.brake, 8);  // emergency from the stowed controller over the notch 3 holds
    EXPECT_EQ(h.power, 0);
}

// The engaged ATO keeps the stowed-controller hold out, which leaves the result between the ATO
// and the doors. Were the ATO to run later, its emergency brake would replace notch 3.
TEST(HoldOrder, DoorsOpenHoldRunsAfterTheAto) {
    FrameRun r;
    r.s.CABState = CAB_ON;
    r.atcClearAt40();
    r.s.atoState = ATO_IDLE;  // the ATO's own hold is the emergency brake while moving
    r.s.trainReverserPos = 1;
    r.s.trainDoorsOpen = 1;
    const Handles h = r.frame(5.0f);
    EXPECT_EQ(h.brake, kHoldingNotch);
}

TEST(HoldOrder, CabOffHoldReplacesTheAtcEmergencyBrake) {
    FrameRun r;  // ATC in charge without a start speed, ATO engaged so the controller hold is out
    test::atcInCharge(r.s);
    r.s.atoState = ATO_CRUISE;
    r.s.trainReverserPos = 1;
    const Handles h = r.frame(0.0f);
    EXPECT_EQ(h.brake, kHoldingNotch);
    // The lamp shows that ATC did call for the emergency brake in this frame; the cab-off hold
    // replaced the handle value, not the indication.
    EXPECT_EQ(r.panel[PANEL_LAMP_ATC_EMG], 1);
}

}  // namespace
}  // namespace railcab
