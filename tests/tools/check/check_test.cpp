// `railcab check`: bad routes, each with the finding it must print at its place and the exit
// status; the shape of a finding; the route speed the ATC applies, section by section.
#include "check/checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "check/profile.h"

namespace railcab::check {
namespace {

// Lines 1 to 17: a train and a clean start of the line; the cases below add to it from line 18.
const std::string kBase = R"([train]
brake_notches = 8
power_notches = 5
cars = 6
power_acceleration = [1.0, 2.0, 3.0, 4.0, 5.0]
brake_deceleration = [1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0]
emergency_deceleration = 4.5
[[route.section]]
from = 0.0
aspect = 110
[[route.beacon]]
at = 0.0
kind = "atc_section"
length = 999
start = 70
end = 70
advance = 70
)";

/// Where the test files go: the test's own build folder, so that two builds tested side by side on
/// one machine never share a file (each test here names its files apart).
std::string scratch() { return std::string(RAILCAB_CHECK_TEST_DIR) + "/"; }

// What one run of the command leaves behind: its exit status and the two streams. The findings and
// the closing count arrive on err; out carries the speed profile and stays empty when none is
// asked for, so the tests can compare each stream on its own.
struct CheckRun {
    int status;
    std::string out;
    std::string err;
};

// Writes text to a file of that name in the scratch folder and runs the command on it, with both
// streams caught in memory. A second call with the same name overwrites the file, which is how the
// table test below reuses bad.toml for case after case; two tests that could run at the same time
// need different names.
CheckRun check(const std::string& text, const std::string& name, bool strict = false, bool profile = false) {
    const std::string path = scratch() + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command opens the file; a named stream would still hold unwritten text at that point.
    // Binary mode keeps each newline a single byte as written.
    std::ofstream(path, std::ios::binary) << text;
    std::ostringstream out;
    std::ostringstream err;
    // These routes are not meant to be run: no driver brings the cab up. The reading alone.
    CheckCommand command{{path}, strict, profile, true};
    const int status = runCheckCommand(command, out, err);
    return {status, out.str(), err.str()};
}

/// "25:12: error" for every finding printed, in order.
std::vector<std::string> places(const std::string& err) {
    // Stays empty when nothing matches, so a run without findings compares equal to an empty list.
    std::vector<std::string> found;
    // Matches only where a line and a column follow the file name directly. The quoted source
    // line, the caret line, the closing count and a line such as "many.toml: 10 more errors not
    // shown" are therefore not taken for findings. Notes match as well, so they must appear in the
    // expected lists too.
    const std::regex header(R"(\.toml:(\d+):(\d+): (error|warning|note): )");
    // The iterators keep pointing into err and at header, so the regex has to be a named object
    // that outlives the loop. The default-constructed end is the past-the-last-match value.
    for (std::sregex_iterator i(err.begin(), err.end(), header), end; i != end; ++i)
        found.push_back((*i)[1].str() + ":" + (*i)[2].str() + ": " + (*i)[3].str());
    return found;
}

// One row of the table: a piece of TOML added to kBase and what the command must make of it, once
// as usual and once with strict set.
struct BadRoute {
    const char* name;
    const char* text;                 // after kBase
    // Compared as a whole list, in printed order: an extra finding fails the case just as a
    // missing or misplaced one does. Adding a line to kBase shifts these line numbers.
    std::vector<std::string> places;  // every finding, "line:column: severity"
    // Searched for anywhere in the error output, so it may stop in the middle of a sentence; a row
    // with two findings spells out one message only.
    const char* message;              // part of the first finding's message
    // Without strict: 1 as soon as one finding is an error, 0 when there are only warnings.
    int status;
    // With strict: a warning is enough for 1, so rows that pass above fail here.
    int strictStatus;
};

const BadRoute kBadRoutes[] = {
    {"a TASC target short of its stop",
     "[[route.stop]]\nname = \"Kita\"\nat = 1800.0\ntolerance = 0.35\n"
     "[[route.beacon]]\nat = 1300.0\nkind = \"stopping_point\"\ndistance = 100\n",
     {"25:12: error"},
     "this stopping point aims at 1400.0 m (the beacon at 1300.0 m + 100 m), 400.0 m short of the stop Kita "
     "at "
     "1800.0 m, outside its 0.35 m tolerance: give distance = 500, or place the beacon at 1700.0 m",
     1,
     1},
    {"a raw TASC target past its stop",
     "[[route.stop]]\nname = \"Kita\"\nat = 1800.0\n[[route.beacon]]\nat = 1300.0\ntype = 6\ndata = "
     "6080700\n",
     {"24:8: error"},
     "this stopping point aims at 2000.0 m (the beacon at 1300.0 m + 700 m), 200.0 m past the stop Kita at "
     "1800.0 m, outside its 1.00 m tolerance: give data = 6080500 (distance 500)",
     1,
     1},
    {"a beacon beyond the last stop",
     "[[route.stop]]\nname = \"Minato\"\nat = 5500.0\n[[route.beacon]]\nat = 12000.0\nkind = \"cctv\"\n"
     "picture = \"tube\"\n",
     {"22:6: warning"},
     "this cctv beacon (CCTV tube picture) lies at 12000.0 m, beyond where the run ends (the last stop, "
     "Minato "
     "at 5500.0 m): the train never passes it",
     0,
     1},
    {"the origin-departure beacon before the start",
     "[[route.beacon]]\nat = -60.0\nkind = \"origin_departure\"\n",
     {"19:6: warning"},
     "this origin-departure beacon (left the origin station) lies at -60.0 m, behind the train's start at "
     "0.0 m, "
     "and is never passed: so the train never learns that it has left its origin station, and every later "
     "stop "
     "makes the origin announcement instead of its station announcement",
     0,
     1},
    {"a beacon row before the start, found at the row's at",
     "[route]\nbeacons = [[100.0, 1, 1],\n  [-60.0, 2, 0]]\n",
     {"20:4: warning"},
     "this origin-departure beacon (left the origin station) lies at -60.0 m, behind the train's start at "
     "0.0 m, and is never passed",
     0,
     1},
    {"a raw TASC target past its stop, given as a row",
     "[[route.stop]]\nname = \"Kita\"\nat = 1800.0\n[route]\nbeacons = [[1300.0, 6, 6080700]]\n",
     {"22:24: error"},
     "this stopping point aims at 2000.0 m (the beacon at 1300.0 m + 700 m), 200.0 m past the stop Kita at "
     "1800.0 m, outside its 1.00 m tolerance: give data = 6080500 (distance 500)",
     1,
     1},
    {"an aspect the train does not know",
     "[[route.section]]\nfrom = 500.0\naspect = 10\n",
     {"20:10: error"},
     "aspect 10 is not one the train knows (101 to 112): it gives no signal speed, so under ATC the "
     "emergency "
     "brake holds the train from 500.0 m; did you mean 110?",
     1,
     1},
    {"a raw beacon type the train does not know",
     "[[route.beacon]]\nat = 300.0\ntype = 33\ndata = 1\n",
     {"20:8: warning"},
     "beacon type 33 means nothing to the train, which reads types 1 to 4 and 6 to 9",
     0,
     1},
    {"raw data of a type that means nothing",
     "[[route.beacon]]\nat = 300.0\ntype = 2\ndata = 5\n",
     {"21:8: warning"},
     "data 5 is none of the values a beacon of type 2 (origin departure / departure countdown arming) takes",
     0,
     1},
    {"raw stopping-point data that applies to no train",
     "[[route.beacon]]\nat = 300.0\ntype = 6\ndata = 9080100\n",
     {"18:1: warning"},
     "[[route.beacon]]: minimum cars 9 is above maximum cars 8: the stopping point applies to no train",
     0,
     1},
    {"two stops at one position",
     "[[route.stop]]\nname = \"Kita\"\nat = 800.0\n[[route.stop]]\nname = \"Kita annex\"\nat = 800.5\n",
     {"23:6: error"},
     "the stops Kita and Kita annex are both at 800.5 m: the train stands there once, so one of them is "
     "never "
     "served",
     1,
     1},
    {"stops written out of order",
     "[[route.stop]]\nname = \"Far\"\nat = 900.0\n[[route.stop]]\nname = \"Near\"\nat = 500.0\n",
     {"18:1: warning"},
     "the stop Far (at 900.0 m) is written before the stop Near (at 500.0 m), which the train reaches first",
     0,
     1},
    {"a stop the ATO reaches with no stopping-point beacon",
     "[[route.stop]]\nname = \"Kita\"\nat = 900.0\n[[driver]]\ntime = 1.0\nato_start = true\n",
     {"18:1: error"},
     "no stopping-point beacon for this 6-car train lies before the stop Kita at 900.0 m: under ATO the "
     "train "
     "runs through it; place a stopping_point beacon before it, e.g. at = 400.0 with distance = 500",
     1,
     1},
    {"a stop whose only stopping point is for longer trains",
     "[[route.stop]]\nname = \"Kita\"\nat = 900.0\n[[route.beacon]]\nat = 400.0\nkind = \"stopping_point\"\n"
     "min_cars = 8\nmax_cars = 10\ndistance = 500\n[[driver]]\ntime = 1.0\nato_start = true\n",
     {"18:1: error", "24:12: note"},
     "no stopping-point beacon for this 6-car train lies before the stop Kita",
     1,
     1},
    {"a driver action after the end of the run",
     "[run]\nduration = 900.0\n[[driver]]\ntime = 2200.0\nkey = \"pa\"\n",
     {"21:8: warning"},
     "this action at 2200 s comes at or after the end of the run at 900 s ([run] duration): it never happens",
     0,
     1},
    {"a driver action after the run has ended at the last stop",
     "[[route.stop]]\nname = \"End\"\nat = 900.0\n[[driver]]\nafter_stop = \"End\"\ndelay = 8.0\nkey = "
     "\"pa\"\n",
     {"22:14: warning"},
     "the run ends 5 s after the doors close at the last stop, End, so this action 8 s after them never "
     "happens",
     0,
     1},
    {"a section speed that the previous curve lowers",
     "[[route.beacon]]\nat = 999.0\nkind = \"atc_section\"\nlength = 500\nstart = 45\nend = "
     "45\n"
     "advance = 45\n[[route.beacon]]\nat = 1499.0\nkind = \"atc_section\"\nlength = 500\nstart = 75\nend = "
     "75\n"
     "advance = 45\n",
     {"29:9: warning"},
     "this ATC section asks 75 km/h from 1499.0 m, but the train gets 45 km/h for the whole section: the "
     "previous section's braking curve stands at 45 km/h here, and a section whose speed falls (its advance "
     "speed 45 km/h lies below its end speed 75 km/h) starts from the speed the old curve had brought the "
     "train down to",
     0,
     1},
    {"a section without an end speed short of the next",
     "[[route.beacon]]\nat = 999.0\nkind = \"atc_section\"\nlength = 300\nstart = 70\n[[route.beacon]]\n"
     "at = 1400.0\nkind = \"atc_section\"\nlength = 500\nstart = 70\nend = 70\nadvance = 70\n",
     {"18:1: warning"},
     "this ATC section ends at 1299.0 m with no end speed, so the ATC brakes the train to a stand there, "
     "101.0 "
     "m short of the next section beacon at 1400.0 m: give it an end speed, or length 401 to reach it",
     0,
     1},
    {"the first section beacon and signal after the start",
     "[run]\nstart_position = -100.0\n",
     {"9:8: warning", "12:6: warning"},
     "the first signal section starts at 0.0 m, after the train's start at -100.0 m",
     0,
     1},
    {"a quoted number",
     "[[route.beacon]]\nat = 300.0\nkind = \"stopping_point\"\ndistance = \"500\"\n",
     {"21:12: error"},
     "[[route.beacon]] distance must be a number, got a string: write distance = 500 without the quotes",
     1,
     1},
    {"an empty stop name",
     "[[route.stop]]\nname = \"\"\nat = 900.0\n",
     {"19:8: error"},
     "[[route.stop]] name must not be empty",
     1,
     1},
};

// Walks the whole table in one test. The checks are EXPECT, not ASSERT, so a failing row does not
// hide the rows after it, and each message carries the row's name because the loop itself does not
// say which one failed.
TEST(CheckCommand, BadRoutesArePrintedAtTheirPlaceWithTheirExitStatus) {
    for (const BadRoute& c : kBadRoutes) {
        const CheckRun r = check(kBase + c.text, "bad.toml");
        EXPECT_EQ(places(r.err), c.places) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        // The second run repeats the same file with strict on; only the exit status is compared.
        EXPECT_EQ(check(kBase + c.text, "bad.toml", true).status, c.strictStatus) << c.name;
    }
}

TEST(CheckCommand, ATrainWhoseNotchesDoNotFitTogetherIsNamedAtEachCount) {
    const CheckRun r = check(R"([train]
brake_notches = 2
power_notches = 1
cancel_notch = 3
medium_notch = 4
power_acceleration = [1.0]
brake_deceleration = [1.0, 2.0]
emergency_deceleration = 4.5
[[route.section]]
from = 0.0
aspect = 110
)",
                             "notches.toml");
    EXPECT_EQ(places(r.err), (std::vector<std::string>{"2:17: warning", "4:16: error", "5:16: warning"}))
        << r.err;
    EXPECT_NE(
        r.err.find("with 2 service brake notches, notch 3 is the emergency brake, so the cab's standstill "
                   "holds (cab off, doors open, the stowed controller, the ATO at a stand) apply the "
                   "emergency brake"),
        std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find("cancel_notch 3 is above brake_notches 2: ATC and TASC brake from the cancel notch up"),
        std::string::npos)
        << r.err;
    // Strict is off, so it is the one error at 4:16 that fails the run; the two warnings alone
    // would let it pass.
    EXPECT_EQ(r.status, kCheckFailed);
}

