// What the run of a scenario comes to, as `railcab check` findings: each failure the run has,
// traced back to the line of the scenario that causes it (the section, signal, beacon, stop,
// driver action or [run] key to change), and each fix tried in a run of its own before it is
// offered.
#pragma once

#include <optional>
#include <vector>

#include "check/diagnostics.h"
#include "check/fixes.h"
#include "check/trial.h"
#include "scenario/scenario.h"

namespace railcab::check {

/// A stop whose place reads as kilometres on a line of metres: "at = 5.9" among stops at
/// 1800 m and 3800 m.
struct UnitSlip {
    size_t stop = 0;     ///< into the scenario's stops
    double meant = 0.0;  ///< m, the value read as kilometres
};

/// The first stop whose `at` looks like kilometres, if any.
std::optional<UnitSlip> suspectUnitSlip(const sim::Scenario& s);

/// The scenario with that slip mended, the stops kept in position order.
sim::Scenario mendUnitSlip(const sim::Scenario& s, const UnitSlip& slip);

/// The findings of the scenario's run (`run`, made by runTrial), at most one for each failure the
/// run has in turn: once a failure has a fix that works, the run with it shows the next one.
/// `offered`, when given, gets the fixes offered, in the order they were made.
std::vector<Diagnostic> runFindings(const sim::Scenario& s, const Trial& run,
                                    std::vector<Fix>* offered = nullptr);

/// The finding for a unit slip in `s`, its fix tried: `run` is the run of `s` as written, `mended`
/// the run with the slip mended (and, `withRunFixes`, the changes the run's findings offer made).
Diagnostic unitSlipFinding(const sim::Scenario& s, const UnitSlip& slip, const Trial& run,
                           const Trial& mended, bool withRunFixes);

}  // namespace railcab::check
