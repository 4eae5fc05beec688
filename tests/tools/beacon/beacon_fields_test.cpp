// Beacon data from named fields as the command line gives them, and back, checked against the
// train's own decoding.
#include "sim/beacon_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/constants.h"
#include "host/state.h"
#include "trackside/beacon.h"

namespace railcab::tools {
namespace {

// Builds beacon data from fields or single values, and checks each number against the train's own
// decoders and constants. The helpers carry a row of plain integers through the layout table
// kBeaconFields: fieldsOf names the values, encodeFields packs them, and trainFields unpacks the
// result in the same order for comparison. The later tests go the other way, from raw data to the
// text of describeBeacon, and compare its verdicts with the state a train is left in by
// setBeaconData.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

/// The fields of a beacon as the train decodes them, in the order of kBeaconFields.
std::vector<int32_t> trainFields(int32_t type, int32_t data) {
    // The values are listed from the highest digit group down, not in the order a user might type
    // them. fieldsOf hands out values in table order, so a change of order here or in
    // kBeaconFields must be made in both.
    if (type == BEACON_STOPPING_POINT) {
        const StoppingPoint p = decodeStoppingPoint(data);
        return {p.minCars, p.maxCars, p.distance};
    }
    if (type == BEACON_ATC_SECTION) {
        const AtcSection a = decodeAtcSection(data);
        return {a.length, a.start, a.end, a.advance};
    }
    // Every type other than the two above is read as an announcement, so callers must pass one of
    // the three multi-field types.
    const Announcement a = decodeAnnouncement(data);
    return {a.kind, a.length};
}

// Pairs values with keys by position: the n-th value goes to the n-th row of kBeaconFields that
// has this type, so {500, 75, 65, 55} for an ATC section gives length 500, start 75 and so on. Too
// few values make `at` throw; surplus ones are dropped silently.
std::vector<FieldValue> fieldsOf(int32_t type, const std::vector<int32_t>& values) {
    std::vector<FieldValue> given;
    size_t i = 0;
    for (const BeaconField& f : kBeaconFields) {
        if (f.type == type) given.push_back({f.key, int64_t{values.at(i++)}});
    }
    return given;
}

/// The named kind that places beacons of a multi-field type.
const BeaconKind& kindOf(int32_t type) {
    for (const BeaconKind& k : beaconKinds()) {
        // The size check passes over kinds with one field or none. The first match is returned, so
        // a second multi-field kind of the same type would never be reached through this helper.
        if (k.type == type && k.fields.size() > 1) return k;
    }
    // There is no kind to return a reference to. The exception makes the calling test fail with
    // the type in its message.
    throw std::logic_error("no kind for type " + std::to_string(type));
}

// The command-line spelling decides both the keys accepted, such as "min-cars" with a hyphen, and
// the wording of errors, which name a field as "--min-cars". A span lets a test pass a whole
// vector or a single local value.
EncodeResult encodeFields(int32_t type, std::span<const FieldValue> given) {
    return encodeBeacon(kindOf(type), given, Spelling::CommandLine);
}

TEST(BeaconFields, EachFieldSitsWhereTheTrainReadsIt) {
    // A field at its largest value, all others 0, decodes to exactly that field: the layout table
    // and the train's decoders agree on every digit group.
    for (const BeaconField& f : kBeaconFields) {
        std::vector<FieldValue> given;
        for (const BeaconField& g : kBeaconFields) {
            // The row is recognised by its address because keys repeat between types: "length"
            // belongs to both ATC sections and announcements. Both loops must therefore go by
            // reference over the same table; copies would never compare equal.
            if (g.type == f.type) given.push_back({g.key, int64_t{&g == &f ? f.maximum : 0}});
        }
        const EncodeResult r = encodeFields(f.type, given);
        ASSERT_TRUE(r.beacon) << f.key << ": " << r.error;
        // Built by the same filter and in the same order as `given`, so position n in both means
        // the same field. With minimum cars at 2147 the data is 2147000000 and the expected list
        // {2147, 0, 0}.
        std::vector<int32_t> want;
        for (const BeaconField& g : kBeaconFields) {
            if (g.type == f.type) want.push_back(&g == &f ? f.maximum : 0);
        }
        EXPECT_EQ(trainFields(f.type, r.beacon->data), want) << "type " << f.type << " field " << f.key;
    }
}

// One array serves types with two, three or four fields. Unused places at the end are zero and
// must be cut off before use.
struct RoundTrip {
    int32_t type;
    int32_t fields[4];
    int32_t data;
};
// Worked by hand, so that an error shared by the encoder and the decoders still shows. {6, 8, 150}
// is 6 * 1000000 + 8 * 10000 + 150 = 6080150; {500, 75, 65, 55} is 500, 75, 65 and 55 written side
// by side; an announcement is kind * 100000 + length, so {9, 99999} is 999999.
constexpr RoundTrip kRoundTrips[] = {
    {BEACON_STOPPING_POINT, {0, 0, 0}, 0},
    {BEACON_STOPPING_POINT, {6, 8, 150}, 6080150},
    {BEACON_STOPPING_POINT, {0, 0, 9999}, 9999},
    {BEACON_STOPPING_POINT, {0, 99, 0}, 990000},
    {BEACON_STOPPING_POINT, {12, 0, 150}, 12000150},
    {BEACON_STOPPING_POINT, {2147, 0, 0}, 2147000000},
    {BEACON_STOPPING_POINT, {2147, 48, 3647}, kMax},  // the largest data value there is
    {BEACON_ATC_SECTION, {0, 0, 0, 0}, 0},
    {BEACON_ATC_SECTION, {500, 75, 65, 55}, 500756555},
    {BEACON_ATC_SECTION, {0, 75, 65, 0}, 756500},
    {BEACON_ATC_SECTION, {999, 99, 99, 99}, 999999999},
    {BEACON_ATC_SECTION, {1, 0, 0, 1}, 1000001},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_STATION, 12000}, 212000},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_AUTOMATIC, 5000}, 105000},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_RADIO, 0}, 300000},
    {BEACON_ANNOUNCEMENT, {ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS, 99999}, 499999},
    {BEACON_ANNOUNCEMENT, {9, 99999}, 999999},
};