// Compares the complete output, so the wording, the spacing and the closing count are all fixed
// here. The faulty line starts with a tab, which counts as one column: the value 10 stands at
// column 11, where it would be at 10 without the tab.
TEST(CheckCommand, AFindingShowsItsLineWithACaretAndTheCountFollows) {
    const CheckRun r = check(kBase + "[[route.section]]\nfrom = 500.0\n\taspect = 10\n", "shape.toml");
    const std::string path = scratch() + "shape.toml";
    // The caret line repeats the tab and then adds nine spaces, so that the caret falls under the
    // value whatever tab width the terminal uses.
    EXPECT_EQ(r.err,
              path +
                  ":20:11: error: aspect 10 is not one the train knows (101 to 112): it gives no signal "
                  "speed, so under ATC the emergency brake holds the train from 500.0 m; did you mean 110?\n"
                  "   20 | \taspect = 10\n"
                  "      | \t         ^\n"
                  "1 error, 0 warnings\n");
    // Findings must not leak into the stream that carries the profile.
    EXPECT_EQ(r.out, "");
}

// The gutter with the line number is five characters wide for short numbers, as in the test above.
// A six-digit number needs a wider one, and the caret line has to widen with it.
TEST(CheckCommand, TheCaretStaysUnderItsColumnPastLine99999) {
    std::string text = kBase;
    const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    for (size_t line = lines; line < 123455; ++line)
        text += "#\n";
    const CheckRun r = check(text + "[[route.section]]\nfrom = 500.0\naspect = 10\n", "long.toml");
    EXPECT_NE(r.err.find("\n123458 | aspect = 10\n       |          ^\n"), std::string::npos) << r.err;
}

