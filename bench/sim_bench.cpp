// Simulated time per wall-clock time of `railcab sim` on the ATO example: the example as it is,
// and stretched to a one-hour run at 20 ms frames (the train stands at Chuo for the rest of the
// hour). The `sim_per_wall` counter is simulated seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "hostcall/plugin_library.h"
#include "sim/outputs.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

namespace {

using namespace railcab::sim;

Scenario atoExample(double duration) {
    std::string error;
    auto s = loadScenario(std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml", error);
    if (!s) throw std::runtime_error(error);
    if (duration > 0.0) {
        s->run.duration = duration;
        s->run.endAtLastStop = false;
    }
    return *s;
}

/// Discards what is written, so the outputs are formatted but not stored.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

enum class Outputs { None, Frames, Files };

void run(benchmark::State& state, double duration, Outputs outputs) {
    const Scenario scenario = atoExample(duration);
    SimOptions options;
    options.keepFrames = outputs != Outputs::None;
    NullBuffer nothing;
    std::ostream sink(&nothing);
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();  // a fresh plug-in per run, as `railcab sim` loads one
        auto plugin =
            std::make_unique<railcab::hostcall::PluginLibrary>(railcab::hostcall::defaultPluginPath());
        if (!plugin->ok()) {
            state.SkipWithError(plugin->error().c_str());
            break;
        }
        state.ResumeTiming();
        const RunResult r = simulate(scenario, plugin->exports(), options);
        if (outputs == Outputs::Files) {
            const Summary s = summarize(scenario, r, "librailcab.so");
            writeTrace(r, sink);
            writeSummaryJson(s, sink);
            writeReport(scenario, r, s, sink);
        }
        simulated += static_cast<double>(r.frameCount) * r.frameMs / 1000.0;
        benchmark::DoNotOptimize(r.frameCount);
        state.PauseTiming();
        plugin.reset();
        state.ResumeTiming();
    }
    state.counters["sim_per_wall"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}

void BM_AtoExample(benchmark::State& state) { run(state, 0.0, Outputs::Frames); }
void BM_AtoOneHour_SimulationOnly(benchmark::State& state) { run(state, 3600.0, Outputs::None); }
void BM_AtoOneHour_FramesKept(benchmark::State& state) { run(state, 3600.0, Outputs::Frames); }
void BM_AtoOneHour_WithOutputs(benchmark::State& state) { run(state, 3600.0, Outputs::Files); }

BENCHMARK(BM_AtoExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtoOneHour_SimulationOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtoOneHour_FramesKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtoOneHour_WithOutputs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
