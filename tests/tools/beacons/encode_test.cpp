// Beacon data from named fields, as the command line and scenario files give them, checked against
// the train's own decoding; fields that do not fit are refused with the field named.
#include "beacons/encode.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "beacons/kinds.h"
#include "core/constants.h"
#include "trackside/beacon.h"

namespace railcab::beacons {
namespace {

// Turns named fields into beacon data with encodeBeacon and encodeSingleValue, and reads the
// result back with the train's own decoders, so that the field table, the encoder and the decoders
// cannot drift apart unnoticed. trainFields and fieldsOf both work in the order of kBeaconFields,
// which lets plain lists of numbers stand for fields on the way in and out. Further tests pin the
// refusals and their messages, the hyphen spelling of the command line against the underscore
// spelling of files, and the text that parseInt32 accepts.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

/// The fields of a beacon as the train decodes them, in the order of kBeaconFields.
std::vector<int32_t> trainFields(int32_t type, int32_t data) {
    if (type == BEACON_STOPPING_POINT) {
        const StoppingPoint p = decodeStoppingPoint(data);
        // The order has to match the table's rows for this type: 6080150 comes back as {6, 8,
        // 150}.
        return {p.minCars, p.maxCars, p.distance};
    }
    if (type == BEACON_ATC_SECTION) {
        const AtcSection a = decodeAtcSection(data);
        return {a.length, a.start, a.end, a.advance};
    }
    // Every type but the two above is read as an announcement, so callers must pass one of the
    // three multi-field types.
    const Announcement a = decodeAnnouncement(data);
    return {a.kind, a.length};
}

// Pairs the values with the keys of the type's fields in table order. Too few values make at()
// throw; surplus ones are ignored.
std::vector<FieldValue> fieldsOf(int32_t type, const std::vector<int32_t>& values) {
    std::vector<FieldValue> given;
    size_t i = 0;
    for (const BeaconField& f : kBeaconFields) {
        // The index moves on only at a field of this type, so rows of other types in the table use
        // up no value.
        if (f.type == type) given.push_back({f.key, int64_t{values.at(i++)}});
    }
    return given;
}

/// The named kind that places beacons of a multi-field type.
const BeaconKind& kindOf(int32_t type) {
    for (const BeaconKind& k : beaconKinds()) {
        // The type alone does not settle the kind: origin-departure and countdown-arming share
        // one. Asking for more than one field leaves out kinds that carry a single value or none.
        if (k.type == type && k.fields.size() > 1) return k;
    }
    throw std::logic_error("no kind for type " + std::to_string(type));
}

// Keys are taken in the command line's spelling, as in "min-cars", and errors name them with two
// dashes in front.
EncodeResult encodeFields(int32_t type, std::span<const FieldValue> given) {
    return encodeBeacon(kindOf(type), given, Spelling::CommandLine);
}

/// A beacon of a kind as a scenario file names it and its fields.
Beacon encodeFromFile(const char* kind, std::vector<FieldValue> fields) {
    const EncodeResult r = encodeBeacon(kind, fields, Spelling::File);
    // A function that returns a value cannot use ASSERT, so a refusal is recorded here and the
    // function goes on to return something.
    EXPECT_TRUE(r.beacon.has_value()) << kind << ": " << r.error;
    // The stand-by beacon of -1 and -1 matches none of the types or data the callers expect, so
    // their own checks fail too, without an exception from an empty optional.
    return r.beacon.value_or(Beacon{-1, -1});
}

TEST(BeaconFields, EachFieldSitsWhereTheTrainReadsIt) {
    // A field at its largest value, all others 0, decodes to exactly that field: the layout table
    // and the train's decoders agree on every digit group.
    for (const BeaconField& f : kBeaconFields) {
        std::vector<FieldValue> given;
        for (const BeaconField& g : kBeaconFields) {
            // The one field under test is recognised by its address in the table, so both loops
            // must bind references; a copy would have another address and no field would get its
            // maximum. For max-cars the fields are 0, 99 and 0, which make 990000.
            if (g.type == f.type) given.push_back({g.key, int64_t{&g == &f ? f.maximum : 0}});
        }
        const EncodeResult r = encodeFields(f.type, given);
        ASSERT_TRUE(r.beacon) << f.key << ": " << r.error;
        std::vector<int32_t> want;
        // Built in the same table order as trainFields returns, so the two lists compare position
        // by position.
        for (const BeaconField& g : kBeaconFields) {
            if (g.type == f.type) want.push_back(&g == &f ? f.maximum : 0);
        }
        EXPECT_EQ(trainFields(f.type, r.beacon->data), want) << "type " << f.type << " field " << f.key;
    }
}

struct RoundTrip {
    int32_t type;
    // In the order of kBeaconFields. A section fills all four places, a stopping point three and
    // an announcement two; the rest stay 0 and are not read.
    int32_t fields[4];
    int32_t data;
};
// A stopping point is minimum cars x 1000000 + maximum cars x 10000 + distance, so 6, 8 and 150
// make 6080150. A section is length x 1000000 + start x 10000 + end x 100 + advance, and an
// announcement is kind x 100000 + length. Rows with full lower groups, such as 2146999999, show
// that nothing carries into the group above.
constexpr RoundTrip kRoundTrips[] = {
    {BEACON_STOPPING_POINT, {0, 0, 0}, 0},
    {BEACON_STOPPING_POINT, {6, 8, 150}, 6080150},
    {BEACON_STOPPING_POINT, {0, 0, 9999}, 9999},
    {BEACON_STOPPING_POINT, {0, 99, 0}, 990000},
    {BEACON_STOPPING_POINT, {12, 0, 150}, 12000150},
    {BEACON_STOPPING_POINT, {2147, 0, 0}, 2147000000},
    {BEACON_STOPPING_POINT, {2147, 48, 3647}, kMax},  // the largest data value there is
    {BEACON_STOPPING_POINT, {2146, 99, 9999}, 2146999999},
    {BEACON_ATC_SECTION, {0, 0, 0, 0}, 0},
    {BEACON_ATC_SECTION, {500, 75, 65, 55}, 500756555},
    {BEACON_ATC_SECTION, {0, 75, 65, 0}, 756500},
    {BEACON_ATC_SECTION, {999, 99, 99, 99}, 999999999},
    {BEACON_ATC_SECTION, {1, 0, 0, 1}, 1000001},
    {BEACON_ATC_SECTION, {600, 75, 65, 55}, 600756555},
    {BEACON_ATC_SECTION, {1, 0, 99, 1}, 1009901},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_STATION, 12000}, 212000},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_AUTOMATIC, 5000}, 105000},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_RADIO, 0}, 300000},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS, 99999}, 499999},
    {BEACON_ANNOUNCEMENT, {9, 99999}, 999999},
};