// Sixty rows each have a string where the beacon type belongs, giving sixty errors. The first 50
// are printed, one line tells of the 10 left out, and the closing count still says 60.
TEST(CheckCommand, ManyFaultsShowTheFirstAndCountEveryOne) {
    std::string text = kBase + "[route]\nbeacons = [\n";
    for (int i = 0; i < 60; ++i)
        text += "  [" + std::to_string(i) + ", \"x\", 1],\n";
    const CheckRun r = check(text + "]\n", "many.toml");
    // The line about the 10 left out has no line and column, so places() does not count it.
    EXPECT_EQ(places(r.err).size(), 50u);
    EXPECT_NE(
        r.err.find("\n" + scratch() +
                   "many.toml: 10 more errors not shown (only the first 50 are); the file is refused all "
                   "the same, as the exit status says\n60 errors, 0 warnings\n"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, kCheckFailed);
}

// Runs with strict on, so a single warning from kBase would fail it. The table relies on this: its
// rows list only the findings their own text causes.
TEST(CheckCommand, ACleanRouteCountsNothingAndPasses) {
    const CheckRun r = check(kBase, "clean.toml", true);
    EXPECT_EQ(r.err, "0 errors, 0 warnings\n");
    EXPECT_EQ(r.status, kCheckPassed);
}

// The unreadable file is given first and the good one second, which shows that the command goes on
// to the next file. The exit status still reports the failure, and the count covers only the one
// file that was read.
TEST(CheckCommand, AFileThatCannotBeReadStopsWithTheReadersError) {
    std::ostringstream out;
    std::ostringstream err;
    const std::string good = scratch() + "good.toml";
    std::ofstream(good, std::ios::binary) << kBase;
    EXPECT_EQ(runCheckCommand({{"/nonexistent/route.toml", good}, false, false, true}, out, err),
              kCheckCannotRun);
    EXPECT_EQ(err.str(),
              "/nonexistent/route.toml: cannot read the scenario: there is no such file\n0 errors, 0 "
              "warnings in 1 file; 1 could not be read\n");
    // Alone, the file that could not be read is all that is said: no count reads as a pass.
    std::ostringstream alone;
    EXPECT_EQ(runCheckCommand({{"/nonexistent/route.toml"}, false, false}, out, alone), kCheckCannotRun);
    EXPECT_EQ(alone.str(), "/nonexistent/route.toml: cannot read the scenario: there is no such file\n");
}

// Reads a route kept in the source tree, not one written to the scratch folder, so the counts
// below must change together with that file.
TEST(CheckCommand, WorstRouteOfTheTableFailsWithEveryFinding) {
    const std::string path = std::string(RAILCAB_SOURCE_DIR) + "/tests/tools/check/data/worst_route.toml";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runCheckCommand({{path}, false, false, true}, out, err), kCheckFailed);
    EXPECT_NE(err.str().find("\n5 errors, 7 warnings\n"), std::string::npos) << err.str();
    // One more than the 5 errors and 7 warnings, 12 together: places() also picks up a note, which
    // the closing count leaves out.
    EXPECT_EQ(places(err.str()).size(), 13u) << err.str();
}

