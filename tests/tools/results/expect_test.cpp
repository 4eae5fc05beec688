// The expectations of a run: each one met or failed against its bound, and a failed one in one
// line naming it, the measured value and the bound.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "results/expect.h"

namespace railcab::sim {
namespace {

/// A run that met everything: stop A served at 150 s, the end reached.
struct CheckedRun {
    // The tests edit both members after construction: bounds mostly go into the scenario and
    // measured figures into the summary, and failed() compares them as they stand when it is
    // called.
    Scenario scenario;
    Summary summary;

    CheckedRun() {
        StopResult a;
        // By the lines the cases below expect, 0.35 is the tolerance in metres and 150.0 the time
        // in seconds that the arrival is measured against.
        a.stop = {"A", 1000.0, 0.35, 20.0, 150.0, std::nullopt};
        a.verdict = StopVerdict::Served;
        a.served = a.reached = true;
        // A negative error means short of the point: -0.1 lies within the 0.35 m tolerance, while
        // the -1.2 of a later case prints as 1.20 m short.
        a.error = -0.1;
        // This is 2.0 s after the 150.0 s asked for, so it passes a bound of 5.0 s and fails one
        // of 1.0 s.
        a.arrival = 152.0;
        // The stop is held twice from here on, in the scenario and inside the summary's result,
        // and a change to one copy does not reach the other.
        scenario.stops = {a.stop};
        summary.stops = {a};
        summary.end = RunEnd::LastStop;
        summary.endReason = "the train reached the last stop";
        summary.curveKnown = true;
    }