TEST(BeaconEncode, FieldsAtTheirLimitsReadBackUnchanged) {
    for (const RoundTrip& c : kRoundTrips) {
        // Must equal the number of table rows for the type: with fewer values fieldsOf throws, and
        // with more the comparison with trainFields fails.
        const size_t n = c.type == BEACON_ATC_SECTION ? 4 : c.type == BEACON_STOPPING_POINT ? 3 : 2;
        const std::vector<int32_t> values(c.fields, c.fields + n);
        const EncodeResult r = encodeFields(c.type, fieldsOf(c.type, values));
        ASSERT_TRUE(r.beacon) << "type " << c.type << " data " << c.data << ": " << r.error;
        EXPECT_EQ(r.beacon->type, c.type);
        // The literal data pins the layout itself. Reading back alone would still pass if the
        // encoder and the decoders changed together.
        EXPECT_EQ(r.beacon->data, c.data) << "type " << c.type;
        EXPECT_EQ(trainFields(c.type, r.beacon->data), values) << "type " << c.type << " data " << c.data;
    }
}

// Holds for the command line's spelling; a file that leaves out a section's start is refused in
// RefusesWhatDoesNotFitNamingTheField. With both car limits at 0, the data is the bare distance.
TEST(BeaconEncode, FieldsNotGivenAreZero) {
    const FieldValue distance{"distance", std::string("150")};
    const EncodeResult r = encodeFields(BEACON_STOPPING_POINT, std::span(&distance, 1));
    ASSERT_TRUE(r.beacon);
    EXPECT_EQ(r.beacon->data, 150);
}

