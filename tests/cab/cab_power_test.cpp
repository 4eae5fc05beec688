// Cab activation and the cab's services: CCTV, air conditioning, cab light, direction, traction.
#include "cab/cab_power.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "host/frame.h"
#include "support/train.h"

namespace railcab {
namespace {

using test::FrameBuffers;
using test::Train;

// The handles go in with brake 0 and power 4. A dead cab overwrites both, cutting the power and
// applying the holding notch, and asks for the cab light; a live cab lets them through unchanged.
TEST(CabActivation, CabOffHoldsTheTrainAndLightsTheMasterLamp) {
    PluginState s;
    FrameBuffers o;
    Frame f = o.frame(0.0f, 100, {0, 4, 1, 0});
    runCabActivationStage(s, f);
    EXPECT_EQ(f.handles.power, 0);
    EXPECT_EQ(f.handles.brake, kHoldingNotch);
    EXPECT_EQ(o.panel[PANEL_MASTER], 1);
    EXPECT_EQ(s.CABLIGHT_AutoState, CABLIGHT_AUTO_ON);

    s.CABState = CAB_ON;
    // The stage writes its results into the frame's handles, so the second half needs a new frame
    // with the original handles.
    f = o.frame(0.0f, 100, {0, 4, 1, 0});
    runCabActivationStage(s, f);
    EXPECT_EQ(f.handles.power, 4);
    EXPECT_EQ(f.handles.brake, 0);
    EXPECT_EQ(o.panel[PANEL_MASTER], 0);
    EXPECT_EQ(s.CABLIGHT_AutoState, CABLIGHT_AUTO_OFF);
}

// The holding notch is written over whatever brake comes in; it is not the stronger of the two. A
// brake of 8 therefore leaves this stage as kHoldingNotch, which matters to anyone changing the
// order of stages that set the brake.
TEST(CabActivation, CabOffHoldReplacesAnEmergencyBrake) {
    PluginState s;
    FrameBuffers o;
    Frame f = o.frame(20.0f, 100, {8, 0, 1, 0});
    runCabActivationStage(s, f);
    EXPECT_EQ(f.handles.brake, kHoldingNotch);
}

// The lamp is written from the light state worked out on the frame before, so each change of cab
// or switch takes two frames to show. In a dead cab the automatic demand lights it, in a live cab
// the switch does.
TEST(CabLight, ShowsTheLightOneFrameLate) {
    Train r;  // cab off, switch off: the automatic demand lights it
    r.frame();
    EXPECT_EQ(r.panel[PANEL_CABLIGHT], 0);
    r.frame();
    EXPECT_EQ(r.panel[PANEL_CABLIGHT], 1);

    r.s.CABState = CAB_ON;  // the cab comes on, the switch stays off
    r.frame();
    EXPECT_EQ(r.panel[PANEL_CABLIGHT], 1);
    r.frame();
    EXPECT_EQ(r.panel[PANEL_CABLIGHT], 0);

    r.s.CABLIGHT_SWITCHState = CABLIGHT_SWITCHON;  // the driver's switch lights it in a live cab
    r.frame();
    r.frame();
    EXPECT_EQ(r.panel[PANEL_CABLIGHT], 1);
}

// The switch position is kept while the cab is dead, and the unit starts as soon as both the
// switch and the cab are on. The driver does not have to touch the switch again.
TEST(AirConditioning, SwitchedOnInADeadCabWaitsForTheCab) {
    Train r;
    r.s.AC_SWITCHState = AC_SWITCH_ON;
    r.frame();
    EXPECT_EQ(r.s.ACState, AC_OFF);
    EXPECT_NE(r.sound[SOUND_AC_ON], SOUND_CMD_PLAY_ONCE);

    r.s.CABState = CAB_ON;
    r.frame();
    EXPECT_EQ(r.s.ACState, AC_POWERING);
    EXPECT_EQ(r.sound[SOUND_AC_ON], SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(r.sound[SOUND_AC_OFF], SOUND_CMD_STOP);
}

// The switch-on frame does not count. Frame 95 finds 9423 - 9400 = 23 ms, still above 0, and takes
// the timer to -77; frame 96 finds it run out and starts the loop.
TEST(AirConditioning, LoopStartsOnThe96thFrameAfterSwitchOn) {
    Train r;
    r.s.CABState = CAB_ON;
    r.s.AC_SWITCHState = AC_SWITCH_ON;
    r.frame();  // the switch-on frame
    ASSERT_EQ(r.s.ACState, AC_POWERING);
    for (int frame = 1; frame <= 95; ++frame) {
        r.frame();
        ASSERT_NE(r.sound[SOUND_AC_LOOP], SOUND_CMD_CONTINUOUS) << "frame " << frame;
        ASSERT_EQ(r.s.ACState, AC_POWERING) << "frame " << frame;
    }
    EXPECT_EQ(r.s.ACPOWERUPTIME, 9423 - 95 * 100);
    r.frame();
    EXPECT_EQ(r.s.ACState, AC_ON);
    EXPECT_EQ(r.sound[SOUND_AC_LOOP], SOUND_CMD_CONTINUOUS);
    r.frame();  // written again on every frame it runs
    EXPECT_EQ(r.sound[SOUND_AC_LOOP], SOUND_CMD_CONTINUOUS);
    // The timer is reloaded once the unit has left the powering state, ready for the next
    // switch-on.
    EXPECT_EQ(r.s.ACPOWERUPTIME, 9423);
}

// Pins the limit from both sides. A timer found at 0 starts the loop in that frame, while one
// found at 1 keeps powering and is taken to -99, which the following frame would find run out.
TEST(AirConditioning, RunsOnTheFrameThatFindsTheTimerAtZero) {
    PluginState s;
    s.CABState = CAB_ON;
    s.AC_SWITCHState = AC_SWITCH_ON;
    s.ACState = AC_POWERING;
    s.ACPOWERUPTIME = 0;
    FrameBuffers o;
    Frame f = o.frame(0.0f);
    runCabServicesStage(s, f);
    EXPECT_EQ(s.ACState, AC_ON);
    EXPECT_EQ(o.sound[SOUND_AC_LOOP], SOUND_CMD_CONTINUOUS);

    s.ACState = AC_POWERING;
    s.ACPOWERUPTIME = 1;
    f = o.frame(0.0f);
    runCabServicesStage(s, f);
    EXPECT_EQ(s.ACState, AC_POWERING);
    EXPECT_EQ(s.ACPOWERUPTIME, -99);
}

TEST(AirConditioning, SwitchedOffWhilePoweringStopsAndReloads) {
    Train r;
    r.s.CABState = CAB_ON;
    r.s.AC_SWITCHState = AC_SWITCH_ON;
    // One switch-on frame and nine counted ones, which leaves 9423 - 900 = 8523 ms.
    r.frames(10);
    // Without this check the reload tested at the end would also pass if the timer had not moved
    // at all.
    ASSERT_LT(r.s.ACPOWERUPTIME, 9423);
    r.s.AC_SWITCHState = AC_SWITCH_OFF;
    r.frame();
    EXPECT_EQ(r.s.ACState, AC_OFF);
    EXPECT_EQ(r.sound[SOUND_AC_OFF], SOUND_CMD_PLAY_ONCE);
    EXPECT_EQ(r.sound[SOUND_AC_ON], SOUND_CMD_STOP);
    // The switch-off frame stops the start-up sound; the timer is checked a frame later, when the
    // unit is found off and the full time is back.
    r.frame();
    EXPECT_EQ(r.s.ACPOWERUPTIME, 9423);
}

// The loop command follows the state the frame finds, and the switch-off is worked out after it.
// For one frame the loop and the switch-off sound are therefore both commanded, and the stop comes
// on the frame after.
TEST(AirConditioning, LoopStopsTheFrameAfterTheCabGoesOff) {
    Train r;
    r.s.CABState = CAB_ON;
    r.s.AC_SWITCHState = AC_SWITCH_ON;
    r.s.ACState = AC_ON;
    r.frame();
    ASSERT_EQ(r.sound[SOUND_AC_LOOP], SOUND_CMD_CONTINUOUS);
    r.s.CABState = CAB_OFF;
    r.frame();  // the loop is still written on the switch-off frame
    EXPECT_EQ(r.s.ACState, AC_OFF);
    EXPECT_EQ(r.sound[SOUND_AC_LOOP], SOUND_CMD_CONTINUOUS);
    EXPECT_EQ(r.sound[SOUND_AC_OFF], SOUND_CMD_PLAY_ONCE);
    r.frame();
    EXPECT_EQ(r.sound[SOUND_AC_LOOP], SOUND_CMD_STOP);
}

struct GapCase {
    float speed;
    int32_t wantTraction;
};
// The limit itself keeps traction, so 30.0 passes and 29.9 does not. The speed is compared with
// its sign, which is why -5 falls on the slow side.
constexpr GapCase kGapCases[] = {
    {29.9f, TRACTION_OFF},  // slow enough to stall in the gap
    {30.0f, TRACTION_ON},   // fast enough to carry the collector shoes over it
    {-5.0f, TRACTION_OFF},  // reversing counts as slow
    {0.0f, TRACTION_OFF},
};

// Traction acts on the power handle in the same frame: with it lost, a power notch of 4 leaves the
// stage as 0; otherwise the notch passes through.
TEST(Traction, LostInARailGapBelow30KmH) {
    for (const GapCase& c : kGapCases) {
        PluginState s;
        s.POWERRRAILState = POWERRAIL_OFF;
        FrameBuffers o;
        Frame f = o.frame(c.speed, 100, {0, 4, 1, 0});
        runCabServicesStage(s, f);
        EXPECT_EQ(s.TRACTIONState, c.wantTraction) << "speed " << c.speed;
        EXPECT_EQ(f.handles.power, c.wantTraction == TRACTION_ON ? 4 : 0) << "speed " << c.speed;
    }
}

// A loss of traction latches. At 40 km/h a train that still had traction would keep it, but one
// that has lost it does not get it back by speed. A live rail restores it, and the notch of 4
// comes through again in that same frame.
TEST(Traction, StaysLostDownhillUntilTheRailIsLive) {
    PluginState s;
    s.POWERRRAILState = POWERRAIL_OFF;
    FrameBuffers o;
    Frame f = o.frame(20.0f, 100, {0, 4, 1, 0});
    runCabServicesStage(s, f);
    ASSERT_EQ(s.TRACTIONState, TRACTION_OFF);
    f = o.frame(40.0f, 100, {0, 4, 1, 0});  // rolling faster downhill through the gap
    runCabServicesStage(s, f);
    EXPECT_EQ(s.TRACTIONState, TRACTION_OFF);
    EXPECT_EQ(f.handles.power, 0);
    s.POWERRRAILState = POWERRAIL_ON;
    f = o.frame(40.0f, 100, {0, 4, 1, 0});
    runCabServicesStage(s, f);
    EXPECT_EQ(s.TRACTIONState, TRACTION_ON);
    EXPECT_EQ(f.handles.power, 4);
}

TEST(Traction, AnUnknownRailValueChangesNothing) {
    PluginState on;
    // 2 is neither POWERRAIL_OFF nor POWERRAIL_ON. At a standstill, reading it as off would cut
    // traction here, and reading it as on would restore it in the second half below.
    on.POWERRRAILState = 2;
    FrameBuffers o;
    Frame f = o.frame(0.0f);
    runCabServicesStage(on, f);
    EXPECT_EQ(on.TRACTIONState, TRACTION_ON);

    PluginState off;
    off.POWERRRAILState = 2;
    off.TRACTIONState = TRACTION_OFF;
    f = o.frame(0.0f);
    runCabServicesStage(off, f);
    EXPECT_EQ(off.TRACTIONState, TRACTION_OFF);
}

TEST(Cctv, EachPictureLightsItsOwnScreen) {
    // Each row holds the picture, then the first and the second screen. The value 3 matches no
    // picture and must leave both screens dark.
    constexpr int32_t kCases[][3] = {
        {CCTV_OFF, 0, 0}, {CCTV_ON_Tube, 1, 0}, {CCTV_ON_Surface, 0, 1}, {3, 0, 0}};
    for (const auto& c : kCases) {
        PluginState s;
        s.CCTVState = c[0];
        FrameBuffers o;
        Frame f = o.frame(0.0f);
        runCabServicesStage(s, f);
        EXPECT_EQ(o.panel[PANEL_CCTV_SCREEN], c[1]) << "picture " << c[0];
        EXPECT_EQ(o.panel[PANEL_CCTV_SCREEN2], c[2]) << "picture " << c[0];
    }
}

TEST(Direction, ForwardOnceTheCabHasBeenOn) {
    PluginState s;
    FrameBuffers o;
    Frame f = o.frame(0.0f);
    runCabServicesStage(s, f);
    EXPECT_EQ(o.panel[PANEL_DIRECTION], 0);
    // Sets the direction directly with the cab off. The lamp follows DirectionSetting and not the
    // present cab state, so it stays lit after the cab is switched off.
    s.DirectionSetting = Direction_F;
    s.CABState = CAB_OFF;
    f = o.frame(0.0f);
    runCabServicesStage(s, f);
    EXPECT_EQ(o.panel[PANEL_DIRECTION], 1);
}

// Subtracting -1000 adds 1000, and 2147483600 + 1000 lies 953 above the largest 32-bit value. The
// timer stops at 2147483647; wrapping would make it negative, and the next frame would take the
// power-up for finished.
TEST(AirConditioning, PowerUpTimerSaturatesUnderAHugeNegativeFrame) {
    PluginState s;
    s.CABState = CAB_ON;
    s.AC_SWITCHState = AC_SWITCH_ON;
    s.ACState = AC_POWERING;
    s.ACPOWERUPTIME = 2147483600;
    FrameBuffers o;
    Frame f = o.frame(0.0f, -1000);  // the host's clock ran backwards
    runCabServicesStage(s, f);
    EXPECT_EQ(s.ACPOWERUPTIME, 2147483647);
    EXPECT_EQ(s.ACState, AC_POWERING);
}

}  // namespace
}  // namespace railcab
