// One run of a scenario with every output it makes, as `railcab sim` and the web page both run it:
// the trace streamed as the run goes, the summary checked against the scenario's expectations,
// and the report, each into a stream of the caller's.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "hostcall/plugin_library.h"
#include "results/summary.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {

/// The most frames one run may take: a longer run is refused before it starts.
inline constexpr double kMaxRunFrames = 10'000'000.0;

/// How many frames the run of `scenario` takes at `frameMs` a frame.
inline double runFrames(const Scenario& scenario, int frameMs) {
    return scenario.run.duration * 1000.0 / std::max(frameMs, 1);
}

/// s: the longest duration a run at `frameMs` a frame may have.
inline double longestRunDuration(int frameMs) { return kMaxRunFrames * std::max(frameMs, 1) / 1000.0; }

/// Where a run's outputs go.
struct RunStreams {
    std::ostream& trace;
    std::ostream& summary;
    std::ostream& report;
    std::filesystem::path scratchDir;  ///< where the trace keeps its rows until the run ends
};

/// Runs `scenario` on `plugin` with `options` (the outputs' observers first, then any in `options`,
/// such as the page's progress) and writes
/// the trace, summary.json and report.html to `streams`. The summary holds the expectations met
/// and failed (`strict`: a warning fails the run too); none where the trace could not be
/// written, and then `traceError` says why.
/// How a run is played: its frames and calls handed to `observers`, to the run's result.
using PlayRun = std::function<RunResult(const std::vector<RunObserver*>& observers)>;

/// The outputs of a run that `play` makes (a recorded session's, played again) written as
/// runWithOutputs writes them; `expectations` false: the scenario has none to check (its summary
/// lists none).
std::optional<Summary> writeRunOutputs(const Scenario& scenario, const PlayRun& play,
                                       const RunStreams& streams, const std::string& pluginName,
                                       bool expectations, bool strict, std::string& traceError);

std::optional<Summary> runWithOutputs(const Scenario& scenario, const hostcall::PluginExports& plugin,
                                      SimOptions options, const RunStreams& streams,
                                      const std::string& pluginName, bool strict, std::string& traceError);

}  // namespace railcab::sim
