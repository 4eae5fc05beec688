// Beacons placed by their named fields, as scenario files write them, read back through the
// plug-in's own decoders as exactly the fields the author gave; fields that do not fit are refused
// with the field named.
#include <gtest/gtest.h>

#include <vector>

#include "sim/beacon_fields.h"
#include "trackside/beacon.h"

namespace railcab::tools {
namespace {

// Encodes beacons from lists of named field values and checks the packed type and data, in part by
// decoding them again and comparing each field with what went in. This helper records a failure
// and returns -1 for both type and data when the encoder refuses, so its caller goes on to its own
// comparisons instead of reading an empty optional. Tests that look at a refusal or a note call
// encodeBeacon directly, since they need the error, field or notes of the result.
Beacon encode(const char* kind, std::vector<FieldValue> fields) {
    const EncodeResult r = encodeBeacon(kind, fields, Spelling::File);
    EXPECT_TRUE(r.beacon.has_value()) << kind << ": " << r.error;
    return r.beacon.value_or(Beacon{-1, -1});
}

struct SectionCase {
    int64_t length, start, end, advance;
};
// The rows put all fields at zero, all at their upper limits, and then low beside high: in {1, 0,
// 99, 1} a digit that spilled from one field into its neighbour would change a value read back.
// 1000 lengths and three fields of 100 values make 1,000,000,000 combinations, which a 32-bit int
// can hold.
constexpr SectionCase kSections[] = {{0, 0, 0, 0}, {999, 99, 99, 99}, {600, 75, 65, 55}, {1, 0, 99, 1}};

TEST(SimBeaconFields, AtcSectionRoundTripsAtTheFieldLimits) {
    for (const SectionCase& c : kSections) {
        const Beacon b =
            encode("atc_section",
                   {{"length", c.length}, {"start", c.start}, {"end", c.end}, {"advance", c.advance}});
        // Decoding sees only the data, so the type is compared on its own below.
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
// 2146 cars is accepted beside 9999 m and 99 cars; 2147 in the same place is refused in the table
// of bad cases further down. The last row has a distance above 9999 and must be refused, not
// carried into the car counts.
constexpr StopCase kStops[] = {{0, 0, 0}, {9999, 0, 0}, {150, 6, 8}, {9999, 2146, 99}, {483647, 0, 0}};

TEST(SimBeaconFields, StoppingPointRoundTripsAtTheFieldLimits) {
    for (const StopCase& c : kStops) {
        const std::vector<FieldValue> f{
            {"distance", c.distance}, {"min_cars", c.minCars}, {"max_cars", c.maxCars}};
        const EncodeResult r = encodeBeacon("stopping_point", f, Spelling::File);
        // Only the 483647 row comes here. It has no beacon to decode, so the loop moves on once
        // the refusal is seen to blame the distance.
        if (c.distance > 9999) {
            EXPECT_FALSE(r.beacon.has_value());
            EXPECT_EQ(r.field, "distance");
            continue;
        }
        // The decode below dereferences the optional, so a refusal has to end the test here.
        ASSERT_TRUE(r.beacon.has_value()) << r.error;
        const StoppingPoint p = decodeStoppingPoint(r.beacon->data);
        EXPECT_EQ(p.distance, c.distance) << "min " << c.minCars << " max " << c.maxCars;
        EXPECT_EQ(p.minCars, c.minCars);
        EXPECT_EQ(p.maxCars, c.maxCars);
    }
}

TEST(SimBeaconFields, AnnouncementKindsByNameAndSingleValueKinds) {
    const Beacon station =
        encode("announcement", {{"announcement", std::string("station")}, {"length", 12000}});
    // The announcement's number stands above five digits of length: 2 and 12000 give 212000, and 4
    // with 5000 gives 405000 below.
    EXPECT_EQ(station.data, 212000);
    EXPECT_EQ(decodeAnnouncement(station.data).kind, ANNOUNCE_STATION);
    EXPECT_EQ(encode("announcement",
                     {{"announcement", std::string("automatic_ending_destinations")}, {"length", 5000}})
                  .data,
              405000);
    // The rail field takes a plain number here and a word in the next check.
    EXPECT_EQ(encode("power_rail", {{"rail", 0}}).type, BEACON_POWER_RAIL);
    EXPECT_EQ(encode("power_rail", {{"rail", std::string("off")}}).data, POWERRAIL_OFF);
    // These two kinds encode with no fields given, and their data still differs: 1 here, 0 for the
    // next.
    EXPECT_EQ(encode("countdown_arming", {}).data, 1);
    EXPECT_EQ(encode("origin_departure", {}).data, 0);
    EXPECT_EQ(encode("cctv", {{"picture", std::string("surface")}}).data, CCTV_ON_Surface);
}

struct BadCase {
    const char* kind;
    std::vector<FieldValue> fields;
    // Empty when no given field is to blame: a required one is absent, or the kind itself is
    // unknown.
    const char* field;    // named in the error
    const char* message;  // part of the error
};

TEST(SimBeaconFields, RefusesWhatDoesNotFitNamingTheField) {
    const BadCase cases[] = {
        {"atc_section",
         {{"length", 1000}, {"start", 75}},
         "length",
         "length (section length) must be a whole number from 0 to 999 m; got 1000"},
        {"atc_section",
         {{"length", 500}, {"start", -1}},
         "start",
         "must be a whole number from 0 to 99 km/h; got -1"},
        {"atc_section", {{"length", 500}}, "", "needs the field start (start route speed)"},
        {"atc_section",
         {{"length", 500}, {"start", 60}, {"speed", 3}},
         "speed",
         "has no field speed; its fields are length, start, end, advance"},
        {"announcement",
         {{"announcement", std::string("shout")}, {"length", 1}},
         "announcement",
         "one of automatic"},
        {"stopping_point",
         {{"distance", 9999}, {"min_cars", 2147}, {"max_cars", 99}},
         "min_cars",
         "beyond the largest beacon data 2147483647"},
        {"signal", {}, "", "unknown beacon kind 'signal'"},
    };
    for (const BadCase& c : cases) {
        const EncodeResult r = encodeBeacon(c.kind, c.fields, Spelling::File);
        EXPECT_FALSE(r.beacon.has_value()) << c.kind << " " << c.message;
        EXPECT_EQ(r.field, c.field) << c.message;
        // Only a part of the message is matched, so text around it may change without breaking a
        // row.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

TEST(SimBeaconFields, FilesWriteTheCommandLineNamesWithUnderscores) {
    // Every kind, field and word of the command line, spelled with underscores, places the same
    // beacon from a scenario file; the hyphen spelling is not taken there.
    for (const BeaconKind& k : beaconKinds()) {
        std::vector<FieldValue> cli;
        std::vector<FieldValue> file;
        for (const BeaconFieldInfo& f : k.fields) {
            // Half the maximum leaves room when fields are packed together; values near their
            // limits can overflow jointly, as 9999, 2147 and 99 do for a stopping point. A field
            // with words takes its last word instead.
            const std::string cliValue =
                f.words.empty() ? std::to_string(f.maximum / 2) : std::string(f.words.back().name);
            cli.push_back({std::string(f.name), cliValue});
            // The value is respelled too, because a word may hold a hyphen just as a name may.
            file.push_back({spelled(f.name, Spelling::File), spelled(cliValue, Spelling::File)});
        }
        const EncodeResult a = encodeBeacon(k.name, cli, Spelling::CommandLine);
        const EncodeResult b = encodeBeacon(spelled(k.name, Spelling::File), file, Spelling::File);
        ASSERT_TRUE(a.beacon && b.beacon) << k.name << ": " << a.error << b.error;
        EXPECT_EQ(a.beacon->type, b.beacon->type) << k.name;
        EXPECT_EQ(a.beacon->data, b.beacon->data) << k.name;
        // A name without a hyphen is the same in both spellings, so there is nothing to refuse.
        // The fields passed below are already in file spelling, which leaves the kind's name as
        // the only cause of a refusal.
        if (k.name.find('-') != std::string_view::npos) {
            EXPECT_FALSE(encodeBeacon(k.name, file, Spelling::File).beacon) << k.name;
        }
    }
}

// A minimum of 9 cars above a maximum of 8 matches no train length, yet the beacon is still
// encoded: the result carries a note, not an error.
TEST(SimBeaconFields, NotesAStoppingPointForNoTrain) {
    const EncodeResult r = encodeBeacon(
        "stopping_point", std::vector<FieldValue>{{"distance", 150}, {"min_cars", 9}, {"max_cars", 8}},
        Spelling::File);
    ASSERT_TRUE(r.beacon);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("applies to no train"), std::string::npos) << r.notes[0];
}

}  // namespace
}  // namespace railcab::tools
