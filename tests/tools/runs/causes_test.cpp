// The run's explanations name causes, not symptoms: what kept an ATO start from completing, what
// the hold it left came from, where the train was when the duration ran out, what drove a train
// through a stop, what on the route gives the ATC no speed, and each hold of the report's event
// list by its own cause, on the six-station line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hostcall/linked_plugin.h"
#include "report/report.h"
#include "results/expect.h"
#include "results/summary.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {
namespace {

// An empty type used only as a template argument. Being in the unnamed namespace, it gives this
// file its own LinkedPlugin type, distinct from one made with another tag.
struct CausesTag {};
using Plugin = hostcall::LinkedPlugin<CausesTag>;

/// The six-station line with `from` replaced by `to`.
Scenario line(const std::string& from, const std::string& to) {
    // Binary mode keeps the text byte for byte, which matters because the fragments searched for
    // span lines and must match exactly, spaces and comments included.
    std::ifstream in(std::string(RAILCAB_SOURCE_DIR) + "/tests/tools/check/data/six_stations.toml",
                     std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // Only the first match is replaced, so a fragment has to be long enough to pick out the
    // intended entry.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // The expectation above records a failure but does not stop the function, and replace at npos
    // would throw.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::string error;
    std::optional<Scenario> s = parseScenario(text, "line.toml", error);
    EXPECT_TRUE(s) << error;
    // A fatal assertion cannot be used in a function that returns a value, so a parse error marks
    // the test failed and an empty scenario is handed back.
    return s ? *s : Scenario{};
}

struct LineRun {
    RunResult result;
    Summary summary;
    ReportData report;
    std::string printed;
};

// Takes one scenario through the whole chain: simulate, summarize, check the expectations, print.
// The tests can then compare the raw result, the report's events and the printed words of the same
// run.
LineRun run(const Scenario& s) {
    LineRun r;
    SummaryFigures figures;
    SimOptions options;
    // Both observers are passed by address and filled while the simulation runs, so they must
    // outlive the simulate call.
    options.observers = {&figures, &r.report};
    // Some tests simulate several scenarios in one process with this same plug-in, so it is reset
    // before each.
    Plugin::reset();
    r.result = simulate(s, Plugin::exports, options);
    r.summary = summarize(s, r.result, figures, "linked");
    // The expectations are worked out from the finished summary and stored back in it before it is
    // printed.
    r.summary.expectations = checkExpectations(s, r.summary, false);
    std::ostringstream out;
    printSummary(r.summary, out);
    r.printed = out.str();
    return r;
}

// The fragment begins inside a driver entry, whose heading stays in place when the text is
// swapped. The replacement moves the start from 22 s to 15 s, 5 s before the doors close.
const std::string kDoorsThenStart =
    "time = 20.0\ndoors = \"close\"\n\n[[driver]]\ntime = 22.0\nato_start = true";
const std::string kStartThenDoors =
    "time = 15.0\nato_start = true\n\n[[driver]]\ntime = 20.0\ndoors = \"close\"";

TEST(RunCauses, AnAtoStartWithTheDoorsOpenSaysTheDoorsNotTheButtons) {
    const LineRun r = run(line(kDoorsThenStart, kStartThenDoors));
    ASSERT_EQ(r.result.atoStartFailures.size(), 1u);
    EXPECT_EQ(
        r.result.warnings.front(),
        "the ATO start at 15.00 s did not complete within 10 s: the doors were open (the ATO starts only "
        "with them closed); the buttons were let go");
    // Calling front() on an empty vector is undefined, so the test stops here if there was no
    // stand.
    ASSERT_FALSE(r.result.unplannedStands.empty());
    const std::string held = holdWords(r.result.unplannedStands.front().hold);
    EXPECT_EQ(
        held,
        "the ATO's hold: the ATO stayed idle, since the ATO start at 15.0 s did not complete: the doors were "
        "open (the ATO starts only with them closed)");
    // The general advice about the start buttons must not appear anywhere in the summary, since
    // the buttons were pressed and the doors were the cause.
    EXPECT_EQ(r.printed.find("until both start buttons are pressed"), std::string::npos) << r.printed;
}

TEST(RunCauses, AnAtoNeverSelectedIsNamedBesideTheStowedController) {
    // Removes the driver entry that selects the ATO at 4 s. The start at 22 s stays in the
    // scenario and now fails for want of an engaged ATO.
    const LineRun r = run(line("[[driver]]\ntime = 4.0\nkey = \"mode_up\"           # ATO\n\n", ""));
    ASSERT_FALSE(r.result.unplannedStands.empty());
    EXPECT_EQ(
        holdWords(r.result.unplannedStands.front().hold),
        "the cab's hold: the controller is stowed, since the ATO start at 22.0 s did not complete: the ATO "
        "was not engaged (the mode selector goes up once more after ATC to engage it)");
}

TEST(RunCauses, EachHoldOfTheEventListHasItsOwnCause) {
    // Only holds that begin in the first 30 s are looked at, so a 200 s run is enough.
    const LineRun r = run(line("duration = 1200.0", "duration = 200.0"));
    std::vector<std::string> holds;
    for (const ReportEvent& e : r.report.spells) {
        if (std::string(e.kind) == "hold" && e.time < 30.0) holds.push_back(e.text);
    }
    // The cab comes on at 2 s, the ATO engages at 4 s, the doors open at 5 s and close at 20 s.
    ASSERT_EQ(holds.size(), 5u);
    EXPECT_EQ(holds[0],
              "brake held at B3 above the driver's B0: the cab's hold: the cab is off (master switch, "
              "then mode_up), 2.0 s");
    // The holds follow one another at the times above: cab off until 2 s, controller stowed until
    // 4 s, ATO idle until 5 s, doors open for 20 - 5 = 15.0 s, then ATO idle again.
    EXPECT_NE(holds[1].find("the controller is stowed"), std::string::npos) << holds[1];
    EXPECT_NE(holds[2].find("the ATO is idle"), std::string::npos) << holds[2];
    EXPECT_NE(holds[3].find("the doors, open, 15.0 s"), std::string::npos) << holds[3];
    EXPECT_NE(holds[4].find("the ATO is idle"), std::string::npos) << holds[4];
}

TEST(RunCauses, ARunEndedOnItsDurationSaysWhereTheTrainRanNotWhereItLastStood) {
    const LineRun r = run(line("duration = 1200.0", "duration = 800.0"));
    // The distance left is measured from where the train was at 800 s: 9900.0 - 9081.31 = 818.69
    // m.
    EXPECT_NE(
        r.printed.find("stop Owari at 9900.0 m: not reached; the run's duration ended it at 800.0 s with the "
                       "train running at 70.0 km/h at 9081.31 m (818.69 m short of it)"),
        std::string::npos)
        << r.printed;
    EXPECT_EQ(r.printed.find("last stood"), std::string::npos) << r.printed;
}

TEST(RunCauses, AStopRunThroughOrOverrunSaysWhatDroveOrBrakedTheTrain) {
    // The removed beacon lies at 7400 m and points 500 m ahead, to Nishi's 7900 m. Without it TASC
    // has no target there and the ATO drives on.
    const LineRun through =
        run(line("[[route.beacon]]\nat = 7400.0\nkind = \"stopping_point\"\ndistance = 500\n\n", ""));
    EXPECT_NE(through.printed.find(
                  "stop Nishi at 7900.0 m: ran through: the train did not stand within 50 m of it; "
                  "the ATO drove on past the point at 45.7 km/h with TASC braking for no stopping "
                  "point"),
              std::string::npos)
        << through.printed;
    // The beacon stays this time and only the cancel notch differs, so TASC still brings the train
    // to a stand, but outside the tolerance. The text is matched from "OUTSIDE" on, which leaves
    // the measured distance unchecked.
    const LineRun overrun = run(line("cancel_notch = 2", "cancel_notch = 1"));
    EXPECT_NE(
        overrun.printed.find("OUTSIDE the 0.50 m tolerance, so the doors stayed shut; TASC brought the train "
                             "to that stand"),
        std::string::npos)
        << overrun.printed;
}

TEST(RunCauses, AStandTheAtcHoldsNamesWhatOnTheRouteGivesItNoSpeed) {
    struct Case {
        const char* mistake;
        const char* from;
        const char* to;
        const char* held;       ///< the stand's hold, in words
        const char* emergency;  ///< the first emergency brake's cause; nothing when there is none
    };
    // The first two mistakes give the ATC a speed of 0 km/h, and it holds the train with its
    // ordinary braking. The last two leave it with no speed at all, which brings the emergency
    // brake. In the second, the section now ends at 1200 + 500 = 1700 m instead of 1800 m.
    const Case cases[] = {
        {"a section that starts at 0 km/h", "at = 600.0\nkind = \"atc_section\"\nlength = 600\nstart = 70",
         "at = 600.0\nkind = \"atc_section\"\nlength = 600\nstart = 0",
         "ATC braking: its braking curve allows 0.0 km/h here, since the ATC section it is in starts at 0 "
         "km/h",
         nullptr},
        {"a section with no end speed that ends short of the next",
         "at = 1200.0\nkind = \"atc_section\"\nlength = 600\nstart = 70\nend = 45",
         "at = 1200.0\nkind = \"atc_section\"\nlength = 500\nstart = 70\nend = 0",
         "ATC braking: its braking curve allows 0.0 km/h here, since the ATC section it is in has ended, and "
         "it "
         "gives no end speed",
         nullptr},
        // The route's sections give speeds all along; the signal is what gives none.
        {"a signal section of an aspect the train does not know", "from = 0.0\naspect = 110",
         "from = 0.0\naspect = 110\n\n[[route.section]]\nfrom = 2500.0\naspect = 5",
         "the ATC emergency brake: the ATC has no speed for the train (the signal section it is in gives no "
         "signal speed)",
         "ATC: it has no speed for the train (the signal section it is in gives no signal speed)"},
        {"a start past the first ATC section beacon", "start_position = 0.0", "start_position = 5.0",
         "the ATC emergency brake: the ATC has no speed for the train (no ATC section beacon has given one)",
         "ATC: it has no speed for the train (no ATC section beacon has given one)"},
    };
    for (const Case& c : cases) {
        // Each case edits the file's text afresh, so only one mistake is in the line at a time.
        const LineRun r = run(line(c.from, c.to));
        ASSERT_FALSE(r.result.unplannedStands.empty()) << c.mistake;
        EXPECT_EQ(holdWords(r.result.unplannedStands.front().hold), c.held) << c.mistake;
        // With no cause given, the list must be empty, which shows that the train was stopped
        // without the emergency brake.
        if (c.emergency == nullptr) {
            EXPECT_TRUE(r.summary.emergencyBrakes.empty()) << c.mistake;
        } else {
            ASSERT_FALSE(r.summary.emergencyBrakes.empty()) << c.mistake;
            // The first emergency brake is compared by its own cause, separately from the words
            // for the stand, so both have to name the same fault on the route.
            EXPECT_EQ(r.summary.emergencyBrakes.front().cause, c.emergency) << c.mistake;
        }
    }
}

}  // namespace
}  // namespace railcab::sim
