// Trackside beacons: the decimal fields of every type and what each type changes.
#include "trackside/beacon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "protection/atc_profile.h"
#include "protection/atc_supervision.h"
#include "support/train.h"

namespace railcab {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Only the type and the data matter to these tests; the two fields between them are held at 0.
void beacon(PluginState& s, int32_t type, int32_t data) { setBeaconData(s, BeaconData{type, 0, 0.0f, data}); }

using test::StatePair;

// `check` sees the state after the beacon and cannot change it. It is a plain function pointer, so
// several rows can share one check.
struct ExampleCase {
    int32_t type;
    int32_t data;
    void (*check)(const PluginState&);
};

// 6080150 splits from the right into 0150 for the distance, 08 for the most cars and 6 for the
// fewest. The plain 150 leaves both car fields at 0 and gives the same result.
void checkStoppingPointAt150(const PluginState& s) {
    EXPECT_EQ(s.tascState, TASC_PATTERN);
    EXPECT_EQ(s.tascDistance, 150.0f);
}

// 500756555 reads as 500, 75, 65, 55: the section length in metres and then three speeds. The
// remaining length starts out equal to the total.
void checkSection500(const PluginState& s) {
    EXPECT_EQ(s.atcTotalSectionLength, 500.0f);
    EXPECT_EQ(s.atcRemainingSectionLength, 500.0f);
    EXPECT_EQ(s.atcRoutePreviousSpeed, 75.0f);
    EXPECT_EQ(s.atcRouteNextSpeed, 65.0f);
    EXPECT_EQ(s.atcRouteAdvanceSpeed, 55.0f);
}

// 105000 reads as kind 1 with a length of 05000. The destination flag, set before the beacon, is
// cleared by this kind, while the enable flag stays.
void checkAutomatic5000(const PluginState& s) {
    EXPECT_EQ(s.Announcetype, 1.0f);
    EXPECT_EQ(s.PAState, PA_AUTO);
    EXPECT_EQ(s.AnnounceLength, 5000);
    EXPECT_EQ(s.AnnounceDestination, 0.0f);
    EXPECT_EQ(s.Destination_AnnounceEnabled, 1.0f) << "only kind 4 ends the destination announcements";
}

// An 8-car train; before each beacon the destination announcement is due and enabled.
constexpr ExampleCase kExamples[] = {
    {6, 6080150, checkStoppingPointAt150},   // 6 to 8 cars, 150 m
    {6, 12000150, checkStoppingPointAt150},  // maximum 0: every train, whatever the minimum
    {6, 150, checkStoppingPointAt150},
    {6, -150,
     [](const PluginState& s) {
         EXPECT_EQ(s.tascState, TASC_PATTERN);
         EXPECT_EQ(s.tascDistance, -150.0f);
     }},
    {7, 500756555, checkSection500},
    {7, 1500756555, checkSection500},  // a tenth digit is ignored
    {7, 756500,
     [](const PluginState& s) {
         // 756500 is 000, 75, 65, 00. A length of 0 is replaced by the out of reach distance, and
         // a last speed of 0 by -1.
         EXPECT_EQ(s.atcTotalSectionLength, kDistanceOutOfReach);
         EXPECT_EQ(s.atcRemainingSectionLength, kDistanceOutOfReach);
         EXPECT_EQ(s.atcRoutePreviousSpeed, 75.0f);
         EXPECT_EQ(s.atcRouteNextSpeed, 65.0f);
         EXPECT_EQ(s.atcRouteAdvanceSpeed, -1.0f);
     }},
    {9, 212000,
     [](const PluginState& s) {
         // Kind 2 goes to the station announcement, with its own state and length, and leaves
         // `PAState` off.
         EXPECT_EQ(s.Announcetype, 2.0f);
         EXPECT_EQ(s.PA_StationState, PA_Station_Arm);
         EXPECT_EQ(s.StationLength, 12000);
         EXPECT_EQ(s.PAState, PA_OFF);
     }},
    {9, 105000, checkAutomatic5000},
    {9, 1105000, checkAutomatic5000},  // the seventh digit is ignored
    {9, -212000,
     [](const PluginState& s) {
         // The sign carries over to the kind. -2 matches no kind, so it is stored but starts
         // nothing, and the destination flag set beforehand stays at 1.
         EXPECT_EQ(s.Announcetype, -2.0f);
         EXPECT_EQ(s.PA_StationState, PA_Station_Disabled);
         EXPECT_EQ(s.StationLength, 0);
         EXPECT_EQ(s.PAState, PA_OFF);
         EXPECT_EQ(s.AnnounceDestination, 1.0f);
     }},
};

TEST(Beacon, DecodesTheExamples) {
    for (const ExampleCase& c : kExamples) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", data " + std::to_string(c.data));
        PluginState s;
        // Eight cars is the upper end of the 6 to 8 range in the first example. The two flags
        // start at 1 so that a check can tell a cleared flag from an untouched one.
        s.trainCars = 8;
        s.AnnounceDestination = 1.0f;
        s.Destination_AnnounceEnabled = 1.0f;
        beacon(s, c.type, c.data);
        c.check(s);
    }
}

