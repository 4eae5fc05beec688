// Scenario files: a good one reads completely; a bad one is refused with the file, line and
// column of the fault and what was expected.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/scenario.h"
#include "sim/scenario_keys.h"

namespace railcab::sim {
namespace {

const std::string kTrain = R"([train]
brake_notches = 2
power_notches = 1
power_acceleration = [2.0]
brake_deceleration = [1.0, 2.0]
emergency_deceleration = 3.0
)";

// The tables stand out of order on purpose: the beacon at 100 m is written before the one at 50 m,
// so the indexes below hold only if the reader sorts beacons by position.
TEST(SimScenario, ReadsTrainRouteAndDriver) {
    std::string error;
    const auto s = parseScenario(kTrain + R"(
[run]
duration = 30
[[route.beacon]]
at = 100.0
kind = "atc_section"
length = 600
start = 75
end = 65
advance = 55
[[route.beacon]]
at = 50
type = 3
data = 0
[[route.section]]
from = 0
aspect = 110
[[route.stop]]
name = "A"
at = 300
dwell = 5
[[driver]]
time = 1
key = "master_switch"
[[driver]]
after_stop = "A"
delay = 2
ato_start = true
)",
                                 "good.toml", error);
    // ASSERT rather than EXPECT, because the lines below dereference s and a refused file leaves
    // it empty.
    ASSERT_TRUE(s.has_value()) << error;
    ASSERT_EQ(s->beacons.size(), 2u);
    EXPECT_EQ(s->beacons[0].at, 50.0);  // in position order
    EXPECT_EQ(s->beacons[1].type, 7);
    // The named fields are packed as decimal digits: length 600, start 75, end 65 and advance 55
    // give 600 75 65 55, that is 600756555.
    EXPECT_EQ(s->beacons[1].data, 600756555);
    EXPECT_EQ(s->train.spec.brakeNotches, 2);
    EXPECT_EQ(s->run.duration, 30.0);
    ASSERT_EQ(s->actions.size(), 2u);
    // The key name master_switch is turned into key number 2.
    EXPECT_EQ(s->actions[0].value, 2);
    EXPECT_EQ(s->actions[1].kind, ActionKind::AtoStart);
    EXPECT_EQ(s->actions[1].trigger.kind, TriggerKind::AfterStop);
    // For an after_stop trigger the value is the delay in seconds; for a time trigger it is the
    // time itself.
    EXPECT_EQ(s->actions[1].trigger.value, 2.0);
}

struct BadFile {
    const char* text;      // appended to a good [train]
    const char* location;  // "line:column"
    const char* expected;  // part of the message
};

