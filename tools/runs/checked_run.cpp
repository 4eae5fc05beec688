/*
 * A run is played once into three observers, whether simulated here or supplied by the caller's
 * function, and the summary and report are then made from its result and what they gathered.
 */
#include "runs/checked_run.h"

#include "report/report.h"
#include "results/expect.h"
#include "results/trace.h"

namespace railcab::sim {

std::optional<Summary> writeRunOutputs(const Scenario& scenario, const PlayRun& play,
                                       const RunStreams& streams, const std::string& pluginName,
                                       bool expectations, bool strict, std::string& traceError) {
    TraceWriter trace(streams.trace, streams.scratchDir);
    SummaryFigures figures;
    ReportData report;
    const RunResult run = play({&trace, &figures, &report});
    // A broken trace ends here, before anything goes to the summary or report stream; traceError
    // is set only on this path.
    if (!trace.error().empty()) {
        traceError = trace.error();
        return std::nullopt;
    }
    Summary summary = summarize(scenario, run, figures, pluginName);
    // Comes before both writers, so that each gets the summary with its expectations filled in.
    if (expectations) summary.expectations = checkExpectations(scenario, summary, strict);
    writeSummaryJson(summary, streams.summary);
    writeReport(scenario, run, report, summary, streams.report);
    return summary;
}

std::optional<Summary> runWithOutputs(const Scenario& scenario, const hostcall::PluginExports& plugin,
                                      SimOptions options, const RunStreams& streams,
                                      const std::string& pluginName, bool strict, std::string& traceError) {
    const PlayRun simulated = [&](const std::vector<RunObserver*>& observers) {
        // This changes the function's own copy of the options, so play once: a second call would
        // keep the first call's observers too.
        options.observers.insert(options.observers.begin(), observers.begin(), observers.end());
        return simulate(scenario, plugin, options);
    };
    return writeRunOutputs(scenario, simulated, streams, pluginName, true, strict, traceError);
}

}  // namespace railcab::sim
