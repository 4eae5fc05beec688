// What the train makes of a beacon, as `railcab beacon decode` and the reference tell it, checked
// against what the train does when it passes the beacon.
#include "beacons/describe.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/constants.h"
#include "core/state.h"
#include "trackside/beacon.h"

namespace railcab::beacons {
namespace {

// Checks the words that describeBeacon and summarizeBeacon give for a beacon, the long account and
// the one-line one. Two tests walk tables of type, data and expected text. The other two also pass
// each beacon to a fresh PluginState through setBeaconData and require the text to agree with the
// state this leaves, so a change to the train's rules that the text does not follow fails here.
// kMin and kMax take the digit splitting to both ends of int32.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(BeaconDecode, ShowsNegativeAndOversizedDataAsTheTrainDecodesIt) {
    struct Case {
        int32_t type, data;
        const char* line;
    };
    // Each row looks for one piece of the answer, column spacing included, so a beacon that
    // matters in several lines has several rows. As a section, 1500756555 splits into 1, 500, 75,
    // 65 and 55, and the leading 1 is dropped. A minus sign carries into each group: kMin,
    // -2147483648, gives -2147 minimum and -48 maximum cars.
    constexpr Case kCases[] = {
        {BEACON_STOPPING_POINT, -150, "distance to the stopping point  -150 m"},
        {BEACON_STOPPING_POINT, -150, "maximum cars                    0 cars  (any train)"},
        {BEACON_STOPPING_POINT, kMax, "minimum cars                    2147 cars"},
        {BEACON_STOPPING_POINT, kMax, "distance to the stopping point  3647 m"},
        {BEACON_STOPPING_POINT, kMin, "minimum cars                    -2147 cars"},
        {BEACON_STOPPING_POINT, kMin, "maximum cars                    -48 cars"},
        {BEACON_ATC_SECTION, 1500756555, "section length       500 m"},
        {BEACON_ATC_SECTION, 1500756555, "The digit before the section length (1) is ignored."},
        {BEACON_ATC_SECTION, kMax, "section length       147 m"},
        {BEACON_ATC_SECTION, kMin,
         "section length       -147 m  (negative: the section's end counts as already passed)"},
        {BEACON_ATC_SECTION, kMin, "advance route speed  -48 km/h  (below 0: no speed)"},
        {BEACON_ATC_SECTION, 0, "section length       0 m  (no end in reach: 1000000000 m)"},
        {BEACON_ATC_SECTION, 0, "end route speed      0 km/h  (none given, taken as -1)"},
        {BEACON_ANNOUNCEMENT, -212000, "announcement kind    -2  (no announcement of this kind)"},
        {BEACON_ANNOUNCEMENT, 1105000, "The digits before the kind (1) are ignored."},
        {BEACON_ANNOUNCEMENT, 1105000, "announcement kind    1  (automatic announcement)"},
        {BEACON_CCTV, -1, "neither CCTV screen shows"},
        {BEACON_ORIGIN_COUNTDOWN, 2, "changes nothing"},
        {0, 5, "The train ignores beacons of this type."},
        {-1, 5, "The train ignores beacons of this type."},
        {10, kMin, "The train ignores beacons of this type."},
    };
    for (const Case& c : kCases) {
        const std::string text = describeBeacon(c.type, c.data);
        EXPECT_TRUE(contains(text, c.line)) << "type " << c.type << " data " << c.data << ":\n" << text;
    }
}

TEST(BeaconDecode, SaysWhichTrainsAStoppingPointArmsAsTheTrainDecides) {
    // Every verdict of the decoder agrees with what the train does when it passes the beacon.
    constexpr int32_t kData[] = {6080150, 150, 12000150, 9080150, -150, -6080150, kMax, kMin};
    for (const int32_t data : kData) {
        // Lengths from 0 to 12 fall below, on and above the limits 6 and 8, and reach the minimum
        // of 12 in 12000150.
        for (int32_t cars = 0; cars <= 12; ++cars) {
            // A new state for each pass, so that a pattern armed by one beacon is not read as the
            // answer to the next.
            PluginState s;
            s.trainCars = cars;
            setBeaconData(s, BeaconData{BEACON_STOPPING_POINT, 0, 0.0f, data});
            const bool armed = s.tascState == TASC_PATTERN;
            const std::string text = describeBeacon(BEACON_STOPPING_POINT, data, cars);
            // Only an accepting verdict may hold this phrase; a refusal worded with it would count
            // as a yes.
            const bool said = contains(text, "cars takes it");
            EXPECT_EQ(said, armed) << "data " << data << " cars " << cars << ":\n" << text;
            if (armed) {
                // The expected number comes from the state after the pass, not from the digits of
                // the data, and the cast drops any fraction.
                EXPECT_TRUE(
                    contains(text, "TASC takes " + std::to_string(static_cast<int32_t>(s.tascDistance))));
            }
        }
    }
}

TEST(BeaconDecode, TellsAnAnnouncementThatTheTrainMakesFromOneItIgnores) {
    constexpr int32_t kData[] = {105000, 212000, 300000, 405000, 512000, 5000, -105000, -212000, 1105000};
    for (const int32_t data : kData) {
        PluginState s;
        setBeaconData(s, BeaconData{BEACON_ANNOUNCEMENT, 0, 0.0f, data});
        // Any one of the three leaving its resting value counts as acting on the beacon, which
        // relies on a fresh state starting with all three at rest.
        const bool acted =
            s.PAState != PA_OFF || s.PA_StationState != PA_Station_Disabled || s.RadioState != RADIO_STANDBY;
        const std::string text = describeBeacon(BEACON_ANNOUNCEMENT, data);
        // The search is case-sensitive: the lower-case "no announcement of this kind" beside the
        // kind does not count, only the wording with a capital N.
        EXPECT_EQ(!contains(text, "No announcement"), acted) << "data " << data << ":\n" << text;
    }
}

TEST(BeaconSummary, OneShortLineForTheSimulatorsEventList) {
    struct Case {
        int32_t type, data;
        const char* line;
    };
    // Summaries are compared whole. In 756500 the section length is 0, shown as "open", and the
    // advance speed is 0, shown as "-". "No effect" covers both an unknown type and a known type
    // with data it does not act on.
    constexpr Case kCases[] = {
        {BEACON_STOPPING_POINT, 150, "stopping point in 150 m"},
        {BEACON_STOPPING_POINT, 6080150, "stopping point in 150 m for 6-8 cars"},
        {BEACON_ATC_SECTION, 600756555, "ATC section 600 m, 75/65/55 km/h"},
        {BEACON_ATC_SECTION, 756500, "ATC section open, 75/65/- km/h"},
        {BEACON_ANNOUNCEMENT, 212000, "station announcement, 12000 ms"},
        {BEACON_ANNOUNCEMENT, 512000, "no announcement, 12000 ms"},
        {BEACON_CCTV, CCTV_ON_Surface, "CCTV surface picture"},
        {BEACON_CCTV, 7, "CCTV picture 7"},
        {BEACON_ORIGIN_COUNTDOWN, 0, "left the origin station"},
        {BEACON_ORIGIN_COUNTDOWN, 1, "departure countdown armed"},
        {BEACON_ORIGIN_COUNTDOWN, 5, "type 2, no effect"},
        {BEACON_POWER_RAIL, POWERRAIL_OFF, "power rail gap begins"},
        {BEACON_ATO_PERMISSION, 0, "ATO forbidden"},
        {BEACON_WHISTLE, 1, "whistle allowed"},
        {0, 5, "type 0, no effect"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(summarizeBeacon(c.type, c.data), c.line) << "type " << c.type << " data " << c.data;
    }
}

}  // namespace
}  // namespace railcab::beacons
