// `railcab sim` as a function.
#include "sim/run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "hostcall/plugin_library.h"
#include "output/output_set.h"
#include "sim/outputs.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

namespace railcab::sim {

namespace {

namespace fs = std::filesystem;

constexpr double kMaxFrames = 10'000'000.0;

/// The scenario, or nothing with its faults on `err`. Every frame is kept for the outputs, so a
/// run too long for memory is refused before it starts.
std::optional<Scenario> scenarioToRun(const SimCommand& command, std::ostream& err) {
    std::string error;
    auto scenario = loadScenario(command.scenario, error);
    if (!scenario) {
        err << error << "\n" << command.scenario << ": not run\n";
        return std::nullopt;
    }
    for (const std::string& note : scenario->notes)
        err << note << "\n";
    const double frames = scenario->run.duration * 1000.0 / std::max(command.frameMs, 1);
    if (frames > kMaxFrames) {
        err << command.scenario << ": the run would take " << static_cast<long long>(frames)
            << " frames; at most " << static_cast<long long>(kMaxFrames)
            << " (a shorter [run] duration, or a longer --frame-ms)\n";
        return std::nullopt;
    }
    return scenario;
}

/// The folder for the outputs, made if need be; nothing, with the fault on `err`, when it cannot be.
std::optional<fs::path> outputFolder(const SimCommand& command, std::ostream& err) {
    const fs::path dir = command.outDir.empty() ? fs::path("out") / fs::path(command.scenario).stem()
                                                : fs::path(command.outDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        err << "railcab sim: cannot create " << dir.string() << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    return dir;
}

/// The file for the host's calls, when one is asked for, written whole or not at all; false, with
/// the fault on `err`, when it cannot be written.
bool openRecord(const SimCommand& command, output::OutputSet& record, std::ostream*& stream,
                std::ostream& err) {
    if (command.record.empty()) return true;
    std::string error;
    stream = record.add(command.record, error);
    if (stream != nullptr) return true;
    err << "railcab sim: " << error << "\n";
    return false;
}

/// trace.csv, summary.json and report.html; false, with the file named on `err`, at the first
/// that cannot be written.
bool writeOutputs(const fs::path& dir, const Scenario& scenario, const RunResult& run, const Summary& summary,
                  std::ostream& err) {
    const auto write = [&](const char* name, auto writer) {
        const fs::path p = dir / name;
        std::ofstream f(p, std::ios::binary);
        writer(f);
        f.close();
        if (!f) {
            err << "railcab sim: cannot write " << p.string() << "\n";
            return false;
        }
        return true;
    };
    return write("trace.csv", [&](std::ostream& f) { writeTrace(run, f); }) &&
           write("summary.json", [&](std::ostream& f) { writeSummaryJson(summary, f); }) &&
           write("report.html", [&](std::ostream& f) { writeReport(scenario, run, summary, f); });
}

void printOutputPaths(const SimCommand& command, const fs::path& dir, std::ostream& out) {
    std::error_code ec;
    const fs::path abs = fs::absolute(dir, ec);
    const std::string shown = (ec ? dir : abs).lexically_normal().string();
    out << "\n  trace   " << shown << "/trace.csv\n  summary " << shown << "/summary.json\n  report  "
        << shown << "/report.html\n";
    if (!command.record.empty()) out << "  calls   " << command.record << "\n";
}

}  // namespace

int runSimCommand(const SimCommand& command, std::ostream& out, std::ostream& err) {
    const auto scenario = scenarioToRun(command, err);
    if (!scenario) return kSimBadScenario;

    const std::string pluginPath = command.plugin.empty() ? hostcall::defaultPluginPath() : command.plugin;
    if (pluginPath.empty()) {
        err << "railcab sim: no plug-in library known; give one with --plugin\n";
        return kSimBadPlugin;
    }
    hostcall::PluginLibrary plugin(pluginPath);
    if (!plugin.ok()) {
        err << "railcab sim: " << plugin.error() << "\n";
        return kSimBadPlugin;
    }
    const auto dir = outputFolder(command, err);
    if (!dir) return kSimCannotWrite;

    output::OutputSet record;
    SimOptions options;
    if (!openRecord(command, record, options.record, err)) return kSimCannotWrite;
    options.frameMs = command.frameMs;
    const RunResult run = simulate(*scenario, plugin.exports(), options);
    if (std::string error; options.record != nullptr && !record.commit(error)) {
        err << "railcab sim: " << error << "\n";
        return kSimCannotWrite;
    }
    const Summary summary = summarize(*scenario, run, pluginPath);
    if (!writeOutputs(*dir, *scenario, run, summary, err)) return kSimCannotWrite;

    printSummary(summary, out);
    printOutputPaths(command, *dir, out);
    if (!reportHasCharts()) {
        err << "railcab sim: this build has no chart library, so report.html has tables only "
               "(run npm ci in tools/report, then rebuild)\n";
    }
    return kSimOk;
}

}  // namespace railcab::sim
