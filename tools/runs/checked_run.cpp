#include "runs/checked_run.h"

#include "report/report.h"
#include "results/expect.h"
#include "results/trace.h"

namespace railcab::sim {

std::optional<Summary> runWithOutputs(const Scenario& scenario, const hostcall::PluginExports& plugin,
                                      SimOptions options, const RunStreams& streams,
                                      const std::string& pluginName, bool strict, std::string& traceError) {
    TraceWriter trace(streams.trace, streams.scratchDir);
    SummaryFigures figures;
    ReportData report;
    options.observers = {&trace, &figures, &report};
    const RunResult run = simulate(scenario, plugin, options);
    if (!trace.error().empty()) {
        traceError = trace.error();
        return std::nullopt;
    }
    Summary summary = summarize(scenario, run, figures, pluginName);
    summary.expectations = checkExpectations(scenario, summary, strict);
    writeSummaryJson(summary, streams.summary);
    writeReport(scenario, run, report, summary, streams.report);
    return summary;
}

}  // namespace railcab::sim