TEST(Beacon, StoppingPointAppliesByCarCount) {
    for (int32_t cars = 4; cars <= 10; ++cars) {
        PluginState s;
        s.trainCars = cars;
        beacon(s, 6, 6080150);
        // Both ends of the range count. For 4, 5, 9 and 10 cars the beacon must leave the state
        // and the distance as they were.
        const bool applies = cars >= 6 && cars <= 8;
        EXPECT_EQ(s.tascState, applies ? TASC_PATTERN : TASC_NORMAL) << "cars " << cars;
        EXPECT_EQ(s.tascDistance, applies ? 150.0f : kDistanceOutOfReach) << "cars " << cars;
    }
}

TEST(Beacon, StoppingPointOnlyMovesTheMarkInOtherStates) {
    // Only a train in `TASC_NORMAL` is moved to `TASC_PATTERN`. In these three states the state is
    // kept and the old distance of 4 m is replaced.
    for (const int32_t state : {TASC_PATTERN, TASC_BRAKE, TASC_IGNORE}) {
        PluginState s;
        s.tascState = state;
        s.tascDistance = 4.0f;
        beacon(s, 6, 150);
        EXPECT_EQ(s.tascState, state);
        EXPECT_EQ(s.tascDistance, 150.0f);
    }
}

TEST(Beacon, SectionWithAllFieldsZero) {
    PluginState s;
    // A remaining length of 12 is set first so that the zero beacon can be seen to overwrite it.
    s.atcRemainingSectionLength = 12.0f;
    beacon(s, 7, 0);
    EXPECT_EQ(s.atcTotalSectionLength, kDistanceOutOfReach);
    EXPECT_EQ(s.atcRemainingSectionLength, kDistanceOutOfReach);
    EXPECT_EQ(s.atcRoutePreviousSpeed, 0.0f) << "a start of 0 stays 0";
    EXPECT_EQ(s.atcRouteNextSpeed, -1.0f);
    EXPECT_EQ(s.atcRouteAdvanceSpeed, -1.0f);
}

TEST(Beacon, SectionMovesTheSignalWindowOnBeforeMerging) {
    PluginState s;
    // Four different speeds make the move visible: 75, 65, 55, 40 become 65, 55, 40, 40, the last
    // one being kept because nothing follows it. Merging before the move would leave 75, 65, 55 as
    // the allowed speeds.
    s.atcSignalPreviousSpeed = 75.0f;
    s.atcSignalNextSpeed = 65.0f;
    s.atcSignalAdvanceSpeed = 55.0f;
    s.atcSignalAdvanceTwoSpeed = 40.0f;
    s.atcCurrentSpeed = 99.0f;  // above every new speed: the start-speed rule stays out of it
    beacon(s, 7, 500999999);
    EXPECT_EQ(s.atcSignalPreviousSpeed, 65.0f);
    EXPECT_EQ(s.atcSignalNextSpeed, 55.0f);
    EXPECT_EQ(s.atcSignalAdvanceSpeed, 40.0f);
    EXPECT_EQ(s.atcSignalAdvanceTwoSpeed, 40.0f);
    // The merge saw the moved window: the route allows 99 everywhere.
    EXPECT_EQ(s.atcPreviousSpeed, 65.0f);
    EXPECT_EQ(s.atcNextSpeed, 55.0f);
    EXPECT_EQ(s.atcAdvanceSpeed, 40.0f);
    EXPECT_EQ(s.atcAdvanceWarning, 1);
}

