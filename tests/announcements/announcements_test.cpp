// Passenger announcements: PA and radio lamps, station, origin and destination announcements.
#include "announcements/announcements.h"

#include <gtest/gtest.h>

#include "cab/keys.h"
#include "core/numeric.h"
#include "core/state.h"
#include "host/frame.h"
#include "support/train.h"
#include "trackside/beacon.h"

namespace railcab {
namespace {

// The slots that must carry a stop command while the driver's PA is on. PaSilencing checks them
// after a whole frame, DriversPa after the announcement stage alone, so a recording missing here
// goes unchecked in both.
constexpr int kRecordingSlots[] = {SOUND_DEST1, SOUND_DEST1_2, SOUND_DEST2, SOUND_ORIGIN1};

/// The announcement stage alone, one 100 ms frame per call on a clock running from 0.
struct Stage : test::FrameBuffers {
    PluginState s;
    int32_t time = 0;

    // Advances the clock before running the frame, so the first call runs at 100 ms and the
    // fiftieth at 5000 ms. A negative dt moves the clock back by the same amount.
    void run(int32_t dt = 100) {
        time += dt;
        runAt(time, dt);
    }
    // Runs one frame at an absolute time, standing still and with default handles. The time field
    // is left alone, so a later run() goes on from the old clock and not from t.
    void runAt(int32_t t, int32_t dt = 100) {
        Frame f = frameAt(t, 0.0f, dt, Handles{});
        runAnnouncementStage(s, f);
    }
    int32_t paLamp() const { return panel[PANEL_LAMP_PA]; }
};

// The data packs a kind and a length: the hundred thousands give the kind and the rest is
// milliseconds. So 105000 is an automatic announcement (1) of 5000 ms, 212000 a station
// announcement (2) of 12000 ms, and 300500 a radio broadcast (3) of 500 ms.
void beacon(PluginState& s, int32_t data) {
    setBeaconData(s, BeaconData{BEACON_ANNOUNCEMENT, 0, 0.0f, data});
}

// Restates the lamp's blink rule independently of the stage: lit for the first 600 ms of each 1200
// ms period. In C++ the remainder of a negative time is zero or negative, so such a time counts as
// lit.
bool inBlinkPhase(int32_t t) { return t % 1200 < 600; }

// The stage tests the length it finds and then subtracts the frame time. From 5000, fifty frames
// leave exactly 0 with the announcement still running, and the next frame finds 0, ends it and
// still subtracts, leaving -100.
TEST(AutomaticAnnouncement, FiveSecondsEndOnThe51stFrame) {
    Stage st;
    beacon(st.s, 105000);
    ASSERT_EQ(st.s.PAState, PA_AUTO);
    for (int frame = 1; frame <= 50; ++frame) {
        st.run();
        ASSERT_EQ(st.s.PAState, PA_AUTO) << "frame " << frame;
        ASSERT_EQ(st.paLamp(), inBlinkPhase(st.time) ? 1 : 0) << "frame " << frame;
    }
    EXPECT_EQ(st.s.AnnounceLength, 0);
    // This frame runs at 5100 ms, and 5100 % 1200 is 300, so the lamp is still lit although the
    // state is already PA_OFF when the frame returns. It goes dark a frame later.
    st.run();
    EXPECT_EQ(st.s.PAState, PA_OFF);
    EXPECT_EQ(st.s.AnnounceLength, -100);
    EXPECT_EQ(st.paLamp(), inBlinkPhase(st.time) ? 1 : 0);  // the lamp shows the state found
    for (int frame = 52; frame <= 60; ++frame) {
        st.run();
        EXPECT_EQ(st.paLamp(), 0) << "frame " << frame;
    }
    EXPECT_EQ(st.s.AnnounceLength, -100);  // kept until the next announcement loads it
}

// A length of 0 is already run out when the first frame looks at it, so the beacon arms PA_AUTO
// for that one frame. The subtraction still takes place and leaves -100.
TEST(AutomaticAnnouncement, NoLengthEndsOnTheFirstFrame) {
    Stage st;
    beacon(st.s, 100000);
    ASSERT_EQ(st.s.PAState, PA_AUTO);
    st.run();
    EXPECT_EQ(st.s.PAState, PA_OFF);
    EXPECT_EQ(st.s.AnnounceLength, -100);

    Stage ignored;  // kinds without a role and negative data arm nothing
    // All four values go into the same state before a single frame runs, so the checks below cover
    // them together: the PA, the station machine and the radio must all still be at rest.
    for (int32_t data : {512000, -105000, -212000, 0})
        beacon(ignored.s, data);
    ignored.run();
    EXPECT_EQ(ignored.s.PAState, PA_OFF);
    EXPECT_EQ(ignored.s.PA_StationState, PA_Station_Disabled);
    EXPECT_EQ(ignored.s.RadioState, RADIO_STANDBY);
    EXPECT_EQ(ignored.paLamp(), 0);
}

TEST(AutomaticAnnouncement, LampBlinks600On600Off) {
    // The edges of one period: 12599 is 599 into it and lit, 12600 is 600 and dark, 13199 is 1199
    // and dark, 13200 starts the next one. The -1 row keeps its negative remainder, which is below
    // 600 and so lit.
    constexpr int32_t kCases[][2] = {{12599, 1}, {12600, 0}, {13199, 0}, {13200, 1}, {0, 1}, {-1, 1}};
    for (const auto& c : kCases) {
        Stage st;
        st.s.PAState = PA_AUTO;
        // Far longer than the single frame run here, so the announcement cannot end while the lamp
        // is being tested.
        st.s.AnnounceLength = 100000;
        st.runAt(c[0]);
        EXPECT_EQ(st.paLamp(), c[1]) << "time " << c[0];
    }
}

// The two lamp rules side by side. PA_ON depends on the cab and ignores the blink phase, so time
// 700, in the dark half, still gives 1. PA_AUTO depends on the phase and blinks even with the cab
// off.
TEST(PaLamp, DriversPaIsSteadyOnlyInALiveCab) {
    struct Case {
        int32_t pa, cab, time, want;
    };
    constexpr Case kCases[] = {
        {PA_ON, CAB_OFF, 0, 0},   {PA_ON, CAB_ON, 0, 1},      {PA_ON, CAB_ON, 700, 1},
        {PA_AUTO, CAB_OFF, 0, 1}, {PA_AUTO, CAB_OFF, 700, 0}, {PA_OFF, CAB_ON, 0, 0},
    };
    for (const Case& c : kCases) {
        Stage st;
        st.s.PAState = c.pa;
        st.s.CABState = c.cab;
        st.s.AnnounceLength = 100000;
        st.runAt(c.time);
        EXPECT_EQ(st.paLamp(), c.want) << "pa " << c.pa << " cab " << c.cab << " time " << c.time;
    }
}

// The lamp needs a live cab but the timer does not: with the cab off the lamp stays dark while 500
// ms count down to 0 over five frames. The sixth frame finds 0 and returns the radio to standby.
TEST(Radio, BroadcastEndsAfterItsLengthEvenWithTheCabOff) {
    Stage st;
    beacon(st.s, 300500);
    ASSERT_EQ(st.s.RadioState, RADIO_BROADCAST);
    for (int frame = 1; frame <= 5; ++frame) {
        st.run();
        EXPECT_EQ(st.panel[PANEL_LAMP_RADIO], 0) << "frame " << frame;
        EXPECT_EQ(st.s.RadioState, RADIO_BROADCAST) << "frame " << frame;
    }
    st.run();
    EXPECT_EQ(st.s.RadioState, RADIO_STANDBY);
    EXPECT_EQ(st.s.RadioLength, -100);

    Stage live;
    live.s.CABState = CAB_ON;
    beacon(live.s, 300000);  // a broadcast of no length ends on the next frame
    live.runAt(0);
    // The lamp is lit although the broadcast is over when the frame returns, because it shows the
    // state the frame found, as the PA lamp does.
    EXPECT_EQ(live.panel[PANEL_LAMP_RADIO], 1);
    EXPECT_EQ(live.s.RadioState, RADIO_STANDBY);
}

// Uses the whole train and not the stage alone, so the stop commands have to survive the other
// stages of the frame as well. They are expected again on each frame, not just when the PA comes
// on.
TEST(PaSilencing, DriversPaSilencesTheRecordingsEveryFrame) {
    test::Train t;
    t.s.PAState = PA_ON;
    for (int frame = 1; frame <= 3; ++frame) {
        t.frame();
        for (int slot : kRecordingSlots) {
            EXPECT_EQ(t.sound[static_cast<size_t>(slot)], SOUND_CMD_STOP)
                << "slot " << slot << " frame " << frame;
        }
    }
}

/// Away from the origin, a 12 s station announcement armed while the doors are still closed.
Stage stationArmedAwayFromOrigin() {
    Stage st;
    // A fresh state stands at the origin, where the expiring station delay would start the origin
    // announcement with its own length instead of the one the beacon carries.
    st.s.AtOriginStation = 0.0f;
    st.s.CABState = CAB_ON;
    // Puts the 12000 ms aside for the station announcement and arms it. AnnounceLength is not
    // loaded until the door delay runs out.
    beacon(st.s, 212000);
    return st;
}

// While armed with the doors closed, each frame reloads the delay to 2000 and then counts 100 off,
// so it stays at 1900. Once the doors open it counts without a reload: 1800 after the first frame,
// 0 after the nineteenth, and the twentieth finds 0 and triggers.
TEST(StationAnnouncement, MadeOnThe20thFrameAfterTheDoorsOpen) {
    Stage st = stationArmedAwayFromOrigin();
    for (int frame = 1; frame <= 3; ++frame) {
        st.run();
        EXPECT_EQ(st.s.PA_StationState, PA_Station_Arm);
        EXPECT_EQ(st.s.StationDoorDelay, 1900);
    }
    st.s.trainDoorsOpen = 1;
    st.run();
    EXPECT_EQ(st.s.PA_StationState, PA_Station_Wait);
    EXPECT_EQ(st.s.StationDoorDelay, 1800);
    for (int frame = 2; frame <= 19; ++frame)
        st.run();
    EXPECT_EQ(st.s.StationDoorDelay, 0);
    EXPECT_EQ(st.s.PA_StationState, PA_Station_Wait);
    EXPECT_EQ(st.s.PAState, PA_OFF);
    st.run();  // the 20th
    EXPECT_EQ(st.s.PA_StationState, PA_Station_Trigger);
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Cue);
    EXPECT_EQ(st.s.PAState, PA_AUTO);
    // The full 12000 shows that the length is loaded after this frame's countdown of the running
    // announcement. Loaded before it, the value would already be 11900.
    EXPECT_EQ(st.s.AnnounceLength, 12000);
    EXPECT_EQ(st.s.StationDoorDelay, -100);
    // Having triggered, the machine reloads the delay on the next frame and counts that frame off
    // at once, so -100 turns into 1900 and not 2000.
    st.run();
    EXPECT_EQ(st.s.StationDoorDelay, 1900);
}

// The driver's PA does not postpone a station announcement: when the delay runs out the station
// machine moves to Trigger and the destination is cued as usual, but PAState and AnnounceLength
// stay as they were.
TEST(StationAnnouncement, WithTheDriversPaOnIsUsedUpWithoutBeingMade) {
    Stage st = stationArmedAwayFromOrigin();
    st.s.PAState = PA_ON;
    // An arbitrary marker. Unlike 0 or a real length, it makes a write to AnnounceLength visible
    // at the end.
    st.s.AnnounceLength = 777;
    st.s.trainDoorsOpen = 1;
    for (int frame = 1; frame <= 19; ++frame)
        st.run();
    ASSERT_EQ(st.s.PA_StationState, PA_Station_Wait);
    st.run();
    EXPECT_EQ(st.s.PA_StationState, PA_Station_Trigger);
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Cue);
    EXPECT_EQ(st.s.PAState, PA_ON);
    EXPECT_EQ(st.s.AnnounceLength, 777);
}

