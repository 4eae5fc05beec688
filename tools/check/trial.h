// One run of a scenario inside `railcab check`: the plug-in's own logic linked into the program,
// the run made exactly as `railcab sim` makes it, and no output written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/summary.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::check {

/// Where a run first went wrong, in the order the train met it.
struct Failure {
    /// LastStand: a stop not reached after the train stood at a stop and never left it (`index`: the stop).
    enum class Kind { AtoStart, Emergency, Stand, Stop, LastStand, Duration };
    Kind kind = Kind::Stand;
    double position = 0.0;  ///< m, the front
    double time = 0.0;      ///< s of run time
    size_t index = 0;       ///< into the run's list of its kind (stops, stands, ATO start failures, ...)
};

struct Trial {
    bool ran = false;
    std::string notRun;  ///< why not, when it did not
    sim::RunResult run;
    sim::Summary summary;
    std::vector<sim::Expectation> failed;  ///< the expectations the run failed

    bool passed() const { return ran && failed.empty(); }
    /// The first thing that went wrong, or nothing when the run passed.
    std::optional<Failure> firstFailure() const;
};

/// Runs the scenario as `railcab sim` would at its default frame time, in memory.
Trial runTrial(const sim::Scenario& s);

}  // namespace railcab::check