TEST(Beacon, SectionCuesOnlyThroughTheMerge) {
    PluginState s;
    s.trainSystem = SYSTEM_ATC;
    UpdateAtcSignalSpeed(s, 75.0f, 75.0f, 75.0f, 75.0f);
    s.atcCurrentSpeed = 75.0f;
    // The cue is reset after the setup so that what is found below comes from the beacon alone.
    // The data gives 75, 55, 55 against a signal of 75 throughout, so the route pulls the merged
    // speeds down.
    s.playDOWN = 0;
    beacon(s, 7, 500755555);
    EXPECT_EQ(s.playDOWN, 1);
    EXPECT_EQ(s.playUP, 0);
}

// Each row pairs the state before the beacon with the state expected after it. `kind` is the
// stored `Announcetype`, which is set even when the announcement is dropped.
struct AnnouncementCase {
    int32_t data;
    int32_t paBefore;
    int32_t radioBefore;
    int32_t paAfter;
    int32_t announceLength;
    int32_t radioAfter;
    int32_t radioLength;
    float destinationsEnabled;
    float kind;
};

// A dropped kind 4 must not end the destination announcements either, as the row with `PA_ON`
// shows. A radio message of length 0 still starts a broadcast, so the state and not the length
// tells that one runs.
constexpr AnnouncementCase kAnnouncementCases[] = {
    {105000, PA_ON, RADIO_STANDBY, PA_ON, 0, RADIO_STANDBY, 0, 1.0f, 1.0f},      // dropped: the driver speaks
    {105000, PA_AUTO, RADIO_STANDBY, PA_AUTO, 0, RADIO_STANDBY, 0, 1.0f, 1.0f},  // dropped: one already runs
    {405000, PA_OFF, RADIO_STANDBY, PA_AUTO, 5000, RADIO_STANDBY, 0, 0.0f, 4.0f},
    {405000, PA_ON, RADIO_STANDBY, PA_ON, 0, RADIO_STANDBY, 0, 1.0f, 4.0f},
    {300000, PA_OFF, RADIO_STANDBY, PA_OFF, 0, RADIO_BROADCAST, 0, 1.0f, 3.0f},  // a message of length 0
    {307000, PA_OFF, RADIO_BROADCAST, PA_OFF, 0, RADIO_BROADCAST, 0, 1.0f,
     3.0f},  // dropped during a broadcast
    {512000, PA_OFF, RADIO_STANDBY, PA_OFF, 0, RADIO_STANDBY, 0, 1.0f, 5.0f},
    {12000, PA_OFF, RADIO_STANDBY, PA_OFF, 0, RADIO_STANDBY, 0, 1.0f, 0.0f},
};

TEST(Beacon, AnnouncementKindsAndTheirConditions) {
    for (const AnnouncementCase& c : kAnnouncementCases) {
        PluginState s;
        s.PAState = c.paBefore;
        s.RadioState = c.radioBefore;
        s.Destination_AnnounceEnabled = 1.0f;
        beacon(s, 9, c.data);
        const std::string where = "data " + std::to_string(c.data) + ", PA " + std::to_string(c.paBefore);
        EXPECT_EQ(s.Announcetype, c.kind) << where;
        EXPECT_EQ(s.PAState, c.paAfter) << where;
        EXPECT_EQ(s.AnnounceLength, c.announceLength) << where;
        EXPECT_EQ(s.RadioState, c.radioAfter) << where;
        EXPECT_EQ(s.RadioLength, c.radioLength) << where;
        EXPECT_EQ(s.Destination_AnnounceEnabled, c.destinationsEnabled) << where;
        // No row has kind 2, so the station announcement must stay disabled throughout.
        EXPECT_EQ(s.PA_StationState, PA_Station_Disabled) << where;
    }
}

