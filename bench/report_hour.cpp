// Writes the report of a one-hour `railcab sim` run for the report's opening benchmark
// (report_open.mjs): the ATO example's line laid end to end for an hour of frames at 20 ms, with
// every output gathered as the command gathers it. Prints the frames and what the page holds.
// usage: report_hour OUT.html [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace

int main(int argc, char** argv) {
    using namespace railcab::sim;
    if (argc < 2) {
        std::cerr << "usage: report_hour OUT.html [SECONDS]\n";
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3600.0;
    // A line takes about 350 s; one line too many is cut off by the duration.
    Scenario scenario = railcab::bench::repeatedAtoLine(static_cast<int>(seconds / 340.0) + 1);
    scenario.run.duration = seconds;
    scenario.path = "one hour of the ATO line";
    railcab::hostcall::PluginLibrary plugin(railcab::hostcall::defaultPluginPath());
    if (!plugin.ok()) {
        std::cerr << plugin.error() << "\n";
        return 2;
    }
    NullBuffer nothing;
    std::ostream sink(&nothing);
    TraceWriter trace(sink, std::filesystem::temp_directory_path());
    SummaryFigures figures;
    ReportData report;
    SimOptions options;
    options.observers = {&trace, &figures, &report};
    const RunResult run = simulate(scenario, plugin.exports(), options);
    const Summary summary = summarize(scenario, run, figures, "librailcab.so");
    std::ofstream out(argv[1], std::ios::binary);
    writeReport(scenario, run, report, summary, out);
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 2;
    }
    std::printf("frames %ld (%.0f s), chart points %zu, host calls %zu, spells %zu, stops %zu, %.1f MiB\n",
                run.frameCount, summary.runTime, report.points.size(), report.events.size(),
                report.spells.size(), run.stops.size(),
                static_cast<double>(std::filesystem::file_size(argv[1])) / 1048576.0);
    return 0;
}
