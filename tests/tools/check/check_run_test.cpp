// `railcab check` with the run: a six-station line of 9.9 km written from the authors' guide, and
// copies of it with one realistic mistake each. Each mistake must be found at the line that causes
// it, as an error (or, for what may be meant, a warning), with a fix that check tried; and that
// fix, made to the text, must leave check clean and the run passing. Where no change works, the
// finding offers none and says what to look at.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "check/checks.h"
#include "check/trial.h"
#include "scenario/scenario.h"

namespace railcab::check {
namespace {

std::string fixture(const std::string& name) {
    // The multi-line `from` texts below hold plain \n line ends and match only a fixture stored
    // that way; binary mode means no platform alters them while reading.
    std::ifstream in(std::string(RAILCAB_SOURCE_DIR) + "/tests/tools/check/data/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The text with `from` replaced by `to`, once; the test fails when `from` is not there.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
    // The first match is the one replaced, so a short `from` can hit the wrong place. That is why
    // the table's texts often begin a line or two before the value they change: a beacon's `at`
    // picks out one section where "start = 70" might fit several.
    const size_t at = text.find(from);
    // EXPECT, since ASSERT returns without a value and cannot stand in a function that returns a
    // string.
    EXPECT_NE(at, std::string::npos) << "not in the fixture: " << from;
    // With npos the cuts below would build a nonsense text, so the text goes back unchanged and
    // the failure above tells why.
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

// One row carries a mistake through its whole course: the edit that makes it, the finding expected
// from check, and the edit that carries out the change offered. The two edits are separate because
// the second need not undo the first: a duration cut from 1200 to 800 is mended with 930.
struct Mistake {
    const char* name;
    const char* fixture;
    const char* from;  ///< the mistake, made to the fixture's text
    const char* to;
    // Counted in the edited text, so a row that adds or removes lines above the cause must allow
    // for the shift. It is 0 where the cause is something absent from the file, such as a route
    // with no signal section, which has no line to point at.
    uint32_t line;        ///< where check must find it
    const char* message;  ///< part of its message: the cause
    const char*
        fix;  ///< the fix it offers, tried: "with start = 70 "; or, when none works, what it says instead
    const char* fixFrom;  ///< that fix, made to the text; nothing when no fix works
    const char* fixTo;
    // The defaults suit a mistake that gives a single error; rows that expect a warning or a
    // second finding name both or the first of these fields.
    Severity severity = Severity::Error;
    size_t findings = 1;  ///< of that severity: the mistake, and another it goes with
};

// In the first line the ATO and TASC drive and stop the train; in the second the driver brakes by
// hand at given positions. A mistake in a brake point can therefore be made in the second alone.
constexpr const char* kLine = "six_stations.toml";
constexpr const char* kByHand = "six_stations_by_hand.toml";

// A stopping point aims at its own position plus its distance. At 3300 m a distance of 500 aims at
// 3800 m, so 400 gives the 3700.00 m in the message; at 1300 m, 498 aims at 1798 m, 2 m short of
// Kita at 1800 m. The train's own 0.09 m comes on top, hence 2.09 m. Such figures come from the
// run, so a change to the train's motion or to a fixture may change the texts here.
const Mistake kMistakes[] = {
    {"a section that starts at 0 km/h", kLine, "at = 600.0\nkind = \"atc_section\"\nlength = 600\nstart = 70",
     "at = 600.0\nkind = \"atc_section\"\nlength = 600\nstart = 0", 69, "this ATC section starts at 0 km/h",
     "with start = 70 ", "length = 600\nstart = 0", "length = 600\nstart = 70"},
    {"a stop tolerance of 0 m", kLine, "at = 1800.0\ntolerance = 0.5", "at = 1800.0\ntolerance = 0.0", 30,
     "a tolerance of 0 m asks the train to stop exactly on its point", "with tolerance = 0.5 the train stops",
     "tolerance = 0.0", "tolerance = 0.5"},
    {"an ATO start while the doors are open", kLine,
     "time = 20.0\ndoors = \"close\"\n\n[[driver]]\ntime = 22.0\nato_start = true",
     "time = 15.0\nato_start = true\n\n[[driver]]\ntime = 20.0\ndoors = \"close\"", 276,
     "the ATO start at 15.0 s comes while the doors are open (they close at 20.0 s)", "with time = 22 ",
     "time = 15.0\nato_start", "time = 22.0\nato_start"},
    {"a duration that ends before the last stop", kLine, "duration = 1200.0", "duration = 800.0", 20,
     "the run's duration (800.0 s) ends it with the train running", "with duration = 930 ",
     "duration = 800.0", "duration = 930.0"},
    {"power-rail beacons the wrong way round", kLine,
     "rail = \"off\"\n\n[[route.beacon]]\nat = 4550.0\nkind = \"power_rail\"\nrail = \"on\"",
     "rail = \"on\"\n\n[[route.beacon]]\nat = 4550.0\nkind = \"power_rail\"\nrail = \"off\"", 147,
     "the power rail is switched off here, at 4550.00 m, and not on again", "with the two swapped",
     "rail = \"on\"\n\n[[route.beacon]]\nat = 4550.0\nkind = \"power_rail\"\nrail = \"off\"",
     "rail = \"off\"\n\n[[route.beacon]]\nat = 4550.0\nkind = \"power_rail\"\nrail = \"on\""},
    {"a train that starts past its first ATC beacon", kLine, "start_position = 0.0", "start_position = 5.0",
     19, "past the ATC section beacon at 0.00 m", "with start_position = 0 ", "start_position = 5.0",
     "start_position = 0.0"},
    {"a stop written in kilometres", kLine, "at = 5900.0\ntolerance", "at = 5.9\ntolerance", 41,
     "it looks like kilometres (5900 m)", "with at = 5900 ", "at = 5.9\n", "at = 5900.0\n"},
    {"a stop written in kilometres whose tolerance is 0 m as well", kLine, "at = 5900.0\ntolerance = 0.5",
     "at = 5.9\ntolerance = 0.0", 41, "it looks like kilometres (5900 m)",
     "with at = 5900, and the changes the run's findings offer, the train stops 0.17 m past Minami and the "
     "run passes",
     "at = 5.9\ntolerance = 0.0", "at = 5900.0\ntolerance = 0.5", Severity::Error, 2},
    {"a train whose cancel notch lets TASC overrun", kLine, "cancel_notch = 2", "cancel_notch = 1", 9,
     "TASC brings this train (cancel notch 1", "with cancel_notch = 2 ", "cancel_notch = 1",
     "cancel_notch = 2"},
    {"the ATO never selected", kLine, "[[driver]]\ntime = 4.0\nkey = \"mode_up\"           # ATO\n\n", "",
     276, "finds the ATO not engaged: the mode selector went up 2 times",
     "with a [[driver]] action with key = \"mode_up\" at time = 21 ", "[[driver]]\ntime = 5.0\ndoors",
     "[[driver]]\ntime = 21.0\nkey = \"mode_up\"\n\n[[driver]]\ntime = 5.0\ndoors"},
    {"a stopping point aimed short of its stop", kLine,
     "at = 3300.0\nkind = \"stopping_point\"\ndistance = 500",
     "at = 3300.0\nkind = \"stopping_point\"\ndistance = 400", 121,
     "this stopping point aims TASC at 3700.00 m", "with distance = 500 ", "distance = 400",
     "distance = 500"},
    {"a platform section with no end speed, too short", kLine,
     "at = 1200.0\nkind = \"atc_section\"\nlength = 600\nstart = 70\nend = 45",
     "at = 1200.0\nkind = \"atc_section\"\nlength = 500\nstart = 70\nend = 0", 78,
     "this ATC section has no end speed", "with end = 45 ", "length = 500\nstart = 70\nend = 0",
     "length = 500\nstart = 70\nend = 45"},
    {"a stopping point aimed past its stop", kLine, "at = 7400.0\nkind = \"stopping_point\"\ndistance = 500",
     "at = 7400.0\nkind = \"stopping_point\"\ndistance = 600", 205,
     "this stopping point aims TASC at 8000.00 m", "with distance = 500 ", "distance = 600",
     "distance = 500"},
    {"a signal section of an aspect the train does not know", kLine, "from = 0.0\naspect = 110",
     "from = 0.0\naspect = 10", 25, "aspect 10 is not one the train knows", "with aspect = 110 ",
     "aspect = 10", "aspect = 110"},
    {"an ATO stop with no stopping point before it", kLine,
     "[[route.beacon]]\nat = 7400.0\nkind = \"stopping_point\"\ndistance = 500\n\n", "", 45,
     "under the ATO only TASC stops the train, and no stopping-point beacon",
     "with a [[route.beacon]] at = 7400 with kind = \"stopping_point\" and distance = 500 ",
     "[[route.beacon]]\nat = 7300",
     "[[route.beacon]]\nat = 7400.0\nkind = \"stopping_point\"\ndistance = 500\n\n[[route.beacon]]\nat = "
     "7300"},
    {"a hand-driven stop whose brake point is off", kByHand, "at = 1629.0\nbrake = 5",
     "at = 1625.0\nbrake = 5", 110,
     "the driver brakes at 1625.00 m (brake 5) and the train stops 4.15 m short of Kita", "with at = 1629.2 ",
     "at = 1625.0\nbrake = 5", "at = 1629.2\nbrake = 5"},
    {"a stopping point aimed 2 m short, which TASC follows", kLine,
     "at = 1300.0\nkind = \"stopping_point\"\ndistance = 500",
     "at = 1300.0\nkind = \"stopping_point\"\ndistance = 498", 84,
     "this stopping point aims TASC at 1798.00 m: the train stops 2.09 m short of Kita",
     "with distance = 500 the train stops 0.09 m short of Kita", "distance = 498", "distance = 500"},
    {"a stopping point aimed 400 m short, which the train runs past", kLine,
     "at = 1300.0\nkind = \"stopping_point\"\ndistance = 500",
     "at = 1300.0\nkind = \"stopping_point\"\ndistance = 100", 84,
     "this stopping point aims TASC at 1400.00 m, 400.00 m short of Kita: the train runs through Kita",
     "with distance = 500 the train stops 0.09 m short of Kita", "distance = 100", "distance = 500"},
    {"a line with no signal section", kLine, "[[route.section]]\nfrom = 0.0\naspect = 110\n\n", "", 0,
     "the route has no [[route.section]], so the train has no signal aspect",
     "with a [[route.section]] from = 0 with aspect = 110 ", "[[route.stop]]\nname = \"Kita\"",
     "[[route.section]]\nfrom = 0.0\naspect = 110\n\n[[route.stop]]\nname = \"Kita\""},
    {"a driver who never puts the reverser forward", kLine, "[[driver]]\ntime = 0.5\nreverser = 1\n\n", "", 0,
     "held by the reverser in neutral: no [[driver]] action puts the reverser forward",
     "with a [[driver]] action with reverser = 1 at time = 0.5 ", "[[driver]]\ntime = 1.0\n",
     "[[driver]]\ntime = 0.5\nreverser = 1\n\n[[driver]]\ntime = 1.0\n"},
    {"a start past the first stop", kLine, "start_position = 0.0", "start_position = 3000.0", 29,
     "the stop Kita at 1800.0 m lies behind the train's start at 3000.0 m: the train never reaches it",
     "with [run] start_position = 0 the train stops 0.09 m short of Kita and the run passes",
     "start_position = 3000.0", "start_position = 0.0"},
    {"a stop beyond the end position", kLine, "end_at_last_stop = true",
     "end_at_last_stop = true\nend_position = 9000.0", 54,
     "the stop Owari at 9900.0 m lies beyond the end position 9000.0 m: the run ends before the train gets "
     "there",
     "with [run] end_position = 9950 the train stops 0.15 m past Owari and the run passes",
     "end_position = 9000.0", "end_position = 9950.0"},
    {"an action after the duration", kLine, "end_at_last_stop = true\n",
     "end_at_last_stop = false\n\n[[driver]]\ntime = 1250.0\nkey = \"pa\"\n", 24,
     "this action at 1250 s comes at or after the end of the run at 1200 s ([run] duration): it never "
     "happens",
     ": with [run] duration = 1260 the run passes", "duration = 1200.0", "duration = 1260.0",
     Severity::Warning},
    {"a duration that ends a run going on past its last stop before it", kLine,
     "duration = 1200.0\nend_at_last_stop = true", "duration = 800.0\nend_at_last_stop = false", 20,
     "the run's duration (800.0 s) ends it with the train running", "with duration = 930 the run passes",
     "duration = 800.0", "duration = 930.0"},
    {"an action after the duration of a run that ends at its last stop", kLine, "end_at_last_stop = true\n",
     "end_at_last_stop = true\n\n[[driver]]\ntime = 1300.0\nkey = \"pa\"\n", 24,
     "this action at 1300 s comes at or after the end of the run at 1200 s",
     "; make the run longer or the "
     "action earlier",
     nullptr, nullptr, Severity::Warning},
    {"a train that starts at a stop", kLine, "[[route.stop]]\nname = \"Kita\"",
     "[[route.stop]]\nname = \"Hajime\"\nat = 0.0\ntolerance = 0.5\ndwell = 20.0\n\n[[route.stop]]\nname = "
     "\"Kita\"",
     29, "the train starts at the stop Hajime",
     ": with the stop Hajime left out of [[route.stop]] the run passes",
     "[[route.stop]]\nname = \"Hajime\"\nat = 0.0\ntolerance = 0.5\ndwell = 20.0\n\n", ""},
    {"a hand-driven train that starts at a stop a little way in, not taken for kilometres", kByHand,
     "[[route.stop]]\nname = \"Kita\"",
     "[[route.stop]]\nname = \"Hajime\"\nat = 0.3\ntolerance = 0.5\n\n[[route.stop]]\nname = \"Kita\"", 29,
     "the train starts at the stop Hajime",
     ": with the stop Hajime left out of [[route.stop]] the run passes",
     "[[route.stop]]\nname = \"Hajime\"\nat = 0.3\ntolerance = 0.5\n\n", ""},
    // Found by reading alone, the run never getting there, and the reading's change tried in a run.
    {"a signal section past the last stop of an aspect the train does not know", kLine,
     "from = 0.0\naspect = 110\n",
     "from = 0.0\naspect = 110\n\n[[route.section]]\nfrom = 9950.0\naspect = 5\n", 29,
     "aspect 5 is not one the train knows", "from 9950.0 m: with aspect = 105 the run passes", "aspect = 5",
     "aspect = 105"},
    {"a beacon behind the start", kLine, "[[route.beacon]]\nat = 0.0\n",
     "[[route.beacon]]\nat = -40.0\nkind = \"origin_departure\"\n\n[[route.beacon]]\nat = 0.0\n", 58,
     "lies at -40.0 m, behind the train's start at 0.0 m, and is never passed",
     ": with at = 0 the run passes", "at = -40.0", "at = 0.0", Severity::Warning},
    {"a power-rail gap behind the start, which no change fits", kLine, "[[route.beacon]]\nat = 0.0\n",
     "[[route.beacon]]\nat = -40.0\nkind = \"power_rail\"\nrail = \"off\"\n\n[[route.beacon]]\nat = 0.0\n",
     58, "lies at -40.0 m, behind the train's start at 0.0 m, and is never passed",
     "; no change tried helps (at = 0, [run] start_position = -40): look at where the train is to pass it",
     nullptr, nullptr, Severity::Warning},
};

size_t countOf(const FileCheck& f, Severity severity) {
    size_t n = 0;
    // Just the one severity is counted: warnings beside an expected error do not change the count
    // of errors.
    for (const Diagnostic& d : f.diagnostics)
        n += d.severity == severity ? 1 : 0;
    return n;
}

size_t errorsIn(const FileCheck& f) { return countOf(f, Severity::Error); }

std::string printed(const FileCheck& f) {
    std::string all;
    // One line for each finding, its line number in front. Besides explaining failures, this gives
    // one text to search, so a check can ask for a message together with its line, as in "30: when
    // the train runs".
    for (const Diagnostic& d : f.diagnostics)
        all += std::to_string(d.where.line) + ": " + d.message + "\n";
    return all;
}

// The ground the other checks stand on: a finding in the edited text can be laid to the edit
// because the text before it has none.
TEST(CheckRun, TheLineAsWrittenIsCleanAndItsRunPasses) {
    for (const char* name : {kLine, kByHand}) {
        const FileCheck f = checkText(fixture(name), name);
        // No warnings either, not just no errors.
        EXPECT_TRUE(f.diagnostics.empty()) << name << "\n" << printed(f);
        // The scenario may be missing from a check's result, and the next line dereferences it, so
        // the test stops here if it is.
        ASSERT_TRUE(f.scenario) << name;
        // The run is made again directly, so that a clean report is not the only evidence that the
        // train gets through.
        EXPECT_TRUE(runTrial(*f.scenario).passed()) << name;
    }
}

TEST(CheckRun, EachMistakeIsAnErrorAtItsCauseWithAFixThatMakesTheRunPass) {
    for (const Mistake& m : kMistakes) {
        // The mistake exists in memory alone; the fixture on disk is not touched, and the file
        // name passed to checkText is a label.
        const std::string text = edited(fixture(m.fixture), m.from, m.to);
        const FileCheck f = checkText(text, "mistake.toml");
        const Diagnostic* found = nullptr;
        for (const Diagnostic& d : f.diagnostics) {
            // Line and severity together pick the finding; its text is checked afterwards, so a
            // wrong message at the right line is shown as such. If two findings share both, the
            // last one is taken. The pointer leads into f.diagnostics, which must stay unchanged
            // while it is in use.
            if (d.where.line == m.line && d.severity == m.severity) found = &d;
        }
        // This ends the whole test, not just the row, so the rows after a finding that is missing
        // are not tried until it is found.
        ASSERT_NE(found, nullptr) << m.name << "\n" << printed(f);
        EXPECT_NE(found->message.find(m.message), std::string::npos) << m.name << "\n" << found->message;
        EXPECT_NE(found->message.find(m.fix), std::string::npos) << m.name << "\n" << found->message;
        // An exact count, so a mistake that sets off further findings of its severity fails here.
        // The row with a stop in kilometres and a tolerance of 0 m as well expects two, because it
        // makes two mistakes.
        EXPECT_EQ(countOf(f, m.severity), m.findings) << m.name << "\n" << printed(f);
        if (m.fixFrom == nullptr) {
            // No change is offered untried: the reading alone would have offered one.
            EXPECT_EQ(found->message.find(": with "), std::string::npos) << m.name << "\n" << found->message;
            // With no change to make there is nothing to check again; the row is done.
            continue;
        }

        // The change is made to the mistaken text, as an author following the message would do it,
        // and not by going back to the fixture.
        const std::string fixedText = edited(text, m.fixFrom, m.fixTo);
        const FileCheck fixed = checkText(fixedText, "fixed.toml");
        // No error may be left in any row. The next check adds something for the rows that expect
        // a warning, whose own severity must be gone too; an error row may still keep warnings.
        EXPECT_EQ(errorsIn(fixed), 0u) << m.name << "\n" << printed(fixed);
        EXPECT_EQ(countOf(fixed, m.severity), 0u) << m.name << "\n" << printed(fixed);
        ASSERT_TRUE(fixed.scenario) << m.name;
        // A clean report is not enough: the change must also bring the train through its run.
        EXPECT_TRUE(runTrial(*fixed.scenario).passed()) << m.name;
    }
}

TEST(CheckRun, AFailureOnlyTheRunRevealsSaysSo) {
    const std::string text = edited(fixture(kLine), "cancel_notch = 2", "cancel_notch = 1");
    const FileCheck f = checkText(text, "mistake.toml");
    // One finding and no more, which also makes the index 0 below valid.
    ASSERT_EQ(f.diagnostics.size(), 1u) << printed(f);
    // Searching backwards from position 0 can match at 0 alone, so this asks whether the message
    // starts with these words, without looking through the rest of it.
    EXPECT_EQ(f.diagnostics[0].message.rfind("when the train runs: ", 0), 0u) << f.diagnostics[0].message;
    // Read alone, the file has nothing wrong with it.
    EXPECT_TRUE(checkText(text, "mistake.toml", false).diagnostics.empty());
}

TEST(CheckRun, AFixThatDoesNotWorkIsNotOfferedAndWhatToLookAtIsSaid) {
    // Tolerance 0 at a stop the ATO cannot make within 0.5 or 1 m either: TASC aims 30 m short.
    std::string text = edited(fixture(kLine), "at = 1800.0\ntolerance = 0.5", "at = 1800.0\ntolerance = 0.0");
    // The second edit works on the result of the first, so the text carries both mistakes: 1300 +
    // 470 aims at 1770 m, and the stop is at 1800 m. Either mistake alone has a change that works,
    // as the table shows; together, widening the tolerance does not.
    text = edited(text, "at = 1300.0\nkind = \"stopping_point\"\ndistance = 500",
                  "at = 1300.0\nkind = \"stopping_point\"\ndistance = 470");
    const FileCheck f = checkText(text, "mistake.toml");
    // At least one, with the number left open, since the beacon that aims short may be reported
    // beside the tolerance.
    ASSERT_GE(f.diagnostics.size(), 1u);
    const std::string all = printed(f);
    // Looked for in all the findings, so the change that fails cannot slip in under another line.
    EXPECT_EQ(all.find("with tolerance"), std::string::npos) << all;
    EXPECT_NE(all.find("30: when the train runs: a tolerance of 0 m"), std::string::npos) << all;
    EXPECT_NE(all.find("give the stop a tolerance the train can keep"), std::string::npos) << all;
}

TEST(CheckRun, ARouteNobodyDrivesSaysWhatTheDriverMustDo) {
    // The line without its driver: the train never leaves, and nothing else is wrong.
    const std::string text = fixture(kLine);
    // Everything from the first [[driver]] on is cut away, so the fixture must keep its route and
    // train above its driver actions. If the marker were not there, npos would keep the whole
    // text, and the count below would fail because the complete line has no findings.
    const FileCheck f = checkText(text.substr(0, text.find("[[driver]]")), "nobody.toml");
    // A train that never leaves also misses every stop, yet one finding must cover it: the cause,
    // and not a list of what follows from it.
    ASSERT_EQ(f.diagnostics.size(), 1u) << printed(f);
    EXPECT_EQ(f.diagnostics[0].severity, Severity::Error);
    // The message must name the table and the key to add, because an author who has written no
    // driver has no line of their own to correct.
    EXPECT_NE(
        f.diagnostics[0].message.find("no [[driver]] action brings the cab up; add [[driver]] actions with "
                                      "key = \"master_switch\""),
        std::string::npos)
        << f.diagnostics[0].message;
}

TEST(CheckRun, AnExampleRouteTakesItsRunAsARouteCheck) {
    // This goes through checkFile, which takes a path, where the other tests hand over a text. The
    // example must come out with no findings at all, warnings included, so a new rule that objects
    // to it shows up here.
    const std::string path = std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml";
    const FileCheck f = checkFile(path);
    EXPECT_TRUE(f.diagnostics.empty()) << printed(f);
}

}  // namespace
}  // namespace railcab::check
