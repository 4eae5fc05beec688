// One run as `railcab sim` makes it, for the benchmarks of whole runs: a fresh plug-in loaded for
// it (untimed, as the loading is not the run), the simulation, and with the outputs the summary and
// the report, formatted to a sink that keeps nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>

#include "hostcall/plugin_library.h"
#include "report/report.h"
#include "results/summary.h"
#include "results/trace.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::bench {

/// Discards what is written, so the outputs are formatted but not stored.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// The run inside one iteration of `state`; nothing, with the benchmark skipped, when the
/// plug-in does not load.
inline std::optional<sim::RunResult> timedRun(benchmark::State& state, const sim::Scenario& scenario,
                                              std::ostream& sink, bool outputs) {
    state.PauseTiming();
    auto plugin = std::make_unique<hostcall::PluginLibrary>(hostcall::defaultPluginPath());
    if (!plugin->ok()) {
        state.SkipWithError(plugin->error().c_str());
        state.ResumeTiming();
        return std::nullopt;
    }
    sim::TraceWriter trace(sink, std::filesystem::temp_directory_path());
    sim::SummaryFigures figures;
    sim::ReportData report;
    sim::SimOptions options;
    if (outputs) options.observers = {&trace, &figures, &report};
    state.ResumeTiming();
    sim::RunResult r = sim::simulate(scenario, plugin->exports(), options);
    if (outputs) {
        const sim::Summary s = sim::summarize(scenario, r, figures, "librailcab.so");
        sim::writeSummaryJson(s, sink);
        sim::writeReport(scenario, r, report, s, sink);
    }
    benchmark::DoNotOptimize(r.frameCount);
    state.PauseTiming();
    plugin.reset();
    state.ResumeTiming();
    return r;
}

}  // namespace railcab::bench