    // Keeps only the unmet expectations, in the order checkExpectations returns them. An empty
    // result says that nothing failed, not how much was checked.
    std::vector<std::string> failed(bool strict = false) const {
        std::vector<std::string> lines;
        for (const Expectation& e : checkExpectations(scenario, summary, strict)) {
            if (!e.met) lines.push_back(e.name + ": " + e.text);
        }
        return lines;
    }
};

TEST(SimExpectations, ARunThatMetItsScenarioFailsNone) {
    CheckedRun r;
    r.scenario.expect.maxAtcInterventions = 2;
    // Zero is a bound like any other: this line and the next each add a check to the count below.
    r.scenario.expect.vigilanceAlarms = 0;
    r.scenario.expect.atoStartsCompleted = 0;
    r.scenario.expect.maxOverCurve = 5.5;
    r.scenario.expect.arrivalWithin = 5.0;
    // Without strict a warning neither fails the run nor adds to the number of checks.
    r.summary.warnings = {"a warning"};
    EXPECT_EQ(r.failed(), std::vector<std::string>{});
    // The checks are counted as well, because a bound that was silently skipped would also leave
    // failed() empty.
    const auto checks = checkExpectations(r.scenario, r.summary, false);
    EXPECT_EQ(checks.size(), 8u);  // the stop, its arrival, emergency brakes, end, and the four
}

struct FailCase {
    const char* what;
    // Turns the good run into one with a single failed expectation, by setting a bound, a measured
    // figure or both.
    std::function<void(CheckedRun&)> make;
    std::string line;  ///< the one failed expectation, as printed after "expectation failed: "
};

TEST(SimExpectations, EachFailedExpectationNamesItselfTheMeasureAndTheBound) {
    const std::vector<FailCase> cases = {
        {"ATC interventions over the bound",
         [](CheckedRun& r) {
             r.scenario.expect.maxAtcInterventions = 2;
             r.summary.atcBrake.count = 3;
         },
         "max_atc_interventions: 3 interventions, at most 2 allowed"},
        {"an emergency brake, none expected",
         [](CheckedRun& r) {
             // The scenario sets no bound here, yet the line says 0 expected, so no emergency
             // brake is the default. The next case asks for one and gets none, which also fails:
             // the number must match exactly and is not a maximum.
             r.summary.emergencyBrake.count = 1;
             // The place, time and cause in the line come from this entry; 3.0 is its time in
             // seconds.
             r.summary.emergencyBrakes = {{3.0, 0.0, 0.0, "ATC: it has no speed for the train"}};
         },
         "emergency_brakes: 1 emergency brake (the first at 0.0 m, 3.0 s: ATC: it has no speed for the "
         "train), 0 "
         "expected"},
        {"one emergency brake expected, none came",
         [](CheckedRun& r) { r.scenario.expect.emergencyBrakes = 1; },
         "emergency_brakes: 0 emergency brakes, 1 expected"},
        {"the vigilance alarm that should sound",
         [](CheckedRun& r) { r.scenario.expect.vigilanceAlarms = 1; },
         "vigilance_alarms: 0 vigilance alarms, 1 expected"},
        {"an ATO start that did not complete",
         [](CheckedRun& r) {
             r.scenario.expect.atoStartsCompleted = 2;
             r.summary.atoStartsCompleted = 1;
         },
         "ato_starts_completed: 1 ATO start completed, 2 expected"},
        {"over the braking curve",
         [](CheckedRun& r) {
             r.scenario.expect.maxOverCurve = 5.0;
             // The excess is printed with two decimals (6.20), the bound with one (5.0).
             r.summary.maxOverCurve = 6.2;
             r.summary.maxOverCurvePosition = 1423.6;
             r.summary.maxOverCurveTime = 108.1;
         },
         "max_over_curve_kmh: 6.20 km/h over the ATC braking curve (at 1423.6 m, 108.1 s), at most 5.0 km/h "
         "allowed"},
        {"the curve not known",
         [](CheckedRun& r) {
             r.scenario.expect.maxOverCurve = 5.0;
             // A bound on the excess cannot be met by a curve that was not followed throughout, so
             // the expectation fails although no excess was set.
             r.summary.curveFollowed = false;
         },
         "max_over_curve_kmh: the braking curve is not known on every frame (the loaded plug-in differs from "
         "railcab's own logic), at most 5.0 km/h allowed"},
        {"late at the stop, by the stop's own bound over the table's",
         [](CheckedRun& r) {
             // The table's 30.0 s alone would accept the train, which is 152.0 - 150.0 = 2.0 s
             // late. The stop's own 1.0 s takes precedence and fails it.
             r.scenario.expect.arrivalWithin = 30.0;
             r.summary.stops[0].stop.arrivalWithin = 1.0;
         },
         "arrival_within (A): arrived 2.0 s late (152.0 s against 150.0 s), within 1.0 s allowed"},
        {"stood outside the tolerance",
         [](CheckedRun& r) {
             StopResult& a = r.summary.stops[0];
             a.verdict = StopVerdict::StoodOutside;
             a.served = false;
             // 1.2 m is more than the 0.35 m tolerance; the sign becomes the word "short" in the
             // line.
             a.error = -1.2;
         },
         "stop A: stopped 1.20 m short of the point, outside the 0.35 m tolerance"},
        {"ran through", [](CheckedRun& r) { r.summary.stops[0].verdict = StopVerdict::RanThrough; },
         "stop A: ran through without standing within 50 m of the point"},
        {"the duration ran out before the last stop",
         [](CheckedRun& r) {
             r.summary.end = RunEnd::Duration;
             r.scenario.run.duration = 600.0;
         },
         "end: the run's duration (600.0 s) ran out before the train reached the last stop"},
        {"the stand limit",
         [](CheckedRun& r) {
             r.summary.end = RunEnd::StandLimit;
             // The reason is repeated word for word after "end: ", and the hold of the unplanned
             // stand is added behind it.
             r.summary.endReason = "the stand limit ended the run: the train stood 120.0 s at 400.00 m";
             Stand st;
             st.hold = {HoldKind::ControllerStowed, 0.0};
             r.summary.unplannedStands = {st};
         },
         "end: the stand limit ended the run: the train stood 120.0 s at 400.00 m; held by the cab's hold: "
         "the "
         "controller is stowed (the controller key takes it, with the brake beyond notch 2)"},
    };
    for (const FailCase& c : cases) {
        // Each case gets a fresh run, so the edits of one never carry into the next.
        CheckedRun r;
        c.make(r);
        // Comparing the whole list also catches a second expectation that fails along with the
        // intended one.
        EXPECT_EQ(r.failed(), std::vector<std::string>{c.line}) << c.what;
    }
}

TEST(SimExpectations, TheDurationIsTheEndOfAScenarioThatGivesNoOther) {
    CheckedRun r;
    // With neither the last stop nor an end position asked for, running out the duration is the
    // planned end and counts as met.
    r.scenario.run.endAtLastStop = false;
    r.summary.end = RunEnd::Duration;
    EXPECT_EQ(r.failed(), std::vector<std::string>{});
    // The same run now has a place to reach, so the same end by duration becomes a failure.
    r.scenario.run.endPosition = 2000.0;
    EXPECT_EQ(r.failed(), std::vector<std::string>{
                              "end: the run's duration (600.0 s) ran out before the train reached the end "
                              "position at 2000.0 m"});
}

TEST(SimExpectations, StrictTurnsEveryWarningIntoAFailure) {
    CheckedRun r;
    r.summary.warnings = {"the ATO start at 22.00 s did not complete within 10 s; the buttons were let go"};
    EXPECT_EQ(r.failed(), std::vector<std::string>{});
    // The run is unchanged between the two calls; only the strict flag turns its warning into a
    // failed expectation.
    EXPECT_EQ(r.failed(true), std::vector<std::string>{"warning (--strict): the ATO start at 22.00 s did not "
                                                       "complete within 10 s; the buttons were let go"});
}

}  // namespace
}  // namespace railcab::sim