constexpr BadFile kBadFiles[] = {
    {"[run]\nduraton = 5\n", "8:1", "unknown key 'duraton' in [run]"},
    {"[run]\nduration = -5\n", "8:12", "[run] duration must be a number from 0.001 to"},
    {"[[route.beacon]]\nat = 1\nkind = \"atc_section\"\nlength = 1000\nstart = 60\n", "10:10",
     "[[route.beacon]]: length (section length) must be a whole number from 0 to 999 m; got 1000"},
    {"[[route.beacon]]\nat = 1\nkind = \"atc_section\"\nstart = 60\n", "7:1",
     "needs the field length (section length)"},
    {"[[route.beacon]]\nat = 1\nkind = \"lamp\"\n", "9:8", "unknown beacon kind 'lamp'"},
    {"[[route.beacon]]\nat = 1\ntype = 7\n", "7:1", "needs the key 'data'"},
    {"[[route.beacon]]\nat = 1\ntype = 7\ndata = 3000000000\n", "10:8",
     "must be an integer from -2147483648"},
    {"[[route.stop]]\nat = 10\n", "7:1", "[[route.stop]] needs the key 'name'"},
    {"[[driver]]\ntime = 1\npower = 2\n", "9:9", "power must be an integer from 0 to 1, got 2"},
    {"[[driver]]\ntime = 1\nkey = \"horn\"\n", "9:7", "unknown key name 'horn'"},
    {"[[driver]]\ntime = 1\n", "7:1", "needs exactly one action"},
    {"[[driver]]\ntime = 1\nat = 5\nbrake = 1\n", "7:1", "needs exactly one of 'time'"},
    {"[[driver]]\nafter_stop = \"Nowhere\"\nbrake = 1\n", "8:14", "after_stop names no stop"},
    {"[[driver]]\ntime = 1\nbrake = 1\nhold = 2\n", "10:8", "hold goes only with key or ato_start"},
    {"[train2]\n", "7:2", "unknown key 'train2' in the scenario"},
    {"[expect]\nmax_atc_intervention = 2\n", "8:1",
     "unknown key 'max_atc_intervention' in [expect] (known keys: arrival_within, ato_starts_completed, "
     "emergency_brakes, max_atc_interventions, max_over_curve_kmh, vigilance_alarms)"},
    {"[expect]\nvigilance_alarms = -1\n", "8:20", "[expect] vigilance_alarms must be an integer from 0"},
    {"[[route.stop]]\nname = \"A\"\nat = 10\n[expect]\narrival_within = 5\n", "11:18",
     "[expect] arrival_within applies to the stops with an arrive time, and no stop has one"},
    {"[[route.stop]]\nname = \"A\"\nat = 10\narrival_within = 5\n", "10:18",
     "[[route.stop]] arrival_within needs the stop's arrive"},
    {"[run]\nstand_limit = 0\n", "8:15", "[run] stand_limit must be a number from 1 to 86400"},
    {"[[route.stop]]\nname = \"\"\nat = 5\n", "8:8", "[[route.stop]] name must not be empty"},
    {"[[route.beacon]]\nat = 1\nkind = \"stopping_point\"\ndistance = \"500\"\n", "10:12",
     "[[route.beacon]] distance must be a number, got a string: write distance = 500 without the quotes"},
    {"[[route.beacon]]\nat = 1\nkind = \"atc_section\"\nlength = true\nstart = 60\n", "10:10",
     "[[route.beacon]] length must be a number, got true or false"},
};

TEST(SimScenario, BadFilesAreRefusedWithTheirPlace) {
    for (const BadFile& c : kBadFiles) {
        std::string error;
        const auto s = parseScenario(kTrain + c.text, "bad.toml", error);
        EXPECT_FALSE(s.has_value()) << c.text;
        // rfind with start 0 can match only at the very beginning, so 0 means that the message
        // starts with the file, place and severity. A right message at a wrong place fails here.
        EXPECT_EQ(error.rfind(std::string("bad.toml:") + c.location + ": error: ", 0), 0u)
            << c.text << "\ngot: " << error;
        // Only a part of the message is asked for, so the wording around it may change without
        // touching the table.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\ngot: " << error;
    }
}

// arrival_within is given twice, 4 s at the stop and 10 s in [expect]. Both must come through as
// written, with neither overwriting the other.
TEST(SimScenario, ReadsTheExpectationsAndTheStandLimit) {
    std::string error;
    const auto s = parseScenario(kTrain + R"(
[run]
stand_limit = 300
[[route.stop]]
name = "A"
at = 300
arrive = 60
arrival_within = 4
[expect]
max_atc_interventions = 2
emergency_brakes = 1
vigilance_alarms = 0
ato_starts_completed = 2
max_over_curve_kmh = 5.5
arrival_within = 10
)",
                                 "expect.toml", error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_EQ(s->run.standLimit, 300.0);
    EXPECT_EQ(s->stops.at(0).arrivalWithin, 4.0);
    const Expectations& e = s->expect;
    EXPECT_EQ(e.maxAtcInterventions, 2);
    EXPECT_EQ(e.emergencyBrakes, 1);
    EXPECT_EQ(e.vigilanceAlarms, 0);
    EXPECT_EQ(e.atoStartsCompleted, 2);
    EXPECT_EQ(e.maxOverCurve, 5.5);
    EXPECT_EQ(e.arrivalWithin, 10.0);
    // Without the table: no emergency brake, the rest unchecked.
    const auto plain = parseScenario(kTrain, "plain.toml", error);
    ASSERT_TRUE(plain.has_value()) << error;
    EXPECT_EQ(plain->expect.emergencyBrakes, 0);
    // An unset limit stays an empty optional, which differs from a limit of 0: zero would allow no
    // intervention at all.
    EXPECT_FALSE(plain->expect.maxAtcInterventions.has_value());
    EXPECT_EQ(plain->run.standLimit, kDefaultStandLimit);
}