TEST(StationAnnouncement, CutsARunningAutomaticAnnouncementShort) {
    Stage st = stationArmedAwayFromOrigin();
    st.s.trainDoorsOpen = 1;
    // A delay of 0 in the Wait state is due on the very next frame, which spares the test the
    // twenty frames of waiting.
    st.s.StationDoorDelay = 0;
    st.s.PA_StationState = PA_Station_Wait;
    // Starts an automatic announcement of 30000 ms. The station announcement replaces it instead
    // of queueing behind it, so the length ends at 12000 and the rest of the 30 s is dropped.
    beacon(st.s, 130000);
    ASSERT_EQ(st.s.PAState, PA_AUTO);
    st.run();
    EXPECT_EQ(st.s.PAState, PA_AUTO);
    EXPECT_EQ(st.s.AnnounceLength, 12000);
}

// One frame carries the whole chain: the station delay expires, the origin announcement starts
// with its sound cue and its full 2305 ms, and the destination announcement is marked due and
// cued. Splitting these steps over several frames would break the checks.
TEST(OriginAnnouncement, StartsInTheFrameTheStationDelayRunsOut) {
    Stage st;  // at the origin
    st.s.PA_StationState = PA_Station_Wait;
    st.s.StationDoorDelay = 0;
    st.run();
    EXPECT_EQ(st.s.PA_StationState, PA_Station_Trigger);
    EXPECT_EQ(st.s.PAState, PA_AUTO);
    EXPECT_EQ(st.s.AnnounceLength, 2305);
    EXPECT_EQ(st.s.AnnounceOrigin, 0.0f);
    EXPECT_EQ(st.s.PlayORIGIN1, 1);
    EXPECT_EQ(st.s.AnnounceDestination, 1.0f);
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Cue);
}

