// The peak resident size of a long `railcab sim` run: the ATO example's line laid end to end
// for as many frames as asked (10 million by default, the most a run may have), with every
// output gathered as the command gathers it and written to a sink that keeps nothing. Prints the
// frames run, the wall-clock time and the peak resident size; it measures, it does not judge.
// usage: sim_memory [FRAMES]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <streambuf>

#include "hostcall/plugin_library.h"
#include "repeated_route.h"
#include "report/report.h"
#include "results/summary.h"
#include "results/trace.h"
#include "sim/simulation.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

long peakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace railcab::sim;
    const long frames = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    // About 16 000 frames a line; a line too many is cut off by the run's duration.
    Scenario scenario = railcab::bench::repeatedAtoLine(static_cast<int>(frames / 15000 + 2));
    scenario.run.duration = static_cast<double>(frames) * 0.02;
    railcab::hostcall::PluginLibrary plugin(railcab::hostcall::defaultPluginPath());
    if (!plugin.ok()) {
        std::cerr << plugin.error() << "\n";
        return 2;
    }
    const long before = peakResidentKiB();
    NullBuffer nothing;
    std::ostream sink(&nothing);
    const auto start = std::chrono::steady_clock::now();
    TraceWriter trace(sink, std::filesystem::temp_directory_path());
    SummaryFigures figures;
    ReportData report;
    SimOptions options;
    options.observers = {&trace, &figures, &report};
    const RunResult run = simulate(scenario, plugin.exports(), options);
    const Summary summary = summarize(scenario, run, figures, "librailcab.so");
    writeSummaryJson(summary, sink);
    writeReport(scenario, run, report, summary, sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!trace.error().empty()) {
        std::cerr << trace.error() << "\n";
        return 1;
    }
    long served = 0;
    for (const StopResult& s : run.stops)
        served += s.served ? 1 : 0;
    std::printf("frames %ld, stops served %ld, %.2f s (%.0f ns a frame), chart points %zu, host calls %zu\n",
                run.frameCount, served, seconds, seconds * 1e9 / static_cast<double>(run.frameCount),
                report.points.size(), report.events.size());
    std::printf("peak resident %.1f MiB (%.1f MiB before the run)\n",
                static_cast<double>(peakResidentKiB()) / 1024.0, static_cast<double>(before) / 1024.0);
    return 0;
}