TEST(SimScenario, TrainTableIsCheckedAgainstItsNotches) {
    std::string error;
    EXPECT_FALSE(
        parseScenario("[train]\nbrake_notches = 2\npower_notches = 1\npower_acceleration = [2.0, 3.0]\n"
                      "brake_deceleration = [1.0, 2.0]\nemergency_deceleration = 3.0\n",
                      "t.toml", error));
    EXPECT_NE(error.find("t.toml:4:22: error: [train] power_acceleration must have 1 entries (one per power "
                         "notch), got 2"),
              std::string::npos)
        << error;
    EXPECT_FALSE(parseScenario("title = 1\n", "t.toml", error));
    EXPECT_NE(error.find("the scenario needs a [train] table"), std::string::npos) << error;
}

TEST(SimScenario, ABeaconThatFitsButMayNotBeMeantIsNotedWithItsPlace) {
    std::string error;
    const auto s = parseScenario(kTrain +
                                     "[[route.beacon]]\nat = 1\nkind = \"stopping_point\"\ndistance = 100\n"
                                     "min_cars = 9\nmax_cars = 8\n",
                                 "note.toml", error);
    // A note does not refuse the file: the scenario is still returned and carries the note in its
    // own list.
    ASSERT_TRUE(s.has_value()) << error;
    ASSERT_EQ(s->notes.size(), 1u);
    EXPECT_EQ(
        s->notes[0].rfind("note.toml:7:1: note: [[route.beacon]]: minimum cars 9 is above maximum cars 8", 0),
        0u)
        << s->notes[0];
    // The questionable values are kept, not corrected: 9 cars, 08 cars and 0100 m join to 9080100.
    EXPECT_EQ(s->beacons.at(0).data, 9080100);
}

// The data is the number the named form packs in the test above, so the reader has to unpack raw
// type 6 data to find the same conflict.
TEST(SimScenario, ARawStoppingPointThatAppliesToNoTrainIsNotedLikeTheNamedOne) {
    std::string error;
    const auto s =
        parseScenario(kTrain + "[[route.beacon]]\nat = 1\ntype = 6\ndata = 9080100\n", "raw.toml", error);
    ASSERT_TRUE(s.has_value()) << error;
    ASSERT_EQ(s->notes.size(), 1u);
    EXPECT_EQ(
        s->notes[0],
        "raw.toml:7:1: note: [[route.beacon]]: minimum cars 9 is above maximum cars 8: the stopping point "
        "applies to no train");
}

