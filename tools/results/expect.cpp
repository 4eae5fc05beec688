// The expectations of a run, each measured against its bound in words a route author reads.
#include "results/expect.h"

#include <cmath>
#include <string>

namespace railcab::sim {

namespace {

/// "1 intervention", "3 interventions".
std::string counted(int n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// The train against a stop, in the stop's own verdict.
Expectation stopServed(const Summary& s, const StopResult& st) {
    // Only Served meets the expectation. The verdict was settled in the summary, so the switch
    // below picks words and never changes e.met.
    Expectation e{"stop " + st.stop.name, st.verdict == StopVerdict::Served, ""};
    const std::string tolerance = " the " + fixed(st.stop.tolerance, 2) + " m tolerance";
    switch (st.verdict) {
        case StopVerdict::Served:
            e.text = "stopped " + againstPoint(st.error) + " the point, within" + tolerance;
            break;
        case StopVerdict::StoodOutside:
            e.text = "stopped " + againstPoint(st.error) + " the point, outside" + tolerance;
            break;
        case StopVerdict::RanThrough:
            e.text =
                "ran through without standing within " + fixed(kStopCaptureWindow, 0) + " m of the point";
            if (!st.ranThroughWhy.empty()) e.text += "; " + st.ranThroughWhy;
            break;
        case StopVerdict::BehindStart:
            e.text = kBehindStartWords;
            break;
        case StopVerdict::NotReached:
            e.text = "not reached";
            // A run cut off by its duration with the train still moving gets notReachedWords.
            // Otherwise the last stand and what held it explain the miss; with no stand on record
            // the text stays "not reached".
            if (s.end == RunEnd::Duration && s.endSpeed != 0.0) {
                e.text += "; " + notReachedWords(s, st);
            } else if (st.lastStand) {
                // The offset is signed, stand minus stop: standing at 480 m for a stop at 500 m
                // hands againstPoint -20.
                e.text += "; the train last stood " + againstPoint(st.lastStand->position - st.stop.at) +
                          " it, held by " + holdWords(st.lastStand->hold);
            }
            break;
    }
    return e;
}

/// The arrival against the timetable, either side.
Expectation arrivalWithin(const StopResult& st, double within) {
    // Starts out unmet, which the early return for a stop without an arrival relies on. The stop
    // must have a timetable time, which is dereferenced below; checkExpectations calls this only
    // when it has one.
    Expectation e{"arrival_within (" + st.stop.name + ")", false, ""};
    const std::string allowed = ", within " + fixed(within, 1) + " s allowed";
    if (!st.reached) {
        e.text = "no arrival: the train did not stand at the stop" + allowed;
        return e;
    }
    const double late = st.arrival - *st.stop.arrive;
    // Early and late count alike: an arrival at 125.4 s against 120.0 s is 5.4 s late and misses a
    // bound of 5.0, as 114.6 s would. The 1e-9 keeps floating-point rounding from failing an
    // arrival exactly on the bound.
    e.met = std::fabs(late) <= within + 1e-9;
    e.text = "arrived " + fixed(std::fabs(late), 1) + " s " + (late >= 0.0 ? "late" : "early") + " (" +
             fixed(st.arrival, 1) + " s against " + fixed(*st.stop.arrive, 1) + " s)" + allowed;
    return e;
}

Expectation emergencyBrakes(const Summary& s, int expected) {
    // The count has to match exactly: with 1 expected, a run with none fails just as one with 2
    // does.
    Expectation e{"emergency_brakes", s.emergencyBrake.count == expected, ""};
    e.text = counted(s.emergencyBrake.count, "emergency brake", "emergency brakes");
    if (!s.emergencyBrakes.empty()) {
        const EmergencyApplication& first = s.emergencyBrakes.front();
        e.text += " (the first at " + fixed(first.position, 1) + " m, " + fixed(first.time, 1) +
                  " s: " + first.cause + ")";
    }
    e.text += ", " + std::to_string(expected) + " expected";
    return e;
}

/// The end the run was meant to reach: the last stop, the end position, or (with neither) the
/// duration itself.
Expectation runEnd(const Scenario& sc, const Summary& s) {
    const bool toLastStop = sc.run.endAtLastStop && !sc.stops.empty();
    const bool toPosition = sc.run.endPosition.has_value();
    // Any end counts as met, in the summary's words, unless a branch below overrules it: the stand
    // limit, or a duration that ran out before a last stop or end position.
    Expectation e{"end", true, s.endReason};
    if (s.end == RunEnd::StandLimit) {
        e.met = false;
        if (!s.unplannedStands.empty()) e.text += "; held by " + holdWords(s.unplannedStands.back().hold);
    } else if (s.end == RunEnd::Duration && (toLastStop || toPosition)) {
        // With both goals set, the last stop is the one named. endPosition is dereferenced only
        // when toLastStop is false, and the branch's condition then guarantees it has a value.
        e.met = false;
        e.text =
            "the run's duration (" + fixed(sc.run.duration, 1) + " s) ran out before the train reached " +
            (toLastStop ? "the last stop" : "the end position at " + fixed(*sc.run.endPosition, 1) + " m");
    } else if (s.end == RunEnd::Duration) {
        e.text += ", the only end the scenario gives";
    }
    return e;
}

Expectation atMost(const char* name, int measured, int bound, const std::string& one,
                   const std::string& many) {
    return {name, measured <= bound,
            counted(measured, one, many) + ", at most " + std::to_string(bound) + " allowed"};
}

Expectation exactly(const char* name, int measured, int bound, const std::string& one,
                    const std::string& many) {
    return {name, measured == bound,
            counted(measured, one, many) + ", " + std::to_string(bound) + " expected"};
}

Expectation overCurve(const Summary& s, double bound) {
    // Judged first on the largest excess, with 1e-9 for rounding; the branches below choose the
    // words, and only the first of them changes the result.
    Expectation e{"max_over_curve_kmh", s.maxOverCurve <= bound + 1e-9, ""};
    const std::string allowed = ", at most " + fixed(bound, 1) + " km/h allowed";
    // Tested before the other cases because a maximum taken while the curve was unknown on some
    // frames could miss a larger excess, so the bound cannot be shown as kept whatever
    // maxOverCurve says.
    if (!s.curveFollowed) {
        e.met = false;
        e.text =
            "the braking curve is not known on every frame (the loaded plug-in differs from railcab's own "
            "logic)" +
            allowed;
    } else if (!s.curveKnown) {
        e.text = "no ATC braking curve supervised the train" + allowed;
    } else if (s.maxOverCurve > 0.0) {
        e.text = fixed(s.maxOverCurve, 2) + " km/h over the ATC braking curve (at " +
                 fixed(s.maxOverCurvePosition, 1) + " m, " + fixed(s.maxOverCurveTime, 1) + " s)" + allowed;
    } else {
        e.text = "never over the ATC braking curve" + allowed;
    }
    return e;
}

}  // namespace

// Met and unmet checks both go into the list, and an optional expectation the scenario leaves
// unset adds no entry.
std::vector<Expectation> checkExpectations(const Scenario& sc, const Summary& s, bool strict) {
    std::vector<Expectation> checks;
    const Expectations& x = sc.expect;
    for (const StopResult& st : s.stops) {
        checks.push_back(stopServed(s, st));
        // A stop's own bound replaces the table's: 5 s on the stop and 15 s in the table gives 5
        // s. It is tested for presence, so a bound of 0 still applies, while a stop with no
        // timetable time gets no arrival check.
        const std::optional<double> within = st.stop.arrivalWithin ? st.stop.arrivalWithin : x.arrivalWithin;
        if (within && st.stop.arrive) checks.push_back(arrivalWithin(st, *within));
    }
    checks.push_back(emergencyBrakes(s, x.emergencyBrakes));
    checks.push_back(runEnd(sc, s));
    if (x.maxAtcInterventions) {
        checks.push_back(atMost("max_atc_interventions", s.atcBrake.count, *x.maxAtcInterventions,
                                "intervention", "interventions"));
    }
    if (x.vigilanceAlarms) {
        checks.push_back(exactly("vigilance_alarms", s.vigilanceAlarm.count, *x.vigilanceAlarms,
                                 "vigilance alarm", "vigilance alarms"));
    }
    if (x.atoStartsCompleted) {
        checks.push_back(exactly("ato_starts_completed", s.atoStartsCompleted, *x.atoStartsCompleted,
                                 "ATO start completed", "ATO starts completed"));
    }
    if (x.maxOverCurve) checks.push_back(overCurve(s, *x.maxOverCurve));
    if (strict) {
        for (const std::string& w : s.warnings)
            checks.push_back({"warning (--strict)", false, w});
    }
    return checks;
}

}  // namespace railcab::sim
