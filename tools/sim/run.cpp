// `railcab sim` as a function.
#include "sim/run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
#include "sim/outputs.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

namespace railcab::sim {

namespace {

constexpr double kMaxFrames = 10'000'000.0;

}  // namespace

int runSimCommand(const SimCommand& command, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    std::string error;
    const auto scenario = loadScenario(command.scenario, error);
    if (!scenario) {
        err << error << "\n" << command.scenario << ": not run\n";
        return kSimBadScenario;
    }
    for (const std::string& note : scenario->notes)
        err << note << "\n";

    // Every frame is kept for the outputs: a run too long for memory is refused before it starts.
    const double frames = scenario->run.duration * 1000.0 / std::max(command.frameMs, 1);
    if (frames > kMaxFrames) {
        err << command.scenario << ": the run would take " << static_cast<long long>(frames)
            << " frames; at most " << static_cast<long long>(kMaxFrames)
            << " (a shorter [run] duration, or a longer --frame-ms)\n";
        return kSimBadScenario;
    }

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

    using hostcall::pathFromUtf8;
    using hostcall::utf8FromPath;
    const fs::path dir = command.outDir.empty() ? fs::path("out") / pathFromUtf8(command.scenario).stem()
                                                : pathFromUtf8(command.outDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        err << "railcab sim: cannot create " << utf8FromPath(dir) << ": " << ec.message() << "\n";
        return kSimCannotWrite;
    }

    std::ofstream record;
    if (!command.record.empty()) {
        record.open(pathFromUtf8(command.record), std::ios::binary);
        if (!record) {
            err << "railcab sim: cannot write " << command.record << "\n";
            return kSimCannotWrite;
        }
    }
    SimOptions options;
    options.frameMs = command.frameMs;
    options.record = command.record.empty() ? nullptr : &record;
    const RunResult run = simulate(*scenario, plugin.exports(), options);
    record.close();
    const Summary summary = summarize(*scenario, run, pluginPath);

    const auto write = [&](const char* name, auto writer) {
        const fs::path p = dir / name;
        std::ofstream f(p, std::ios::binary);
        writer(f);
        f.close();
        if (!f) {
            err << "railcab sim: cannot write " << utf8FromPath(p) << "\n";
            return false;
        }
        return true;
    };
    if (!write("trace.csv", [&](std::ostream& f) { writeTrace(run, f); }) ||
        !write("summary.json", [&](std::ostream& f) { writeSummaryJson(summary, f); }) ||
        !write("report.html", [&](std::ostream& f) { writeReport(*scenario, run, summary, f); })) {
        return kSimCannotWrite;
    }

    printSummary(summary, out);
    const fs::path abs = fs::absolute(dir, ec);
    const std::string shown = utf8FromPath((ec ? dir : abs).lexically_normal());
    const char sep = static_cast<char>(fs::path::preferred_separator);  // '\\' on Windows
    out << "\n  trace   " << shown << sep << "trace.csv\n  summary " << shown << sep
        << "summary.json\n  report  " << shown << sep << "report.html\n";
    if (!command.record.empty()) out << "  calls   " << command.record << "\n";
    if (!reportHasCharts()) {
        err << "railcab sim: this build has no chart library, so report.html has tables only (run npm ci in "
               "tools/report, then rebuild)\n";
    }
    return kSimOk;
}

}  // namespace railcab::sim
