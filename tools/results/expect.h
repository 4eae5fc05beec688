// Whether a run met its scenario's expectations: every stop served, no emergency brake, the run
// ended by reaching its end, and whatever the [expect] table and the stops ask besides.
#pragma once

#include <vector>

#include "results/summary.h"
#include "scenario/scenario.h"

namespace railcab::sim {

/// Every expectation of the scenario against the summary of its run, in the order they are
/// printed: the stops (and their arrivals) in route order, the emergency brakes, the end, then the
/// [expect] table's; under `strict` each warning of the run is one more, never met.
std::vector<Expectation> checkExpectations(const Scenario& scenario, const Summary& summary, bool strict);

}  // namespace railcab::sim
