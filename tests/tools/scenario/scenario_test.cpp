// Scenario files: a good one reads completely; a bad one is refused with the file, line and
// column of the fault and what was expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_keys.h"

namespace railcab::sim {
namespace {

// Feeds scenario text to the parser and checks both outcomes: the values, order and source
// positions a good text yields, and the message and place of the fault in a bad one. Most tests
// append a fragment to one valid train table, so expected line numbers count from the lines that
// table takes up. Beacons can be written as tables or as compact rows, and several tests flatten
// the results into strings to show that both forms, and both ways of reading rows, agree. The last
// group compares the keys the parser names as known with the declared key tables.
std::string numberTextOf(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

const std::string kTrain = R"([train]
brake_notches = 2
power_notches = 1
power_acceleration = [2.0]
brake_deceleration = [1.0, 2.0]
emergency_deceleration = 3.0
)";

// Covers one of each table in a single text, with beacons written out of position order and one
// driver action for each kind of trigger used here, a time and a stop.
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
    // The assertion ends the test on a refused scenario; the lines after it dereference the
    // optional, which would be undefined if it were empty.
    ASSERT_TRUE(s.has_value()) << error;
    // Both beacons must be there before they are indexed; the same guard stands before the
    // actions.
    ASSERT_EQ(s->beacons.size(), 2u);
    EXPECT_EQ(s->beacons[0].at, 50.0);  // in position order
    // The named section beacon was written first but sorts second, since 100 m lies beyond 50 m.
    // Its kind has been turned into type 7.
    EXPECT_EQ(s->beacons[1].type, 7);
    // The four fields are packed as decimal digits: length 600, then two digits each for start 75,
    // end 65 and advance 55, giving 600 75 65 55.
    EXPECT_EQ(s->beacons[1].data, 600756555);
    EXPECT_EQ(s->train.spec.brakeNotches, 2);
    EXPECT_EQ(s->run.duration, 30.0);
    ASSERT_EQ(s->actions.size(), 2u);
    // The key name has been resolved to a number: "master_switch" is stored as 2.
    EXPECT_EQ(s->actions[0].value, 2);
    EXPECT_EQ(s->actions[1].kind, ActionKind::AtoStart);
    EXPECT_EQ(s->actions[1].trigger.kind, TriggerKind::AfterStop);
    // For a trigger after a stop, the value is the delay of 2, not a time of the run.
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
    // A key one beacon of the array takes is still unknown to the next.
    {"[[route.beacon]]\nat = 1\nkind = \"cctv\"\npicture = \"tube\"\n[[route.beacon]]\nat = 2\ntype = "
     "1\ndata = "
     "1\npicture = \"tube\"\n",
     "15:1", "unknown key 'picture' in [[route.beacon]] (known keys: at, data, type)"},
    // Beacon rows: each fault at the row, or at the value in it.
    {"[route]\nbeacons = 5\n", "8:11",
     "[route] beacons must be an array of rows [at, type, data], got an integer"},
    {"[route]\nbeacons = [5]\n", "8:12",
     "[route] beacons row 1 must be a row [at, type, data], got an integer (each beacon is an array of its "
     "own"},
    {"[route]\nbeacons = [[1, 7, 1],\n  [2, 7]]\n", "9:3",
     "[route] beacons row 2 has 2 entries; a row is [at, type, data]: the position in m, and the type and "
     "data"},
    {"[route]\nbeacons = [[1]]\n", "8:12", "[route] beacons row 1 has 1 entry; a row is [at, type, data]"},
    {"[route]\nbeacons = [[\"a\", 7, 1]]\n", "8:13",
     "[route] beacons row 1 at must be a number, got a string"},
    {"[route]\nbeacons = [[2e7, 7, 1]]\n", "8:13",
     "[route] beacons row 1 at must be a number from -1e+07 to 1e+07 m, got 2e+07"},
    {"[route]\nbeacons = [[1, 7, 1], [2, \"7\", 1]]\n", "8:27",
     "[route] beacons row 2 type must be an integer, got a string: write 7 without the quotes"},
    {"[route]\nbeacons = [[1, \"cctv\", 1]]\n", "8:16",
     "[route] beacons row 1 type must be an integer, got a string: a row takes the type and data the host "
     "passes; give a beacon by its kind as a [[route.beacon]] table with kind"},
    {"[route]\nbeacons = [[1, 7.5, 1]]\n", "8:16",
     "[route] beacons row 1 type must be an integer, got a number with a fraction"},
    {"[route]\nbeacons = [[1, 7, 3000000000]]\n", "8:19",
     "[route] beacons row 1 data must be an integer from -2147483648 to 2147483647, got 3000000000"},
    // The two forms mixed up: a table under the rows' name, rows under the tables'.
    {"[[route.beacons]]\nat = 1\ntype = 7\ndata = 1\n[[route.beacons]]\nat = 2\ntype = 7\ndata = 1\n", "7:1",
     "[route] beacons holds rows [at, type, data], not tables: write a beacon table as [[route.beacon]] (no "
     "s), or the beacon as a row, beacons = [[at, type, data], ...]"},
    {"[route.beacons]\nat = 1\n", "7:1", "write a beacon table as [[route.beacon]] (no s)"},
    {"[route]\nbeacon = [[1, 7, 1], [2, 7, 1]]\n", "8:11",
     "[route] beacon = [[...]] writes rows under the name of the beacon tables: write rows as beacons = "
     "[[at, type, data], ...] (with an s), or each beacon as a [[route.beacon]] table"},
};

// Checks use EXPECT, so one failing case does not hide those after it; each failure prints the
// fragment it came from.
TEST(SimScenario, BadFilesAreRefusedWithTheirPlace) {
    for (const BadFile& c : kBadFiles) {
        std::string error;
        const auto s = parseScenario(kTrain + c.text, "bad.toml", error);
        EXPECT_FALSE(s.has_value()) << c.text;
        // Searching backwards from index 0 can match only at the very start, so this is a
        // starts-with test: the first fault reported must be the one at the expected place.
        EXPECT_EQ(error.rfind(std::string("bad.toml:") + c.location + ": error: ", 0), 0u)
            << c.text << "\ngot: " << error;
        // The wording may stand anywhere in the text, so a table entry need quote only the telling
        // part of a message.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\ngot: " << error;
    }
}

// Uses the two mixed-up beacon forms, each with two beacons, where a report for each beacon would
// repeat the same advice.
TEST(SimScenario, AMistakeMadeManyTimesIsSaidOnce) {
    for (const char* text : {"[[route.beacons]]\nat = 1\n[[route.beacons]]\nat = 2\n",
                             "[route]\nbeacon = [[1, 7, 1], [2, 7, 1]]\n"}) {
        std::string error;
        EXPECT_FALSE(parseScenario(kTrain + text, "bad.toml", error).has_value());
        // Faults are separated by line breaks, so a text without one holds a single message. This
        // also requires that the last message has no line break after it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

/// The beacons as the run gets them: position, type, data and form, in order.
std::string beaconList(const Scenario& s) {
    // Positions go through default stream formatting, which keeps six significant digits and drops
    // a trailing .0, so -40 and -40.0 look the same. That suits the short positions used here;
    // exact comparison needs readingOf.
    std::string list;
    for (const RouteBeacon& b : s.beacons) {
        list += numberTextOf(b.at) + " " + std::to_string(b.type) + " " + std::to_string(b.data) +
                (b.named ? " named" : "") + "; ";
    }
    return list;
}

// The same three beacons are written in both forms, with a negative position, a negative type and
// the lowest 32-bit value as data. Neither text is in position order, so sorting is compared as
// well.
TEST(SimScenario, BeaconRowsReadAsTheSameBeaconsAsTables) {
    const std::string tables = kTrain + R"([[route.beacon]]
at = 0
type = 7
data = 600707070
[[route.beacon]]
at = 12.5
type = -3
data = -2147483648
[[route.beacon]]
at = -40
type = 6
data = 6080150
)";
    const std::string rows = kTrain + R"([route]
beacons = [
  [0, 7, 600707070],
  [12.5, -3, -2147483648],
  [-40.0, 6, 6080150],
]
)";
    std::string error;
    const auto fromTables = parseScenario(tables, "tables.toml", error);
    ASSERT_TRUE(fromTables.has_value()) << error;
    const auto fromRows = parseScenario(rows, "rows.toml", error);
    ASSERT_TRUE(fromRows.has_value()) << error;
    EXPECT_EQ(beaconList(*fromRows), beaconList(*fromTables));
    // Pins the result to a literal, because two readings that were wrong in the same way would
    // still equal each other.
    EXPECT_EQ(beaconList(*fromRows), "-40 6 6080150; 0 7 600707070; 12.5 -3 -2147483648; ");
    // What a row notes, it notes at the row, as a table at the table.
    const ScenarioRead read =
        readScenario(kTrain + "[route]\nbeacons = [[1, 6, 6080150], [2, 6, 6010150]]\n", "notes.toml");
    // Both rows are of type 6, whose data packs minimum cars, maximum cars and distance. 6080150
    // means 6 to 8 cars at 150 and passes quietly; 6010150 means at least 6 and at most 1, so only
    // the second row is noted.
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_EQ(read.notes[0].where.line, 8u);
    // "beacons = [" fills columns 1 to 11, the first row 12 to 26 and the comma and space 27 and
    // 28, so the second row opens at column 29.
    EXPECT_EQ(read.notes[0].where.column, 29u);
    EXPECT_EQ(read.notes[0].message,
              "[route] beacons row 2: minimum cars 6 is above maximum cars 1: the stopping point applies to "
              "no train");
}

/// Everything a read said and kept, with every position and every number to the bit.
std::string readingOf(const ScenarioRead& r) {
    // Builds one string from a whole read, so that two readings can be compared at once and a
    // mismatch shows both in full. Faults and notes keep their order, so a change of order counts
    // as a difference.
    std::string out;
    const auto place = [](SourcePos p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
    for (const ScenarioMessage& m : r.faults)
        out += "fault " + place(m.where) + " " + m.message + "\n";
    for (const ScenarioMessage& m : r.notes)
        out += "note " + place(m.where) + " " + m.message + "\n";
    // The count and wording of faults beyond the display limit are included, so two readers that
    // stop listing at different points do not compare as equal.
    out += "unshown " + std::to_string(r.unshownFaults) + " " + r.unshown + "\n";
    // A refused text has no scenario to look into; its faults, notes and unshown count are the
    // whole reading.
    if (!r.scenario) return out;
    for (const RouteBeacon& b : r.scenario->beacons) {
        char at[40];
        // Hexadecimal floating point shows the exact value, so positions that differ only in the
        // last bit give different text, and -0.0 stays distinct from 0.0, which == would treat as
        // equal. The longest such text for a double fits well within 40 characters.
        std::snprintf(at, sizeof at, "%a", b.at);
        out += std::string("beacon ") + at + " " + std::to_string(b.type) + " " + std::to_string(b.data) +
               " " + place(b.where) + " " + place(b.atPos) + " " + place(b.typePos) + " " +
               place(b.fields[0]) + "\n";
    }
    return out;
}

// Reads each text by both row modes and requires identical results. It does not say whether a text
// is good or bad, only that the two modes agree, so a new case needs no expected value.
TEST(SimScenario, BeaconRowsScannedReadAsTheParserReadsThem) {
    // Sixty rows whose data exceeds the 32-bit maximum of 2147483647, which gives more faults than
    // the 50 that are shown and so brings the unshown count into the comparison.
    std::string manyBad = "[route]\nbeacons = [\n";
    for (int i = 0; i < 60; ++i)
        manyBad += "  [" + std::to_string(i) + ", 7, 3000000000],\n";
    manyBad += "]\n";
    // Chosen around the edges of number and layout syntax: comments, CRLF, trailing commas, signs,
    // digits beyond double precision, 1e400 and 1e-400 outside its range, leading zeros, dates,
    // rows of the wrong length, and text after the closing bracket. The literal with \x9f is split
    // because a hex escape takes in all hex digits that follow, and the b and a of the next word
    // are such digits.
    const std::string cases[] = {
        "[route]\nbeacons = [[1, 7, 1], [2.5, 6, 6080150], [2.5, 6, 6010150]]\n",
        "[route]\nbeacons = [ # generated\r\n\t[1,7,1,],\r\n  [ 2 , 7 , 2 ] , # two\r\n]\r\n",
        "[route]\nbeacons = [[-5, 7, 1], [1e7, 99999999999, -3000000000], [1, 7.5, 2.0]]\n",
        "[route]\nbeacons = [[+5, +7, -0], [-0.0, 0, 0], [0e0, 1, 1], [12.3456789012345678, 1, 1]]\n",
        "[route]\nbeacons = [[123456789012345678, 7, 1], [1234567890123456789, 7, 1]]\n",
        "[route]\nbeacons = [[12345678901234567890, 7, 1]]\n",
        "[route]\nbeacons = [[0.1000000000000000055511151231257827021181583404541015625, 7, 1]]\n",
        "[route]\nbeacons = [[1_000, 7, 1], [0x10, 7, 1], [inf, 7, 1]]\n",
        "[route]\nbeacons = [[01, 7, 1]]\n",
        "[route]\nbeacons = [[1., 7, 1]]\n",
        "[route]\nbeacons = [[1e-400, 7, 1]]\n",
        "[route]\nbeacons = [[1e400, 7, 1]]\n",
        "[route]\nbeacons = [[1979-05-27, 7, 1]]\n",
        "[route]\nbeacons = [[1, 7], [1, 7, 1, 4], [1, 7, \"1\"], {at = 1}]\n",
        "[route]\nbeacons = [[1, 7, 1]\n, [2\n, 7, 1]]\n",
        "[route]\nbeacons = [[1, 7, 1]] x = 1\n",
        "[route]\nbeacons = [\n[1, 7, 1],\n  [2, 7, 2]] bad\n",
        "[route]\nbeacons = [[1, 7, 1]]\nbeacons = [[2, 7, 2]]\n",
        "[route]\nbeacons = [[1, 7, 1]]\n[[route.stop]]\nname = 5\nat = 1\n",
        "[route]\nbeacons = [ # Gro\xc3\x9f"
        "bahnhof\n[1, 7, 1]]\n",
        "[route]\nbeacons = [ # \x01\n[1, 7, 1]]\n",
        "[route]\nbeacons = []\n",
        "[route]\nbeacons = [\n]\n[[route.beacon]]\nat = 1\ntype = 7\ndata = 1\n",
        "[ route ]\nbeacons=[[3,7,1]]\n",
        // A fault before the rows, and bytes after them that are not UTF-8.
        "[\n[route\nbeacons= [[0, 7,5]\n ]\xe7\xa4p",
        manyBad,
    };
    for (const std::string& rows : cases) {
        const std::string text = kTrain + rows;
        // The same text and file name go to both calls, so the row mode is the only thing that can
        // cause a difference.
        EXPECT_EQ(readingOf(readScenario(text, "rows.toml", RowsRead::Scanned)),
                  readingOf(readScenario(text, "rows.toml", RowsRead::Parsed)))
            << rows;
    }
}

// The rows are written above the tables here, so file order alone would put them first. Four of
// the six beacons share position 10, two from each form, which leaves their order to the tie rule.
TEST(SimScenario, BeaconsOfOnePositionComeTablesFirstThenRowsEachInTheOrderWritten) {
    std::string error;
    const auto s = parseScenario(kTrain + R"([route]
beacons = [[10, 3, 1], [5, 3, 2], [10, 3, 3]]
[[route.beacon]]
at = 10
type = 3
data = 4
[[route.beacon]]
at = 10
kind = "cctv"
picture = "tube"
[[route.beacon]]
at = 0
type = 3
data = 6
)",
                                 "order.toml", error);
    ASSERT_TRUE(s.has_value()) << error;
    // At position 10 the tables give 4 and then the named camera beacon, followed by rows 1 and 3.
    // The row at 5 m still comes before the tables at 10 m, since position decides first.
    EXPECT_EQ(beaconList(*s), "0 3 6; 5 3 2; 10 3 4; 10 1 1 named; 10 3 1; 10 3 3; ");
    // A row is placed as a table is: the row, its at, its type, and its data for every field.
    const RouteBeacon& row = s->beacons[4];
    const auto place = [](SourcePos p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
    EXPECT_EQ(place(row.where), "8:12");
    EXPECT_EQ(place(row.atPos), "8:13");
    EXPECT_EQ(place(row.typePos), "8:17");
    EXPECT_EQ(place(row.fields[0]), "8:20");
    EXPECT_EQ(place(row.fields[3]), "8:20");
}

// Sixty faults against a display limit of 50, each the same mistake in a different row. Unlike the
// misnamed beacon forms, these are separate faults and are listed one by one.
TEST(SimScenario, PrintsTheFirstFaultsAndCountsTheRest) {
    std::string text = kTrain + "[route]\nbeacons = [\n";
    for (int i = 0; i < 60; ++i)
        text += "  [" + std::to_string(i) + ", \"x\", 1],\n";
    std::string error;
    EXPECT_FALSE(parseScenario(text + "]\n", "many.toml", error).has_value());
    std::vector<std::string> lines;
    std::istringstream in(error);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Fifty faults and one closing line that counts the other ten.
    ASSERT_EQ(lines.size(), 51u) << error;
    EXPECT_EQ(lines[49].rfind("many.toml:58:8: error: [route] beacons row 50 type must be an integer", 0),
              0u);
    EXPECT_EQ(
        lines[50],
        "many.toml: 10 more errors not shown (only the first 50 are); the file is refused all the same, "
        "as the exit status says");
}

// The data 6010150 asks for at least 6 and at most 1 car, which is noted but not refused, so the
// scenario is still returned.
TEST(SimScenario, PrintsTheFirstNotesAndCountsTheRestButKeepsEveryPlace) {
    std::string text = kTrain + "[route]\nbeacons = [\n";
    for (int i = 0; i < 60; ++i)
        text += "  [" + std::to_string(i) + ", 6, 6010150],\n";
    const ScenarioRead read = readScenario(text + "]\n", "notes.toml");
    ASSERT_TRUE(read.scenario.has_value());
    // The structured notes are kept in full, while the printable lines in the scenario are cut to
    // 50 and a tally. Code that needs each place must use the structured list.
    EXPECT_EQ(read.notes.size(), 60u);
    const std::vector<std::string>& lines = read.scenario->notes;
    ASSERT_EQ(lines.size(), 51u);
    // A note about a whole row points at its opening bracket in column 3, not at a value inside
    // it.
    EXPECT_EQ(lines[49].rfind("notes.toml:58:3: note: [route] beacons row 50: minimum cars 6", 0), 0u);
    EXPECT_EQ(lines[50], "notes.toml: 10 more notes not shown (only the first 50 are)");
}

// The stop has an arrive time because both arrival_within keys depend on one; without it each is
// refused, as the bad files show.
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
    // The stop's own tolerance of 4 is kept beside the general 10 from the expect table; reading
    // does not merge the two.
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
    // Zero here is a real expectation, while an absent limit is an empty optional. The difference
    // matters: an unset limit is not the same as a limit of zero.
    EXPECT_EQ(plain->expect.emergencyBrakes, 0);
    EXPECT_FALSE(plain->expect.maxAtcInterventions.has_value());
    EXPECT_EQ(plain->run.standLimit, kDefaultStandLimit);
}

// Writes its own train table instead of using the shared one, since that table is what is at
// fault. Line numbers therefore start at 1 with the header.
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
    // With no train table there is no place to expect, so only the wording is checked.
    EXPECT_FALSE(parseScenario("title = 1\n", "t.toml", error));
    EXPECT_NE(error.find("the scenario needs a [train] table"), std::string::npos) << error;
}