/// The destination delay runs out on the next frame.
Stage destinationDue(float announceDestination) {
    Stage st;
    // Code 10 is one the train knows; its recording is 2739 ms long. The destination blind test
    // shows that an unknown code does not use up the due announcement.
    st.s.TrainDestination = 10;
    st.s.DestinationLength = 2739;  // as any earlier frame with the destination set leaves it
    st.s.Destination_AnnounceEnabled = 1.0f;
    st.s.Destination_AnnounceState = Destination_Announce_Wait;
    // In the Wait state the stage triggers on finding 0 or less, so the next frame is the one that
    // starts the announcement.
    st.s.DestinationDelay = 0;
    st.s.AnnounceDestination = announceDestination;
    return st;
}

// The trigger clears PlayDestination again in the same frame, so the recording is cued once. The
// delay is still counted on that frame and ends at -100, while the announcement length stays whole
// at 2739.
TEST(DestinationAnnouncement, StartsWithItsLengthAndSound) {
    Stage st = destinationDue(1.0f);
    st.run();
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Trigger);
    EXPECT_EQ(st.s.PAState, PA_AUTO);
    EXPECT_EQ(st.s.AnnounceLength, 2739);
    EXPECT_EQ(st.s.PlayDEST1, 1);
    EXPECT_EQ(st.s.PlayDestination, 0.0f);
    EXPECT_EQ(st.s.DestinationDelay, -100);
}

