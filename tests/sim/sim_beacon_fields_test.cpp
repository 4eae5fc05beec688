// Beacons placed by their named fields read back, through the plug-in's own decoders, as exactly
// the fields the author gave; fields that do not fit are refused with the field named.
#include <gtest/gtest.h>

#include <vector>

#include "sim/beacon_fields.h"
#include "trackside/beacon.h"

namespace railcab::sim {
namespace {

// Packs named fields into a beacon number with encodeBeacon, then reads it back with the train's
// decoders or checks how it was refused. Tables of cases feed the loops, and no state passes from
// one row to the next. This helper serves the cases that must succeed: a refusal is recorded as a
// test failure and {-1, -1} is returned, so the test runs on without reading an empty result. Rows
// that may be refused call encodeBeacon directly and look into the error.
EncodedBeacon encode(const char* kind, std::vector<BeaconFieldValue> fields) {
    BeaconEncodeError error;
    const auto b = encodeBeacon(kind, fields, error);
    EXPECT_TRUE(b.has_value()) << kind << ": " << error.message;
    return b.value_or(EncodedBeacon{-1, -1});
}

struct SectionCase {
    int64_t length, start, end, advance;
};
// The data is length * 1000000 + start * 10000 + end * 100 + advance. {600, 75, 65, 55} makes
// 600756555; {1, 0, 99, 1} makes 1009901, where a zero group beside used ones shows up any spill
// between them.
constexpr SectionCase kSections[] = {{0, 0, 0, 0}, {999, 99, 99, 99}, {600, 75, 65, 55}, {1, 0, 99, 1}};

TEST(SimBeaconFields, AtcSectionRoundTripsAtTheFieldLimits) {
    for (const SectionCase& c : kSections) {
        const EncodedBeacon b =
            encode("atc_section",
                   {{"length", c.length}, {"start", c.start}, {"end", c.end}, {"advance", c.advance}});
        const AtcSection a = decodeAtcSection(b.data);
        EXPECT_EQ(b.type, BEACON_ATC_SECTION);
        EXPECT_EQ(a.length, c.length) << "length " << c.length << " start " << c.start;
        EXPECT_EQ(a.start, c.start);
        EXPECT_EQ(a.end, c.end);
        EXPECT_EQ(a.advance, c.advance);
    }
}

struct StopCase {
    int64_t distance, minCars, maxCars;
};
// Minimum cars * 1000000 + maximum cars * 10000 + distance must fit in an int32: {9999, 2146, 99}
// makes 2146999999, which does. A distance of 483647 m, let through, would read back as 48 maximum
// cars and 3647 m.
constexpr StopCase kStops[] = {{0, 0, 0}, {9999, 0, 0}, {150, 6, 8}, {9999, 2146, 99}, {483647, 0, 0}};

TEST(SimBeaconFields, StoppingPointRoundTripsAtTheFieldLimits) {
    for (const StopCase& c : kStops) {
        BeaconEncodeError error;
        const std::vector<BeaconFieldValue> f{
            {"distance", c.distance}, {"min_cars", c.minCars}, {"max_cars", c.maxCars}};
        const auto b = encodeBeacon("stopping_point", f, error);
        if (c.distance > 9999) {
            EXPECT_FALSE(b.has_value());
            EXPECT_EQ(error.field, "distance");
            continue;
        }
        // Stops the test here on a refusal, since the next line reads through `b`.
        ASSERT_TRUE(b.has_value()) << error.message;
        const StoppingPoint p = decodeStoppingPoint(b->data);
        EXPECT_EQ(p.distance, c.distance) << "min " << c.minCars << " max " << c.maxCars;
        EXPECT_EQ(p.minCars, c.minCars);
        EXPECT_EQ(p.maxCars, c.maxCars);
    }
}

TEST(SimBeaconFields, AnnouncementKindsByNameAndSingleValueKinds) {
    const EncodedBeacon station =
        encode("announcement", {{"announcement", std::string("station")}, {"length", 12000}});
    // The named kind becomes the digit above five digits of length: 2 * 100000 + 12000.
    EXPECT_EQ(station.data, 212000);
    EXPECT_EQ(decodeAnnouncement(station.data).kind, ANNOUNCE_STATION);
    EXPECT_EQ(encode("power_rail", {{"live", 0}}).type, BEACON_POWER_RAIL);
    EXPECT_EQ(encode("countdown_arm", {}).data, 1);
    EXPECT_EQ(encode("origin_departure", {}).data, 0);
    EXPECT_EQ(encode("cctv", {{"picture", std::string("surface")}}).data, CCTV_ON_Surface);
}

struct BadCase {
    const char* kind;
    std::vector<BeaconFieldValue> fields;
    const char* field;    // named in the error
    const char* message;  // part of the error
};

TEST(SimBeaconFields, RefusesWhatDoesNotFitNamingTheField) {
    // Faults in given fields are reported before missing ones: the first row also lacks `end` and
    // `advance`, yet its error is about `length`.
    const BadCase cases[] = {
        {"atc_section", {{"length", 1000}, {"start", 75}}, "length", "must be 0 to 999 m, got 1000"},
        {"atc_section", {{"length", 500}, {"start", -1}}, "start", "must be 0 to 99 km/h, got -1"},
        {"atc_section", {{"length", 500}}, "", "needs the field 'start'"},
        {"atc_section", {{"length", 500}, {"start", 60}, {"speed", 3}}, "speed", "has no field 'speed'"},
        {"announcement",
         {{"announcement", std::string("shout")}, {"length", 1}},
         "announcement",
         "one of automatic"},
        {"stopping_point",
         {{"distance", 9999}, {"min_cars", 2147}, {"max_cars", 99}},
         "min_cars",
         "do not fit"},
        {"signal", {}, "", "unknown beacon kind 'signal'"},
    };
    for (const BadCase& c : cases) {
        BeaconEncodeError error;
        EXPECT_FALSE(encodeBeacon(c.kind, c.fields, error).has_value()) << c.kind << " " << c.message;
        EXPECT_EQ(error.field, c.field) << c.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

}  // namespace
}  // namespace railcab::sim