TEST(SimScenario, KeepsThePlaceOfEveryBeaconSectionStopAndAction) {
    const ScenarioRead read = readScenario(kTrain + R"([[route.beacon]]
at = 500.0
kind = "stopping_point"
min_cars = 0
distance = 100
[[route.beacon]]
at = 0.0
type = 7
data = 600707070
[[route.section]]
from = 0.0
aspect = 110
[[route.stop]]
name = "A"
at = 600.0
[[driver]]
time = 1.0
key = "master_switch"
)",
                                           "places.toml");
    ASSERT_TRUE(read.scenario.has_value()) << (read.faults.empty() ? "" : read.faults[0].message);
    const Scenario& s = *read.scenario;
    const auto place = [](SourcePos p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
    // In position order: the raw section beacon of line 12 comes first.
    EXPECT_EQ(place(s.beacons[0].where), "12:1");
    // A raw beacon has its type place at the value of type; a named one, as below, has it at the
    // value of kind.
    EXPECT_EQ(place(s.beacons[0].typePos), "14:8");
    EXPECT_EQ(place(s.beacons[0].fields[3]), "15:8");  // every field is its data
    EXPECT_EQ(place(s.beacons[1].atPos), "8:6");
    EXPECT_EQ(place(s.beacons[1].typePos), "9:8");
    EXPECT_EQ(place(s.beacons[1].fields[0]), "10:12");  // min_cars
    EXPECT_EQ(place(s.beacons[1].fields[1]), "7:1");    // max_cars not given: the beacon
    EXPECT_EQ(place(s.beacons[1].fields[2]), "11:12");  // distance
    EXPECT_EQ(place(s.signals[0].aspectPos), "18:10");
    EXPECT_EQ(place(s.stops[0].where), "19:1");
    EXPECT_EQ(place(s.stops[0].atPos), "21:6");
    EXPECT_EQ(place(s.actions[0].where), "22:1");
    EXPECT_EQ(place(s.actions[0].triggerPos), "23:8");
    // Single values are looked up by table and key joined with a dot. The place is that of the
    // value, after the 16 characters of "brake_notches = ".
    EXPECT_EQ(place(s.placeOf("train.brake_notches")), "2:17");
}

/// The keys a table's unknown-key fault names as known: every key the reader asked for.
std::string knownKeys(const std::string& text, const std::string& table) {
    std::string error;
    // The result is dropped because the text is meant to be refused; only the message matters.
    parseScenario(text, "keys.toml", error);
    const std::string marker = "in " + table + " (known keys: ";
    const size_t at = error.find(marker);
    // The text returned here equals no key list, so the caller's comparison fails and prints the
    // real error instead of an empty string.
    if (at == std::string::npos) return "no unknown-key fault for " + table + ": " + error;
    const size_t from = at + marker.size();
    return error.substr(from, error.find(')', from) - from);
}

// Builds the list in the form the fault message uses: sorted names joined by a comma and a space.
// The set does the sorting, so the order of the table is free, and a name entered twice counts
// once. N is deduced from the array, so a table of any length fits.
template <size_t N>
std::string keysOf(const ScenarioKey (&table)[N]) {
    std::set<std::string> names;
    for (const ScenarioKey& k : table)
        names.insert(std::string(k.name));
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    return list;
}

// The lists must be equal, so the test fails both when a table has a key the reader does not ask
// for and when the reader asks for one the table lacks.
TEST(SimScenario, ReadsEveryKeyOfItsKeyTables) {
    EXPECT_EQ(knownKeys(kTrain + "bogus = 1\n", "[train]"), keysOf(kTrainKeys));
    EXPECT_EQ(knownKeys(kTrain + "[run]\nbogus = 1\n", "[run]"), keysOf(kRunKeys));
    EXPECT_EQ(knownKeys(kTrain + "[route]\nbogus = 1\n", "[route]"), keysOf(kRouteKeys));
    // name and at are given so that the bogus key is the only fault in the stop.
    EXPECT_EQ(knownKeys(kTrain + "[[route.stop]]\nname = \"A\"\nat = 1\nbogus = 1\n", "[[route.stop]]"),
              keysOf(kStopKeys));
    EXPECT_EQ(
        knownKeys(kTrain + "[[route.section]]\nfrom = 1\naspect = 110\nbogus = 1\n", "[[route.section]]"),
        keysOf(kSectionKeys));
    // The bogus key still falls into [train], whose header is open, so the unknown table [train2]
    // provides the fault at the top level. The marker with "the scenario" picks out that fault's
    // list.
    EXPECT_EQ(knownKeys(kTrain + "bogus = 1\n[train2]\n", "the scenario"), keysOf(kTopKeys));
}

TEST(SimScenario, MissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(loadScenario("/nonexistent/x.toml", error).has_value());
    // The whole message is compared: with no text read there is no line or column, only the path.
    EXPECT_EQ(error, "/nonexistent/x.toml: cannot read the scenario: there is no such file");
}

}  // namespace
}  // namespace railcab::sim