TEST(Beacon, StationAnnouncementIsNeverDropped) {
    PluginState s;
    // Everything that could hold the announcement back is in place: the driver is speaking and an
    // earlier station announcement of 9000 is waiting. The new one takes over its state and
    // length.
    s.PAState = PA_ON;
    s.PA_StationState = PA_Station_Wait;
    s.StationLength = 9000;
    beacon(s, 9, 212000);
    EXPECT_EQ(s.PA_StationState, PA_Station_Arm);
    EXPECT_EQ(s.StationLength, 12000);
}

TEST(Beacon, OriginAndCountdownBeacon) {
    PluginState left;
    beacon(left, 2, 0);
    EXPECT_EQ(left.AtOriginStation, 0.0f);
    // The second beacon shows that 0 clears the flag and does not toggle it.
    beacon(left, 2, 0);
    EXPECT_EQ(left.AtOriginStation, 0.0f);

    PluginState armed;
    // A countdown of 300 with a flashing light is already under way, so the test shows that data 1
    // starts over at 20000 with the light off.
    armed.Countdown = 300;
    armed.CountdownLightState = CountdownLight_Flash;
    beacon(armed, 2, 1);
    EXPECT_EQ(armed.Countdown, 20000);
    EXPECT_EQ(armed.CountdownLightState, CountdownLight_Off);
    EXPECT_EQ(armed.AtOriginStation, 1.0f);

    StatePair p;
    beacon(p.changed, 2, 2);
    EXPECT_TRUE(p.same()) << "any other value does nothing";
}

TEST(Beacon, AtoPermission) {
    PluginState forbid;
    forbid.CountdownLightState = CountdownLight_Flash;
    // Data 0 also disables the countdown light; the two blocks below show that other data leave
    // the light alone.
    beacon(forbid, 4, 0);
    EXPECT_EQ(forbid.atoAvailable, 0);
    EXPECT_EQ(forbid.CountdownLightState, CountdownLight_Disabled);

    PluginState permit;
    permit.atoAvailable = 0;
    permit.CountdownLightState = CountdownLight_Flash;
    beacon(permit, 4, 1);
    EXPECT_EQ(permit.atoAvailable, 1);
    EXPECT_EQ(permit.CountdownLightState, CountdownLight_Flash);

    PluginState odd;
    beacon(odd, 4, -7);
    EXPECT_EQ(odd.atoAvailable, -7) << "stored unchanged";
    EXPECT_EQ(odd.CountdownLightState, CountdownLight_Off);
}

TEST(Beacon, PlainValueTypesStoreTheirDataUnchanged) {
    // The extremes show that these types neither split the data into digits nor limit its range.
    for (const int32_t data : {0, 1, 2, 3, -1, kMin, kMax}) {
        PluginState s;
        beacon(s, 1, data);
        beacon(s, 3, data);
        beacon(s, 8, data);
        EXPECT_EQ(s.CCTVState, data);
        EXPECT_EQ(s.POWERRRAILState, data);
        EXPECT_EQ(s.WHISTLEState, data);
    }
}

TEST(Beacon, TypesWithoutARoleChangeNothing) {
    for (const int32_t type : {0, 5, 10, 11, -1, -7, kMin, kMax}) {
        // The data include values that mean something to types 6 and 7, so a type wrongly handled
        // like one of those would change the state.
        for (const int32_t data : {0, 1, 150, 6080150, 500756555, -150, kMin, kMax}) {
            StatePair p;
            beacon(p.changed, type, data);
            EXPECT_TRUE(p.same()) << "type " << type << ", data " << data;
        }
    }
}