struct BadField {
    int32_t type;
    const char* key;
    const char* text;
    // Looked for as a part of the message, so a row may give the whole sentence or just its end.
    const char* error;
};
// The first rows go one past a field's range, where the digits would spill into the next group:
// 100 maximum cars x 10000 is 1000000, which reads as one minimum car. Values that parse but are
// out of range are reported as numbers, without quotes, as -1 is.
constexpr BadField kBadFields[] = {
    {BEACON_ATC_SECTION, "length", "1000",
     "--length (section length) must be a whole number from 0 to 999 m; got 1000"},
    {BEACON_ATC_SECTION, "start", "100",
     "--start (start route speed) must be a whole number from 0 to 99 km/h; got 100"},
    {BEACON_ATC_SECTION, "advance", "-1",
     "--advance (advance route speed) must be a whole number from 0 to 99 km/h; got -1"},
    {BEACON_STOPPING_POINT, "distance", "10000",
     "--distance (distance to the stopping point) must be a whole number from 0 to 9999 m; got 10000"},
    {BEACON_STOPPING_POINT, "max-cars", "100",
     "--max-cars (maximum cars) must be a whole number from 0 to 99 cars; got 100"},
    {BEACON_STOPPING_POINT, "min-cars", "2148",
     "--min-cars (minimum cars) must be a whole number from 0 to 2147 cars; got 2148"},
    {BEACON_ANNOUNCEMENT, "length", "100000",
     "--length (announcement length) must be a whole number from 0 to 99999 ms; got 100000"},
    // Text that is not a plain decimal int32 is quoted back as typed.
    {BEACON_STOPPING_POINT, "distance", "12x", "got \"12x\""},
    {BEACON_STOPPING_POINT, "distance", "", "got \"\""},
    {BEACON_STOPPING_POINT, "distance", "1.5", "got \"1.5\""},
    {BEACON_STOPPING_POINT, "distance", "1e3", "got \"1e3\""},
    {BEACON_STOPPING_POINT, "distance", "0x10", "got \"0x10\""},
    {BEACON_STOPPING_POINT, "distance", " 5", "got \" 5\""},
    {BEACON_STOPPING_POINT, "distance", "99999999999", "got \"99999999999\""},
    {BEACON_STOPPING_POINT, "distance", "4294967446", "got \"4294967446\""},  // 150 once wrapped to 32 bits
    {BEACON_ATC_SECTION, "speed", "5", "a beacon of type 7 (ATC route section) has no field --speed"},
};

TEST(BeaconEncode, RefusesValuesTheirDigitsCannotHold) {
    for (const BadField& c : kBadFields) {
        // One field is given at a time. The others default to 0, which is in range, so the refusal
        // can only come from this one.
        const FieldValue v{c.key, std::string(c.text)};
        const EncodeResult r = encodeFields(c.type, std::span(&v, 1));
        EXPECT_FALSE(r.beacon) << c.key << "=" << c.text;
        EXPECT_NE(r.error.find(c.error), std::string::npos)
            << c.key << "=\"" << c.text << "\" gave: " << r.error;
    }
}

struct BadFileCase {
    const char* kind;
    std::vector<FieldValue> fields;
    // Compared exactly, in the file's spelling, whereas the message is searched for a part.
    const char* field;    // named in the error
    const char* message;  // part of the error
};