TEST(BeaconEncode, FieldsAtTheirLimitsReadBackUnchanged) {
    for (const RoundTrip& c : kRoundTrips) {
        // trainFields returns exactly this many values, and vectors of different sizes are never
        // equal, so the padding zeros of a shorter row must not be copied into `values`.
        const size_t n = c.type == BEACON_ATC_SECTION ? 4 : c.type == BEACON_STOPPING_POINT ? 3 : 2;
        const std::vector<int32_t> values(c.fields, c.fields + n);
        const EncodeResult r = encodeFields(c.type, fieldsOf(c.type, values));
        ASSERT_TRUE(r.beacon) << "type " << c.type << " data " << c.data << ": " << r.error;
        EXPECT_EQ(r.beacon->type, c.type);
        EXPECT_EQ(r.beacon->data, c.data) << "type " << c.type;
        EXPECT_EQ(trainFields(c.type, r.beacon->data), values) << "type " << c.type << " data " << c.data;
    }
}

TEST(BeaconEncode, FieldsNotGivenAreZero) {
    // Given as text, the way a command line supplies it; the encoder turns it into a number.
    const FieldValue distance{"distance", std::string("150")};
    const EncodeResult r = encodeFields(BEACON_STOPPING_POINT, std::span(&distance, 1));
    ASSERT_TRUE(r.beacon);
    EXPECT_EQ(r.beacon->data, 150);
}

// `error` needs to be only a part of the message, so a row can give the whole sentence or just the
// piece that matters to it.
struct BadField {
    int32_t type;
    const char* key;
    const char* text;
    const char* error;
};
// The first rows go just outside a field's range and are echoed as bare numbers. Minimum cars end
// at 2147 although there is room for more digits, because 2148 * 1000000 is already above
// 2147483647.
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
        const FieldValue v{c.key, std::string(c.text)};
        // One field is enough to provoke the error: the others count as 0, and a missing field is
        // no fault here.
        const EncodeResult r = encodeFields(c.type, std::span(&v, 1));
        EXPECT_FALSE(r.beacon) << c.key << "=" << c.text;
        EXPECT_NE(r.error.find(c.error), std::string::npos)
            << c.key << "=\"" << c.text << "\" gave: " << r.error;
    }
}

TEST(BeaconEncode, RefusesAStoppingPointBeyondTheLargestData) {
    // Each field is within its own limit, but together they make 2147 * 1000000 + 48 * 10000 +
    // 3648 = 2147483648, one more than an int32 holds. With 3647 the same fields are accepted in
    // kRoundTrips.
    const std::vector<FieldValue> fields{{"min-cars", std::string("2147")},
                                         {"max-cars", std::string("48")},
                                         {"distance", std::string("3648")}};
    const EncodeResult r = encodeFields(BEACON_STOPPING_POINT, fields);
    EXPECT_FALSE(r.beacon);
    // The message quotes the sum itself, so the encoder has to add in a type wider than int32; a
    // wrapped sum would be negative and look like valid data.
    EXPECT_EQ(r.error,
              "these fields make data 2147483648, beyond the largest beacon data 2147483647; give fewer "
              "minimum cars");
}

