// `railcab sim` on the ATO example's line laid end to end 1, 10 and 100 times (see
// repeated_route.h): the simulation alone, and with every output gathered and written (the
// files to a sink that keeps nothing); and the command on the three examples at three frame
// times in one call, as a route author's CI runs it. `per_frame` is the wall-clock time of one
// frame; the same figure at 1x, 10x and 100x shows the run staying linear in its length and its
// route; `sim_per_wall` is simulated seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "hostcall/plugin_library.h"
#include "repeated_route.h"
#include "report/report.h"
#include "results/summary.h"
#include "results/trace.h"
#include "runs/run.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"
#include "timed_run.h"

namespace {

using namespace railcab::sim;

void run(benchmark::State& state, bool outputs) {
    const Scenario scenario = railcab::bench::repeatedAtoLine(static_cast<int>(state.range(0)));
    railcab::bench::NullBuffer nothing;
    std::ostream sink(&nothing);
    double simulated = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        const auto r = railcab::bench::timedRun(state, scenario, sink, outputs);
        if (!r) break;
        simulated += static_cast<double>(r->frameCount) * r->frameMs / 1000.0;
        frames += static_cast<double>(r->frameCount);
    }
    state.counters["sim_per_wall"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

void BM_AtoLine_SimulationOnly(benchmark::State& state) { run(state, false); }
void BM_AtoLine_WithOutputs(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_AtoLine_SimulationOnly)
    ->ArgName("lines")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtoLine_WithOutputs)->ArgName("lines")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

/// `railcab sim examples --frame-ms 10,20,50` as one call: nine runs side by side, each loading
/// its own plug-in and writing its trace, summary and report. Wall-clock time, since the runs
/// share the cores.
void BM_ExamplesAtThreeFrameTimes(benchmark::State& state) {
    SimCommand command;
    command.scenarios = {std::string(RAILCAB_SOURCE_DIR) + "/examples"};
    command.frameMs = {10, 20, 50};
    command.outDir = (std::filesystem::temp_directory_path() / "railcab_sim_bench_examples").string();
    railcab::bench::NullBuffer nothing;
    std::ostream sink(&nothing);
    for (auto _ : state) {
        if (runSimCommand(command, sink, sink) != kSimPassed) {
            state.SkipWithError("an example did not meet its expectations");
            break;
        }
    }
    std::filesystem::remove_all(command.outDir);
}

BENCHMARK(BM_ExamplesAtThreeFrameTimes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