// A minimum of 9 cars above a maximum of 8 fits the data format, so it yields a note and a usable
// scenario instead of a fault.
TEST(SimScenario, ABeaconThatFitsButMayNotBeMeantIsNotedWithItsPlace) {
    std::string error;
    const auto s = parseScenario(kTrain +
                                     "[[route.beacon]]\nat = 1\nkind = \"stopping_point\"\ndistance = 100\n"
                                     "min_cars = 9\nmax_cars = 8\n",
                                 "note.toml", error);
    ASSERT_TRUE(s.has_value()) << error;
    ASSERT_EQ(s->notes.size(), 1u);
    EXPECT_EQ(
        s->notes[0].rfind("note.toml:7:1: note: [[route.beacon]]: minimum cars 9 is above maximum cars 8", 0),
        0u)
        << s->notes[0];
    // The contradictory values are packed as written: 9 minimum cars, 08 maximum cars and 0100 for
    // the distance.
    EXPECT_EQ(s->beacons.at(0).data, 9080100);
}

// Gives type and data directly, with the packed number the named form produces from 9, 8 and 100.
// The car counts in the note have to be taken back out of 9080100.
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
    EXPECT_EQ(place(s.beacons[0].typePos), "14:8");
    // A raw beacon has one number for all its fields, so even the last field index points at the
    // data value.
    EXPECT_EQ(place(s.beacons[0].fields[3]), "15:8");  // every field is its data
    EXPECT_EQ(place(s.beacons[1].atPos), "8:6");
    // For a named beacon, the type's place is that of the kind value it was derived from.
    EXPECT_EQ(place(s.beacons[1].typePos), "9:8");
    EXPECT_EQ(place(s.beacons[1].fields[0]), "10:12");  // min_cars
    // A field left out has no value to point at, so it falls back to the beacon's header; a
    // message about it still gets a usable place.
    EXPECT_EQ(place(s.beacons[1].fields[1]), "7:1");    // max_cars not given: the beacon
    EXPECT_EQ(place(s.beacons[1].fields[2]), "11:12");  // distance
    EXPECT_EQ(place(s.signals[0].aspectPos), "18:10");
    EXPECT_EQ(place(s.stops[0].where), "19:1");
    EXPECT_EQ(place(s.stops[0].atPos), "21:6");
    EXPECT_EQ(place(s.actions[0].where), "22:1");
    EXPECT_EQ(place(s.actions[0].triggerPos), "23:8");
    // Single values are looked up by dotted path, and the place is that of the value, after the 16
    // characters of "brake_notches = ".
    EXPECT_EQ(place(s.placeOf("train.brake_notches")), "2:17");
}