TEST(BeaconEncode, NotesAStoppingPointForNoTrain) {
    // No car count is both at least 9 and at most 8. The fields still fit their digits, so the
    // result is a beacon, 9080150, with a note in place of an error.
    const std::vector<FieldValue> fields{
        {"min-cars", std::string("9")}, {"max-cars", std::string("8")}, {"distance", std::string("150")}};
    const EncodeResult r = encodeFields(BEACON_STOPPING_POINT, fields);
    ASSERT_TRUE(r.beacon);
    // Has to stop the test when the count is wrong, because the next line reads notes[0].
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("applies to no train"), std::string::npos) << r.notes[0];
}

TEST(BeaconEncode, SingleValueKindsGiveTheDataTheTrainCompares) {
    struct Case {
        const char* kind;
        const char* value;
        int32_t type, data;
    };
    // The expected data uses the train's constants where they exist, so the words stay tied to
    // what the train compares. Two kinds share BEACON_ORIGIN_COUNTDOWN and differ only in their
    // data, 0 or 1, so the type alone does not identify a kind.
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
        ASSERT_NE(kind, nullptr) << c.kind;
        const EncodeResult r = encodeSingleValue(*kind, c.value);
        ASSERT_TRUE(r.beacon) << c.kind << " " << c.value << ": " << r.error;
        EXPECT_EQ(r.beacon->type, c.type) << c.kind << " " << c.value;
        EXPECT_EQ(r.beacon->data, c.data) << c.kind << " " << c.value;
    }
}

TEST(BeaconEncode, NamesTheValuesASingleValueKindTakes) {
    const BeaconKind& cctv = *findBeaconKind("cctv", Spelling::CommandLine);
    // A number is refused even for a kind whose data is a number: the picture is chosen by word,
    // and the error lists the words.
    EXPECT_EQ(encodeSingleValue(cctv, "2").error,
              "the picture of a cctv beacon must be one of off, tube, surface; got \"2\"");
    const BeaconKind& origin = *findBeaconKind("origin-departure", Spelling::CommandLine);
    EXPECT_EQ(encodeSingleValue(origin, "x").error, "origin-departure takes no value; got \"x\"");
}

TEST(ParseInt32, TakesPlainDecimalsOnly) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Both int32 limits are accepted and their neighbours one step outside refused. A leading zero
    // does not mean octal, so "010" is 10, while a plus sign, a trailing space, a hex prefix, an
    // exponent or a fraction makes the whole text invalid.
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
        // Compares only where a value was both expected and found: reading an empty optional is
        // undefined, and the 0 in a refused row is just filler.
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << '"' << c.text << '"';
        }
    }
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(BeaconDecode, ShowsNegativeAndOversizedDataAsTheTrainDecodesIt) {
    struct Case {
        int32_t type, data;
        const char* line;
    };
    // Division and remainder keep the sign of the data, so kMin, -2147483648, splits as a stopping
    // point into -2147 and -48 cars. As an ATC section, kMax gives length 147: 2147483647 /
    // 1000000 is 2147, of which the last three digits count. The spaces in the expected lines are
    // part of the match.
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
        for (int32_t cars = 0; cars <= 12; ++cars) {
            // A new state for each count, since a pattern armed by one pass would still be set at
            // the next. The car count has to be in place before the beacon is passed, because the
            // train decides at that moment.
            PluginState s;
            s.trainCars = cars;
            setBeaconData(s, BeaconData{BEACON_STOPPING_POINT, 0, 0.0f, data});
            const bool armed = s.tascState == TASC_PATTERN;
            const std::string text = describeBeacon(BEACON_STOPPING_POINT, data, cars);
            const bool said = contains(text, "cars takes it");
            EXPECT_EQ(said, armed) << "data " << data << " cars " << cars << ":\n" << text;
            if (armed) {
                // The distance is compared only once armed. The cast makes to_string print whole
                // metres, "150" and not "150.000000".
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
        // Different announcements act on different parts of the state, so a change in any of the
        // three counts. This relies on a fresh state holding exactly these three values.
        const bool acted =
            s.PAState != PA_OFF || s.PA_StationState != PA_Station_Disabled || s.RadioState != RADIO_STANDBY;
        const std::string text = describeBeacon(BEACON_ANNOUNCEMENT, data);
        // The text is tested for the denial, so the check is inverted: data 512000, kind 5, must
        // say "No announcement", and 1105000, which reads as kind 1 once the leading digit is
        // dropped, must not.
        EXPECT_EQ(!contains(text, "No announcement"), acted) << "data " << data << ":\n" << text;
    }
}

}  // namespace
}  // namespace railcab::tools