TEST(BeaconEncode, RefusesWhatDoesNotFitNamingTheField) {
    // A distance of 483647 must be refused, not spread over the digits as 48 maximum cars and 3647
    // m. In the row with 9999, 2147 and 99 each field is within its own range, but together they
    // make 2147999999, above the int32 limit; that error is laid to min_cars.
    const BadFileCase cases[] = {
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
         {{"distance", 483647}, {"min_cars", 0}, {"max_cars", 0}},
         "distance",
         "must be a whole number from 0 to 9999 m; got 483647"},
        {"stopping_point",
         {{"distance", 9999}, {"min_cars", 2147}, {"max_cars", 99}},
         "min_cars",
         "beyond the largest beacon data 2147483647"},
        {"signal", {}, "", "unknown beacon kind 'signal'"},
    };
    for (const BadFileCase& c : cases) {
        const EncodeResult r = encodeBeacon(c.kind, c.fields, Spelling::File);
        EXPECT_FALSE(r.beacon.has_value()) << c.kind << " " << c.message;
        EXPECT_EQ(r.field, c.field) << c.message;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

// Each field is within its own range and only the sum is too large: 2147000000 + 480000 + 3648 is
// 2147483648, one more than int32 holds. The message quotes that number, so the sum has to be
// formed in a wider type before it is checked.
TEST(BeaconEncode, RefusesAStoppingPointBeyondTheLargestData) {
    const std::vector<FieldValue> fields{{"min-cars", std::string("2147")},
                                         {"max-cars", std::string("48")},
                                         {"distance", std::string("3648")}};
    const EncodeResult r = encodeFields(BEACON_STOPPING_POINT, fields);
    EXPECT_FALSE(r.beacon);
    EXPECT_EQ(r.error,
              "these fields make data 2147483648, beyond the largest beacon data 2147483647; "
              "give fewer minimum cars");
}

// A minimum of 9 above a maximum of 8 is still valid data, so the beacon is made and the oddity is
// reported as a note, not as an error.
TEST(BeaconEncode, NotesAStoppingPointForNoTrain) {
    const std::vector<FieldValue> fields{
        {"min-cars", std::string("9")}, {"max-cars", std::string("8")}, {"distance", std::string("150")}};
    const EncodeResult r = encodeFields(BEACON_STOPPING_POINT, fields);
    ASSERT_TRUE(r.beacon);
    // Has to stop the test on a mismatch, because the next line reads the first note.
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("applies to no train"), std::string::npos) << r.notes[0];
}

TEST(BeaconEncode, SingleValueKindsGiveTheDataTheTrainCompares) {
    struct Case {
        const char* kind;
        const char* value;
        int32_t type, data;
    };
    // The two kinds for BEACON_ORIGIN_COUNTDOWN differ only in their data, 0 for leaving the
    // origin and 1 for arming the countdown, so there the kind's name alone decides the data.
    constexpr Case kCases[] = {
        {"cctv", "off", BEACON_CCTV, CCTV_OFF},
        {"cctv", "tube", BEACON_CCTV, CCTV_ON_Tube},
        {"cctv", "surface", BEACON_CCTV, CCTV_ON_Surface},
        {"origin-departure", "", BEACON_ORIGIN_COUNTDOWN, 0},
        {"countdown-arming", "", BEACON_ORIGIN_COUNTDOWN, 1},
        {"power-rail", "on", BEACON_POWER_RAIL, POWERRAIL_ON},
        {"power-rail", "off", BEACON_POWER_RAIL, POWERRAIL_OFF},
        {"ato-permission", "on", BEACON_ATO_PERMISSION, 1},
        {"ato-permission", "off", BEACON_ATO_PERMISSION, 0},
        {"whistle", "on", BEACON_WHISTLE, 1},
        {"whistle", "off", BEACON_WHISTLE, 0},
    };
    for (const Case& c : kCases) {
        const BeaconKind* kind = findBeaconKind(c.kind, Spelling::CommandLine);
        // An unknown name gives a null pointer, and the kind is dereferenced just below.
        ASSERT_NE(kind, nullptr) << c.kind;
        const EncodeResult r = encodeSingleValue(*kind, c.value);
        ASSERT_TRUE(r.beacon) << c.kind << " " << c.value << ": " << r.error;
        EXPECT_EQ(r.beacon->type, c.type) << c.kind << " " << c.value;
        EXPECT_EQ(r.beacon->data, c.data) << c.kind << " " << c.value;
    }
}