// Follows one route through the reasons for a lowered speed. Rows break where a section starts
// (999, 1499), where the signal changes (1800), where the last section ends (1499 + 600 = 2099)
// and at the run's end (2200). From 1800 m the route asks 75 km/h, the signal allows 65 and the
// braking curve stands at 45, so 45 is applied and the reason names 65 as the speed it was lowered
// from.
TEST(CheckProfile, ALoweredSectionShowsTheSpeedTheTrainGetsAndWhy) {
    const CheckRun r =
        check(kBase +
                  "[[route.beacon]]\nat = 999.0\nkind = \"atc_section\"\nlength = 500\n"
                  "start = 45\nend = 45\nadvance = 45\n[[route.beacon]]\nat = 1499.0\n"
                  "kind = \"atc_section\"\nlength = 600\nstart = 75\nend = 75\nadvance = 45\n"
                  "[[route.section]]\nfrom = 1800.0\naspect = 106\n[run]\nend_position = 2200.0\n",
              "profile.toml", false, true);
    // Only the profile is compared; findings on err about the same route do not matter to this
    // test.
    EXPECT_EQ(r.out,
              scratch() +
                  "profile.toml: the route speed the ATC applies, section by section\n"
                  "    from m      to m  asked km/h  applied km/h  why\n"
                  "       0.0     999.0          70          70.0  route speed\n"
                  "     999.0    1499.0          45          45.0  route speed\n"
                  "    1499.0    1800.0          75          45.0  lowered from 75 km/h by the previous "
                  "section's braking curve (45 km/h here)\n"
                  "    1800.0    2099.0          75          45.0  lowered from 65 km/h by the braking "
                  "curve in force (45 km/h here)\n"
                  "    2099.0    2200.0          75          45.0  past the section's end: its end speed\n");
}

