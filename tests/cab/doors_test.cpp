// The doors opening and closing at a station stop.
#include "cab/doors.h"

#include <gtest/gtest.h>

#include "core/state.h"

namespace railcab {
namespace {

// Runs on a fresh state, so the click and the door flag depend on no system, cab or controller
// setting.
TEST(DoorOpen, ClicksAndMarksTheDoorsOpen) {
    PluginState s;
    doorOpen(s);
    EXPECT_EQ(s.PlayCLICK3, 1);
    EXPECT_EQ(s.trainDoorsOpen, 1);
}

struct AtcCase {
    int32_t system, atcState;
    int32_t wantSystem, wantAtcState;
};
// The ATC state decides and not the system in charge: in the rows where it is normal or braking,
// ATC ends up in charge and normal, and where it is disabled both values stay as they were.
constexpr AtcCase kAtcCases[] = {
    {SYSTEM_ATC, ATC_BRAKE, SYSTEM_ATC, ATC_NORMAL},             // an intervention ends at the platform
    {SYSTEM_ATS_SN, ATC_NORMAL, SYSTEM_ATC, ATC_NORMAL},         // ATC takes over from ATS-SN
    {SYSTEM_ATS_SN, ATC_DISABLED, SYSTEM_ATS_SN, ATC_DISABLED},  // ATC switched off stays off
    {SYSTEM_NONE, ATC_DISABLED, SYSTEM_NONE, ATC_DISABLED},
};

TEST(DoorOpen, PutsAtcInChargeWhereverItIsSwitchedOn) {
    for (const AtcCase& c : kAtcCases) {
        PluginState s;
        s.trainSystem = c.system;
        s.atcState = c.atcState;
        doorOpen(s);
        EXPECT_EQ(s.trainSystem, c.wantSystem) << "system " << c.system << " atc " << c.atcState;
        EXPECT_EQ(s.atcState, c.wantAtcState) << "system " << c.system << " atc " << c.atcState;
    }
}

// The drop sound belongs to the controller actually moving to its stowed position. The click
// belongs to the doors and comes in addition to it. With the controller not active, a door opening
// cues no drop.
TEST(DoorOpen, StowsAnActiveControllerWithTheDropSound) {
    PluginState s;
    s.TBCState = TBC_ACTIVE;
    doorOpen(s);
    EXPECT_EQ(s.TBCState, TBC_STOW);
    EXPECT_EQ(s.PlayDROP, 1);
    EXPECT_EQ(s.PlayCLICK3, 1);

    PluginState stowed;
    doorOpen(stowed);
    EXPECT_EQ(stowed.PlayDROP, 0);
}

struct TascCase {
    int32_t state;
    float distance, wantDistance;
};
// -1 stands for a stopping point already reached. The TASC state itself is not changed by opening
// the doors; doorClose is what ends the stop, by moving it to TASC_IGNORE.
constexpr TascCase kTascCases[] = {
    {TASC_BRAKE, 0.4f, -1.0f},     // the stopping point counts as reached
    {TASC_PATTERN, 80.0f, -1.0f},  //
    {TASC_IGNORE, 7.0f, 7.0f},     // a stop already ended is left alone
    {TASC_NORMAL, 300.0f, 300.0f},
};

TEST(DoorOpen, MarksTheStoppingPointReachedOnlyDuringATascStop) {
    for (const TascCase& c : kTascCases) {
        PluginState s;
        s.tascState = c.state;
        s.tascDistance = c.distance;
        doorOpen(s);
        EXPECT_EQ(s.tascDistance, c.wantDistance) << "tasc state " << c.state;
        EXPECT_EQ(s.tascState, c.state) << "tasc state " << c.state;
    }
}

// Doors opened again during a stop must not restart a countdown that is already running or take it
// back from Flash, and a disabled countdown must not be switched on by them.
TEST(DoorOpen, StartsTheCountdownOnlyFromOff) {
    constexpr int32_t kCases[][2] = {{CountdownLight_Off, CountdownLight_Normal},
                                     {CountdownLight_Normal, CountdownLight_Normal},
                                     {CountdownLight_Flash, CountdownLight_Flash},
                                     {CountdownLight_Disabled, CountdownLight_Disabled}};
    for (const auto& c : kCases) {
        PluginState s;
        s.CountdownLightState = c[0];
        doorOpen(s);
        EXPECT_EQ(s.CountdownLightState, c[1]) << "from " << c[0];
    }
}

// A state with both announcements ready: the destination in Trigger and marked due, as doorClose
// leaves it after a finished one, and the station announcement armed. The tests below each take
// away one condition.
PluginState awayFromOriginWaitingForDestination() {
    PluginState s;
    s.AtOriginStation = 0.0f;
    s.CABState = CAB_ON;
    s.Destination_AnnounceState = Destination_Announce_Trigger;
    s.AnnounceDestination = 1.0f;
    s.PA_StationState = PA_Station_Arm;
    return s;
}

// The delay is set to 2000 here, in place of the 4000 a fresh state holds. The announcement stage
// counts it down while the machine is in Wait.
TEST(DoorOpen, AwayFromTheOriginStartsTheDestinationDelay) {
    PluginState s = awayFromOriginWaitingForDestination();
    doorOpen(s);
    EXPECT_EQ(s.DestinationDelay, 2000);
    EXPECT_EQ(s.Destination_AnnounceState, Destination_Announce_Wait);
    // The station announcement meets the open doors in the frame, not here.
    EXPECT_EQ(s.PA_StationState, PA_Station_Arm);
}

// The 4000 is simply the value from a fresh state, so finding it shows that the delay was not
// touched. The second half covers the origin, where a dead cab likewise leaves the station machine
// disabled.
TEST(DoorOpen, WithTheCabOffArmsNoAnnouncement) {
    PluginState s = awayFromOriginWaitingForDestination();
    s.CABState = CAB_OFF;
    doorOpen(s);
    EXPECT_EQ(s.DestinationDelay, 4000);
    EXPECT_EQ(s.Destination_AnnounceState, Destination_Announce_Trigger);
    EXPECT_EQ(s.PA_StationState, PA_Station_Arm);

    PluginState origin;
    doorOpen(origin);
    EXPECT_EQ(origin.PA_StationState, PA_Station_Disabled);
}

// Trigger by itself is not enough. AnnounceDestination must be set as well, and without it the
// door opening leaves the destination machine and its delay alone.
TEST(DoorOpen, WithoutADueDestinationAwayFromTheOriginArmsNothing) {
    PluginState s = awayFromOriginWaitingForDestination();
    s.AnnounceDestination = 0.0f;
    doorOpen(s);
    EXPECT_EQ(s.Destination_AnnounceState, Destination_Announce_Trigger);
    EXPECT_EQ(s.DestinationDelay, 4000);
    EXPECT_EQ(s.PA_StationState, PA_Station_Arm);
}

TEST(DoorOpen, AtTheOriginWithTheCabOnStartsTheStationDelay) {
    // Whatever the destination machine holds, the origin chain starts again.
    constexpr int32_t kDestinationStates[] = {Destination_Announce_Disabled, Destination_Announce_Trigger,
                                              Destination_Announce_Done};
    for (int32_t d : kDestinationStates) {
        PluginState s;
        s.CABState = CAB_ON;
        s.Destination_AnnounceState = d;
        // With the destination due and in Trigger, a door opening away from the origin would start
        // its delay. At the origin the station announcement goes first and the destination machine
        // must stay as it is.
        s.AnnounceDestination = 1.0f;
        doorOpen(s);
        EXPECT_EQ(s.PA_StationState, PA_Station_Wait) << "destination state " << d;
        EXPECT_EQ(s.Destination_AnnounceState, d) << "destination state " << d;
        EXPECT_EQ(s.DestinationDelay, 4000) << "destination state " << d;
    }
}

// doorOpen does not check whether the doors are already open, so a second call without a close in
// between repeats its effects. Undoing the first call's results by hand makes those of the second
// visible.
TEST(DoorOpen, RepeatedRunsTheWholeSequenceAgain) {
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    s.atcState = ATC_NORMAL;
    doorOpen(s);
    s.PlayCLICK3 = 0;  // flushed by a frame
    s.atcState = ATC_BRAKE;
    s.TBCState = TBC_ACTIVE;
    doorOpen(s);
    EXPECT_EQ(s.PlayCLICK3, 1);
    EXPECT_EQ(s.atcState, ATC_NORMAL);
    EXPECT_EQ(s.TBCState, TBC_STOW);
    EXPECT_EQ(s.PlayDROP, 1);
    // The exception: the countdown was started by the first call, and the second finds it in
    // Normal and leaves it there.
    EXPECT_EQ(s.CountdownLightState, CountdownLight_Normal);
}

TEST(DoorClose, ReleasesATascStopFor10Metres) {
    constexpr int32_t kStopping[] = {TASC_PATTERN, TASC_BRAKE};
    for (int32_t state : kStopping) {
        PluginState s;
        s.tascState = state;
        // The distance as doorOpen leaves it during a TASC stop. Closing replaces it with 10, so
        // the marker for a reached stopping point does not carry over to the departure.
        s.tascDistance = -1.0f;
        doorClose(s);
        EXPECT_EQ(s.tascState, TASC_IGNORE) << "tasc state " << state;
        EXPECT_EQ(s.tascDistance, 10.0f) << "tasc state " << state;
    }
    // Without a stop in progress, both the state and the distance to the next stopping point must
    // survive the door closing.
    PluginState normal;
    normal.tascDistance = 250.0f;
    doorClose(normal);
    EXPECT_EQ(normal.tascState, TASC_NORMAL);
    EXPECT_EQ(normal.tascDistance, 250.0f);
}

TEST(DoorClose, ClicksClearsTheDoorsAndResetsTheAtoStart) {
    PluginState s;
    s.trainDoorsOpen = 1;
    // A late step of the ATO start. Closing the doors goes straight back to ATOREADY from here.
    s.ATOREADYState = ATOSTART_3;
    doorClose(s);
    EXPECT_EQ(s.trainDoorsOpen, 0);
    EXPECT_EQ(s.PlayCLICK3, 1);
    EXPECT_EQ(s.ATOREADYState, ATOREADY);
}

// Closing the doors prepares the next stop: from Done the machine returns to Trigger and the
// announcement is marked due, the two conditions doorOpen needs away from the origin. One still
// waiting is left to finish and is not marked due.
TEST(DoorClose, RearmsTheDestinationOnlyOnceTheLastHasFinished) {
    PluginState done;
    done.Destination_AnnounceState = Destination_Announce_Done;
    doorClose(done);
    EXPECT_EQ(done.Destination_AnnounceState, Destination_Announce_Trigger);
    EXPECT_EQ(done.AnnounceDestination, 1.0f);

    PluginState waiting;
    waiting.Destination_AnnounceState = Destination_Announce_Wait;
    doorClose(waiting);
    EXPECT_EQ(waiting.Destination_AnnounceState, Destination_Announce_Wait);
    EXPECT_EQ(waiting.AnnounceDestination, 0.0f);
}

// Two closings in a row from a fresh state. PlayCLICK3 is a flag and not a count, so it reads 1
// after both, and the TASC and destination machines stay at rest because neither was in a state
// that closing acts on.
TEST(DoorClose, WithoutADoorOpenStillRunsItsSequence) {
    PluginState s;
    doorClose(s);
    doorClose(s);
    EXPECT_EQ(s.trainDoorsOpen, 0);
    EXPECT_EQ(s.PlayCLICK3, 1);
    EXPECT_EQ(s.tascState, TASC_NORMAL);
    EXPECT_EQ(s.Destination_AnnounceState, Destination_Announce_Disabled);
}

}  // namespace
}  // namespace railcab