/// The keys a table's unknown-key fault names as known: every key the reader asked for.
std::string knownKeys(const std::string& text, const std::string& table) {
    // The text must hold an unknown key in the named table, since the list of known keys appears
    // only in that fault. The parse result is ignored because the text is meant to be refused.
    std::string error;
    parseScenario(text, "keys.toml", error);
    const std::string marker = "in " + table + " (known keys: ";
    const size_t at = error.find(marker);
    // Returns the reason as text, so the caller's comparison fails and shows which table gave no
    // such fault and what was reported.
    if (at == std::string::npos) return "no unknown-key fault for " + table + ": " + error;
    const size_t from = at + marker.size();
    // Takes what lies between the marker and the next closing bracket, which ends the list.
    return error.substr(from, error.find(')', from) - from);
}

template <size_t N>
std::string keysOf(const ScenarioKey (&table)[N]) {
    // The set sorts the names and drops repeats, matching the alphabetical list in the fault, so
    // the order of entries in a key table does not matter.
    std::set<std::string> names;
    for (const ScenarioKey& k : table)
        names.insert(std::string(k.name));
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    return list;
}

// The comparison works in both directions: a key the parser reads but the table lacks fails, and
// so does a key in the table that the parser does not ask for. A new key must be added in both
// places.
TEST(SimScenario, ReadsEveryKeyOfItsKeyTables) {
    EXPECT_EQ(knownKeys(kTrain + "bogus = 1\n", "[train]"), keysOf(kTrainKeys));
    EXPECT_EQ(knownKeys(kTrain + "[run]\nbogus = 1\n", "[run]"), keysOf(kRunKeys));
    EXPECT_EQ(knownKeys(kTrain + "[route]\nbogus = 1\n", "[route]"), keysOf(kRouteKeys));
    EXPECT_EQ(knownKeys(kTrain + "[[route.stop]]\nname = \"A\"\nat = 1\nbogus = 1\n", "[[route.stop]]"),
              keysOf(kStopKeys));
    EXPECT_EQ(
        knownKeys(kTrain + "[[route.section]]\nfrom = 1\naspect = 110\nbogus = 1\n", "[[route.section]]"),
        keysOf(kSectionKeys));
    // Here bogus falls inside the train table, and train2 is the unknown key at the top level.
    // Both are faults, and the table name in the marker picks out the second one's list.
    EXPECT_EQ(knownKeys(kTrain + "bogus = 1\n[train2]\n", "the scenario"), keysOf(kTopKeys));
}

// The fault concerns the file as a whole, so the message gives the path without a line or column.
TEST(SimScenario, MissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(loadScenario("/nonexistent/x.toml", error).has_value());
    EXPECT_EQ(error, "/nonexistent/x.toml: cannot read the scenario: there is no such file");
}

}  // namespace
}  // namespace railcab::sim