// AnnounceDestination decides about the sound alone. At 0 the announcement still occupies the PA
// in PA_AUTO for its 2739 ms, but no recording is cued.
TEST(DestinationAnnouncement, WithoutTheSoundRunsSilently) {
    Stage st = destinationDue(0.0f);
    st.run();
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Trigger);
    EXPECT_EQ(st.s.PAState, PA_AUTO);
    EXPECT_EQ(st.s.AnnounceLength, 2739);
    EXPECT_EQ(st.s.PlayDEST1, 0);
}

// PlayDestination is back at 0 although nothing was played, so switching the PA off afterwards
// does not bring the missed recording back.
TEST(DestinationAnnouncement, WithTheDriversPaOnIsUsedUp) {
    Stage st = destinationDue(1.0f);
    st.s.PAState = PA_ON;
    st.run();
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Trigger);
    EXPECT_EQ(st.s.PAState, PA_ON);
    EXPECT_EQ(st.s.PlayDEST1, 0);
    EXPECT_EQ(st.s.PlayDestination, 0.0f);
}

// The limit is strict: 1.0 still takes the first recording and 1.01 takes the second. The row at
// exactly 1.0 guards against the comparison turning into one that includes the limit.
TEST(DestinationAnnouncement, SoundSlotChosenByTheTrainsSpeed) {
    struct Case {
        float speed;
        int wantSlot, otherSlot;
    };
    constexpr Case kCases[] = {
        {0.0f, SOUND_DEST1, SOUND_DEST1_2},
        {1.0f, SOUND_DEST1, SOUND_DEST1_2},
        {1.01f, SOUND_DEST1_2, SOUND_DEST1},
        {30.0f, SOUND_DEST1_2, SOUND_DEST1},
    };
    for (const Case& c : kCases) {
        test::Train t;  // the whole frame: the recording is chosen where the cues are flushed
        // Takes over the prepared state alone; the train keeps its own clock and buffers.
        t.s = destinationDue(1.0f).s;
        t.frame(c.speed);
        EXPECT_EQ(t.sound[static_cast<size_t>(c.wantSlot)], SOUND_CMD_PLAY_ONCE) << "speed " << c.speed;
        EXPECT_NE(t.sound[static_cast<size_t>(c.otherSlot)], SOUND_CMD_PLAY_ONCE) << "speed " << c.speed;
    }
}