TEST(Beacon, ExtremeDataDecodesWithoutOverflow) {
    // INT32_MIN: section -147 m, speeds -48, -36, -48; stopping point for 2147..-48 cars (none);
    // announcement kind -4.
    PluginState section;
    // -2147483648 is cut into -2147, -48, -36, -48, and the length keeps three digits, -147.
    // Division and remainder in C++ round toward zero, so each field keeps the sign; negating the
    // data first would overflow. Only 0 is replaced by -1 or the out of reach distance, so the
    // negative values stand.
    beacon(section, 7, kMin);
    EXPECT_EQ(section.atcTotalSectionLength, -147.0f);
    EXPECT_EQ(section.atcRemainingSectionLength, -147.0f);
    EXPECT_EQ(section.atcRoutePreviousSpeed, -48.0f);
    EXPECT_EQ(section.atcRouteNextSpeed, -36.0f);
    EXPECT_EQ(section.atcRouteAdvanceSpeed, -48.0f);

    StatePair stop;
    // The upper car limit decodes to -48, which is neither 0 for every train nor a count any train
    // could stay within.
    beacon(stop.changed, 6, kMin);
    EXPECT_TRUE(stop.same());

    PluginState announcement;
    beacon(announcement, 9, kMin);
    EXPECT_EQ(announcement.Announcetype, -4.0f);
    EXPECT_EQ(announcement.PAState, PA_OFF);

    PluginState high;
    beacon(high, 7, kMax);
    EXPECT_EQ(high.atcTotalSectionLength, 147.0f);
    EXPECT_EQ(high.atcRoutePreviousSpeed, 48.0f);
    EXPECT_EQ(high.atcRouteNextSpeed, 36.0f);
    EXPECT_EQ(high.atcRouteAdvanceSpeed, 47.0f);
    // The section beacon before it left `PAState` off, so kind 4 can start. Its length is the last
    // five digits of 2147483647, 83647.
    beacon(high, 9, kMax);
    EXPECT_EQ(high.Announcetype, 4.0f);
    EXPECT_EQ(high.PAState, PA_AUTO);
    EXPECT_EQ(high.AnnounceLength, 83647);

    // This loop has no expectations; it runs the types with a role and their neighbours through
    // both extremes so that a crash or an overflow check can show.
    for (int32_t type = -1; type <= 11; ++type) {
        PluginState s;
        beacon(s, type, kMin);
        beacon(s, type, kMax);
    }
}

TEST(Beacon, SupervisionStaysSoundOverANegativeSection) {
    // A route beacon with negative data (a -500 m section starting at 0 km/h), then a long run
    // backwards: the remaining length rises above 0 against the negative section length. The
    // curve stays a number and ATC holds the train against rolling back.
    PluginState s;
    test::atcInCharge(s);
    // The three notches differ so that the brake of 8 expected below can only be the service
    // notch, not the emergency notch of 9.
    s.trainCancelNotch = 2;
    s.trainServiceNotch = 8;
    s.trainEmergencyNotch = 9;
    UpdateAtcSignalSpeed(s, 75.0f, 75.0f, 75.0f, 75.0f);
    beacon(s, 7, -500000000);
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    for (int frame = 0; frame < 400; ++frame) {
        // The frame is built anew each time and carries no brake of 8, so the ATC has to apply it
        // in every frame. The panel and sound arrays live outside the loop and are passed by
        // pointer.
        Frame f{-72.0f, 0, 100, Handles{0, 0, -1, 0}, panel.data(), sound.data()};
        // The curve is worked out from the distance as it stood after the previous frame, since
        // `integrateDistance` moves the train only afterwards.
        runAtcStage(s, f, atcBrakingCurveSquare(s));
        integrateDistance(s, f);
        // A square root of a negative number would give NaN. The assertions stop at the first bad
        // frame instead of reporting up to 400.
        ASSERT_FALSE(std::isnan(s.atcCurrentSpeed)) << "frame " << frame;
        ASSERT_EQ(f.handles.brake, 8) << "frame " << frame;
    }
    // This proves that the run went far enough, from -500 to past 0; otherwise the checks in the
    // loop would not have covered a positive remaining length.
    EXPECT_GT(s.atcRemainingSectionLength, 0.0f);
}

}  // namespace
}  // namespace railcab
