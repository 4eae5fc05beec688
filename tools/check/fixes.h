// The changes `railcab check` offers, as changes to a copy of the scenario: each is made in
// memory and the scenario run again before the finding that asks for it offers it.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "check/diagnostics.h"
#include "check/trial.h"
#include "scenario/scenario.h"

namespace railcab::check {

inline constexpr size_t kNoStop = std::numeric_limits<size_t>::max();

/// A change to try: applied to a copy of the scenario.
struct Fix {
    std::string text;  ///< as the author writes it: "tolerance = 0.5"
    std::function<void(sim::Scenario&)> apply;
    /// Whether the run with the change shows it doing what it is for (the action it is to let
    /// happen happens); a change with none is told by its finding and the run alone.
    std::function<bool(const Trial&)> holds = {};
};

/// A value as an author writes it: "500", "0.5", "1612.35".
std::string valueText(double v);

/// The beacon written at `where` (its [[route.beacon]] header) in a copy of the scenario, wherever
/// the changes made to the copy before have put it; nothing when there is none.
sim::RouteBeacon* writtenBeacon(sim::Scenario& x, sim::SourcePos where);

/// The stop `as` in a copy of the scenario, wherever the changes made to the copy before have put
/// it (found by where it is written, or by its name and place for one not read from a file).
sim::StopPoint* writtenStop(sim::Scenario& x, const sim::StopPoint& as);

/// The index in `after`, a changed copy of `before`, of the stop `k` of `before`; kNoStop when
/// the changes left it out (or `k` is kNoStop).
size_t stopAfter(const sim::Scenario& before, size_t k, sim::Scenario& after);

/// "the train starts at the stop Hajime: ...", when the train starts at the stop `k`; empty when not.
std::string startsAtWords(const sim::Scenario& s, size_t k);

/// What to do with a stop the train starts at.
inline constexpr const char* kOriginAdvice =
    "leave the origin out of [[route.stop]] and open the doors with a [[driver]] action (doors = \"open\")";

/// The stop `k` left out of [[route.stop]].
Fix stopLeftOut(const sim::Scenario& s, size_t k);

/// One field of the beacon's kind set to `value`, the others kept: "distance = 500", or
/// "data = 1500" for a beacon written by its data.
Fix beaconField(const sim::RouteBeacon& b, const char* key, int32_t value);

/// The beacon moved to `at`, the route kept in position order as the reader keeps it.
Fix beaconMoved(const sim::RouteBeacon& b, double at, std::string text);

/// A stopping-point beacon added at `at`, aiming `distance` m ahead.
Fix stoppingPointAdded(double at, double distance);

/// "the stop Owari at 9900.0 m lies beyond the end position 9000.0 m: the run ends before the train
/// gets there", when the stop `k` does; empty when it does not.
std::string beyondEndWords(const sim::Scenario& s, size_t k);

/// [run] end_position moved past the farthest stop, so that the run sees the train stand there.
Fix endPositionPastStops(const sim::Scenario& s);

/// [run] duration raised past a driver action at `time` s, so that the action happens.
Fix durationPast(double time);

/// What the run came to with a fix, as the findings say it: "the train stops 0.09 m short of Kita
/// and the run passes"; when the run still fails, `otherwise` and its first failed expectation.
std::string cameTo(const Trial& fixed, size_t stop, const std::string& otherwise);

/// A finding of the reading whose change is to be tried before it is offered. Its message is
/// `diagnosis` followed by the untried change, as `railcab check --no-run` prints it.
struct Proposal {
    Proposal(Severity severity_, sim::SourcePos where_, std::string diagnosis_, std::string untried_)
        : severity(severity_),
          where(where_),
          diagnosis(std::move(diagnosis_)),
          untried(std::move(untried_)) {}

    Severity severity = Severity::Error;
    sim::SourcePos where;
    std::string diagnosis;  ///< what is wrong, without the change
    std::string untried;    ///< the change as the reading alone words it: "; did you mean 110?"
    std::vector<Fix> fixes;
    std::string lookAt;     ///< said instead when no fix works
    size_t stop = kNoStop;  ///< the stop whose outcome a fix is told by

    std::string message() const { return diagnosis + untried; }
};

/// The finding of the proposal, tried: with the first fix after which the reading no longer has
/// the finding and the run is no worse than `run`, what the run came to; with none, what to
/// look at. Each fix is made together with `runFixes`, the changes the run's findings offer,
/// and `run` is the run with those made. `reread` gives the reading's findings of a changed copy.
std::string triedMessage(const sim::Scenario& s, const std::vector<Fix>& runFixes, const Trial& run,
                         const Proposal& p,
                         const std::function<std::vector<Diagnostic>(const sim::Scenario&)>& reread);

/// The words of a finding whose changes were all tried and none helps.
std::string noFixHelps(const std::vector<Fix>& fixes, const std::string& lookAt);

}  // namespace railcab::check