TEST(BeaconEncode, FilesGiveAnnouncementKindsAndSingleValuesByName) {
    const Beacon station =
        encodeFromFile("announcement", {{"announcement", std::string("station")}, {"length", 12000}});
    EXPECT_EQ(station.data, 212000);
    EXPECT_EQ(decodeAnnouncement(station.data).kind, ANNOUNCE_STATION);
    // A word with underscores stands for the kind's digit: 4 x 100000 + 5000 makes 405000.
    EXPECT_EQ(encodeFromFile("announcement", {{"announcement", std::string("automatic_ending_destinations")},
                                              {"length", 5000}})
                  .data,
              405000);
    // A file may give the rail as a number or, as in the next check, as a word.
    EXPECT_EQ(encodeFromFile("power_rail", {{"rail", 0}}).type, BEACON_POWER_RAIL);
    EXPECT_EQ(encodeFromFile("power_rail", {{"rail", std::string("off")}}).data, POWERRAIL_OFF);
    EXPECT_EQ(encodeFromFile("countdown_arming", {}).data, 1);
    EXPECT_EQ(encodeFromFile("origin_departure", {}).data, 0);
    EXPECT_EQ(encodeFromFile("cctv", {{"picture", std::string("surface")}}).data, CCTV_ON_Surface);
}

TEST(BeaconEncode, NamesTheValuesASingleValueKindTakes) {
    const BeaconKind& cctv = *findBeaconKind("cctv", Spelling::CommandLine);
    // The command line takes this picture by word only, so a number is refused with the list of
    // words, compared here in full.
    EXPECT_EQ(encodeSingleValue(cctv, "2").error,
              "the picture of a cctv beacon must be one of off, tube, surface; got \"2\"");
    const BeaconKind& origin = *findBeaconKind("origin-departure", Spelling::CommandLine);
    EXPECT_EQ(encodeSingleValue(origin, "x").error, "origin-departure takes no value; got \"x\"");
}

TEST(BeaconEncode, FilesWriteTheCommandLineNamesWithUnderscores) {
    // Every kind, field and word of the command line, spelled with underscores, places the same
    // beacon from a scenario file; the hyphen spelling is not taken there.
    for (const BeaconKind& k : beaconKinds()) {
        std::vector<FieldValue> cli;
        std::vector<FieldValue> file;
        for (const BeaconFieldInfo& f : k.fields) {
            // A numeric field gets half its maximum, because the maxima of a stopping point do not
            // fit together: 2147, 99 and 9999 exceed int32, while 1073, 49 and 4999 make
            // 1073494999. A field with words gets its last word.
            const std::string cliValue =
                f.words.empty() ? std::to_string(f.maximum / 2) : std::string(f.words.back().name);
            cli.push_back({std::string(f.name), cliValue});
            // The value is respelled along with the name, since a word can hold hyphens too;
            // digits come through unchanged.
            file.push_back({spelled(f.name, Spelling::File), spelled(cliValue, Spelling::File)});
        }
        const EncodeResult a = encodeBeacon(k.name, cli, Spelling::CommandLine);
        const EncodeResult b = encodeBeacon(spelled(k.name, Spelling::File), file, Spelling::File);
        // Both results are dereferenced below, so the test stops here if either was refused, and
        // shows both errors.
        ASSERT_TRUE(a.beacon && b.beacon) << k.name << ": " << a.error << b.error;
        EXPECT_EQ(a.beacon->type, b.beacon->type) << k.name;
        EXPECT_EQ(a.beacon->data, b.beacon->data) << k.name;
        // A name without a hyphen, such as cctv, is spelled alike in both places, so there is no
        // wrong spelling to refuse. Below, the fields are already in the file's spelling, which
        // leaves the kind's name as the only thing amiss.
        if (k.name.find('-') != std::string_view::npos) {
            EXPECT_FALSE(encodeBeacon(k.name, file, Spelling::File).beacon) << k.name;
        }
    }
}

TEST(ParseInt32, TakesPlainDecimalsOnly) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Both int32 limits are accepted and the numbers one beyond them refused. A leading zero does
    // not mean octal, so "010" is 10, and a plus sign or a trailing space makes the whole text
    // invalid.
    constexpr Case kCases[] = {
        {"0", true, 0},
        {"150", true, 150},
        {"-150", true, -150},
        {"2147483647", true, kMax},
        {"-2147483648", true, kMin},
        {"010", true, 10},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+1", false, 0},
        {"1 ", false, 0},
        {"0x1f", false, 0},
        {"1e3", false, 0},
        {"1.0", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : kCases) {
        const std::optional<int32_t> v = parseInt32(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
        // The value is read only where there is one and one was expected; a disagreement between
        // the two has already been reported above.
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
}  // namespace railcab::beacons