// Calls routeProfile on a scenario built in memory, with no file or command in between, so the
// rows can be checked as values. The second section would run from 600 to 1000 m, but the signal
// at 800 m cuts its row short there.
TEST(CheckProfile, SignalsLowerTheRouteSpeedAndNoSpeedIsNamed) {
    sim::Scenario s;
    s.beacons.push_back({0.0, 7, 600707070});    // 600 m at 70
    s.beacons.push_back({600.0, 7, 400704545});  // 400 m, 70 falling to 45
    s.signals.push_back({0.0, 110});
    s.signals.push_back({800.0, 101});  // no signal speed from here
    const RouteProfile p = routeProfile(s);
    // ASSERT, because the lines below index the rows: with fewer than three they would read past
    // the end. Three also means that no new row starts at 1000 m, inside the stretch without a
    // signal speed.
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].applied, 70.0f);
    // The place named is where the section ends, 600 + 400 = 1000 m, even though the row itself
    // stops at 800 m.
    EXPECT_EQ(p.rows[1].why, "route speed, falling to 45 km/h at 1000.0 m");
    EXPECT_EQ(p.rows[2].from, 800.0);
    // A negative value stands for "no speed", which keeps it apart from a real speed of 0 km/h.
    EXPECT_EQ(p.rows[2].applied, -1.0f);
    EXPECT_EQ(p.rows[2].why,
              "no speed: the signal (aspect 101) gives none; under ATC the emergency brake holds the train");
}

}  // namespace
}  // namespace railcab::check