// The cue is followed through to the end of the recording. Frame 1 ends the running announcement,
// loads 4000 and counts to 3900. Frames 2 to 40 take off another 3900 and leave 0, and frame 41
// finds 0 and starts the recording.
TEST(DestinationAnnouncement, FollowsFourSecondsAfterTheCueingAnnouncementEnds) {
    Stage st;
    st.s.TrainDestination = 10;
    st.s.Destination_AnnounceEnabled = 1.0f;
    st.s.AnnounceDestination = 1.0f;
    st.s.Destination_AnnounceState = Destination_Announce_Cue;
    st.s.PAState = PA_AUTO;
    st.s.AnnounceLength = 0;
    st.run();  // the announcement ends, the machine is armed and counts at once
    EXPECT_EQ(st.s.PAState, PA_OFF);
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Wait);
    EXPECT_EQ(st.s.DestinationDelay, 3900);
    for (int frame = 2; frame <= 40; ++frame)
        st.run();
    EXPECT_EQ(st.s.DestinationDelay, 0);
    EXPECT_EQ(st.s.PlayDEST1, 0);
    st.run();
    EXPECT_EQ(st.s.PlayDEST1, 1);
    EXPECT_EQ(st.s.AnnounceLength, 2739);
    // The stage alone does not flush its sound cues, so the test clears this one by hand.
    st.s.PlayDEST1 = 0;
    // After 27 frames 39 ms are left, which is above 0, so frame 28 goes on and takes the count to
    // -61. The frame after that finds it run out and ends the announcement.
    for (int frame = 0; frame < 28; ++frame)
        st.run();  // 2739 ms counted on 28 frames
    EXPECT_EQ(st.s.PAState, PA_AUTO);
    EXPECT_EQ(st.s.AnnounceLength, -61);
    st.run();
    EXPECT_EQ(st.s.PAState, PA_OFF);
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Done);
}

// Destination_AnnounceEnabled keeps its default here. The end of the cueing announcement still
// moves the machine to Arm and loads 4000, but without the enable nothing is counted, so sixty
// frames leave the delay untouched.
TEST(DestinationAnnouncement, StandsStillWhileDisabled) {
    Stage st;
    st.s.Destination_AnnounceState = Destination_Announce_Cue;
    st.s.PAState = PA_AUTO;
    st.s.AnnounceLength = 0;
    st.run();
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Arm);
    EXPECT_EQ(st.s.DestinationDelay, 4000);
    for (int frame = 0; frame < 60; ++frame)
        st.run();
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Arm);
    EXPECT_EQ(st.s.DestinationDelay, 4000);

    st.s.Destination_AnnounceState = Destination_Announce_Wait;  // waiting stands still too
    st.s.DestinationDelay = 0;
    st.run();
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Wait);
    EXPECT_EQ(st.s.DestinationDelay, 0);
}

TEST(DriversPa, InterruptsAnAutomaticAnnouncementWhichDoesNotResume) {
    Stage st;
    st.s.CABState = CAB_ON;
    beacon(st.s, 105000);
    // A cue is pending while the announcement runs. It is taken up when an automatic announcement
    // runs out, so an interruption by the driver must leave it in place.
    st.s.Destination_AnnounceState = Destination_Announce_Cue;
    st.run();
    ASSERT_EQ(st.s.AnnounceLength, 4900);
    // The key handler changes the PA state at once, before a frame runs. The frames after it find
    // PA_ON, stop the countdown at 4900 and write the stop commands.
    keyDown(st.s, KEY_PA);
    EXPECT_EQ(st.s.PAState, PA_ON);
    for (int frame = 0; frame < 3; ++frame) {
        st.run();
        EXPECT_EQ(st.s.AnnounceLength, 4900);  // stops counting
        EXPECT_EQ(st.paLamp(), 1);
        for (int slot : kRecordingSlots)
            EXPECT_EQ(st.sound[static_cast<size_t>(slot)], SOUND_CMD_STOP);
    }
    // The second press goes to PA_OFF and not back to PA_AUTO, so the 4900 ms left over are not
    // counted any further.
    keyDown(st.s, KEY_PA);
    EXPECT_EQ(st.s.PAState, PA_OFF);
    // Sixty frames are 6000 ms, longer than the 4900 ms left, so an announcement that had resumed
    // would have run out and taken up the cue by now.
    for (int frame = 0; frame < 60; ++frame)
        st.run();
    EXPECT_EQ(st.s.PAState, PA_OFF);
    EXPECT_EQ(st.s.AnnounceLength, 4900);
    EXPECT_EQ(st.s.Destination_AnnounceState, Destination_Announce_Cue);  // waits for the next one
}

TEST(DestinationBlind, ShowsTheDestinationOnEveryFrame) {
    Stage st;
    st.run();
    EXPECT_EQ(st.panel[PANEL_DESTINATIONBLIND], 0);
    EXPECT_EQ(st.s.DestinationLength, 0);
    st.s.TrainDestination = 10;
    st.run();
    EXPECT_EQ(st.panel[PANEL_DESTINATIONBLIND], 1);
    EXPECT_EQ(st.s.DestinationLength, 2739);
    st.run();
    EXPECT_EQ(st.panel[PANEL_DESTINATIONBLIND], 1);
    st.s.TrainDestination = 11;  // a code the train does not know
    // Marks the recording due by hand. With an unknown code there is nothing to play, and the mark
    // must survive the frame.
    st.s.PlayDestination = 1.0f;
    st.run();
    EXPECT_EQ(st.panel[PANEL_DESTINATIONBLIND], 0);
    EXPECT_EQ(st.s.PlayDestination, 1.0f);  // stays due
}

// Timers subtract the frame time, so a frame of -100 takes 500 up to 600. At the lower end the
// subtraction is clamped: kInt32Min + 10 less 100 stays at kInt32Min, where wrapping would give a
// large positive length and start the timer anew.
TEST(AnnouncementTimers, NegativeFrameLengthensAndLongExpiryDoesNotWrap) {
    Stage back;
    back.s.PAState = PA_AUTO;
    back.s.AnnounceLength = 500;
    back.run(-100);
    EXPECT_EQ(back.s.AnnounceLength, 600);

    Stage expired;
    expired.s.PAState = PA_AUTO;
    expired.s.AnnounceLength = kInt32Min + 10;
    expired.s.RadioState = RADIO_BROADCAST;
    expired.s.RadioLength = kInt32Min + 10;
    expired.s.PA_StationState = PA_Station_Wait;
    expired.s.StationDoorDelay = kInt32Min + 10;
    expired.s.AtOriginStation = 0.0f;
    // The old announcement ends and the station announcement starts in this one frame, so
    // AnnounceLength shows the new 3000 and not the clamped value of the old timer.
    expired.s.StationLength = 3000;
    expired.run();
    EXPECT_EQ(expired.s.RadioLength, kInt32Min);
    EXPECT_EQ(expired.s.RadioState, RADIO_STANDBY);
    EXPECT_EQ(expired.s.StationDoorDelay, kInt32Min);
    EXPECT_EQ(expired.s.AnnounceLength, 3000);  // the station announcement took over
    EXPECT_EQ(expired.s.PAState, PA_AUTO);
}

}  // namespace
}  // namespace railcab
