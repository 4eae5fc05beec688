// `railcab sim` as a function: the outputs checked apart from the inputs, the run, and its files
// made whole together.
#include "sim/run.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"
#include "sim/outputs.h"
#include "sim/pictures.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

namespace railcab::sim {

namespace {

namespace fs = std::filesystem;
using hostcall::pathFromUtf8;
using hostcall::utf8FromPath;

constexpr double kMaxFrames = 10'000'000.0;

/// The scenario, or nothing with its faults on `err`.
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

fs::path outputFolderOf(const SimCommand& command) {
    return command.outDir.empty() ? fs::path("out") / pathFromUtf8(command.scenario).stem()
                                  : pathFromUtf8(command.outDir);
}

/// The file a path names, however it is written (relative, through links, with . and ..).
fs::path sameFile(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    if (ec) c = fs::absolute(p, ec).lexically_normal();
    return c;
}

/// A file the run reads or writes, under the name the user knows it by.
struct RunFile {
    fs::path path;
    std::string what;  ///< "the scenario", "--record x.seq", ...
};

/// False, with the clash on `err`, when an output of the run would overwrite one of its inputs
/// or another of its outputs.
bool outputsApart(const SimCommand& command, const std::string& pluginPath, const fs::path& dir,
                  std::ostream& err) {
    std::vector<RunFile> inputs{{pathFromUtf8(command.scenario), "the scenario " + command.scenario}};
    if (!pluginPath.empty()) inputs.push_back({pathFromUtf8(pluginPath), "the plug-in " + pluginPath});
    std::vector<RunFile> outputs;
    for (const char* name : {"trace.csv", "summary.json", "report.html"})
        outputs.push_back({dir / name, "the output " + utf8FromPath(dir / name)});
    if (!command.record.empty())
        outputs.push_back({pathFromUtf8(command.record), "--record " + command.record});
    if (!command.png.empty()) outputs.push_back({pathFromUtf8(command.png), "--png " + command.png});
    if (!command.svg.empty()) outputs.push_back({pathFromUtf8(command.svg), "--svg " + command.svg});
    for (size_t i = 0; i < outputs.size(); ++i) {
        const fs::path mine = sameFile(outputs[i].path);
        for (const RunFile& in : inputs) {
            if (mine == sameFile(in.path)) {
                err << "railcab sim: " << outputs[i].what << " would overwrite " << in.what
                    << "; write the outputs elsewhere (--out, --record)\n";
                return false;
            }
        }
        for (size_t k = 0; k < i; ++k) {
            if (mine == sameFile(outputs[k].path)) {
                err << "railcab sim: " << outputs[i].what << " is also " << outputs[k].what
                    << "; give each output its own file\n";
                return false;
            }
        }
    }
    return true;
}

/// The folder for the outputs, made if need be; false, with the fault on `err`, when it cannot be.
bool makeOutputFolder(const fs::path& dir, std::ostream& err) {
    if (const std::string why = output::refusedName(dir); !why.empty()) {
        err << "railcab sim: cannot create " << output::shownPath(dir) << ": " << why << "\n";
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        err << "railcab sim: cannot create " << utf8FromPath(dir) << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

/// The outputs of one run, opened together before it and made whole together after it.
struct Outputs {
    output::OutputSet set;
    std::ostream* trace = nullptr;
    std::ostream* summary = nullptr;
    std::ostream* report = nullptr;
    std::ostream* record = nullptr;  ///< when the calls are recorded

    /// False, with the fault on `err`, when a file cannot be opened.
    bool open(const SimCommand& command, const fs::path& dir, std::ostream& err) {
        std::string error;
        const auto add = [&](const fs::path& p, std::ostream*& stream) {
            stream = set.add(p, error);
            if (stream == nullptr) err << "railcab sim: " << error << "\n";
            return stream != nullptr;
        };
        return add(dir / "trace.csv", trace) && add(dir / "summary.json", summary) &&
               add(dir / "report.html", report) &&
               (command.record.empty() || add(pathFromUtf8(command.record), record));
    }
};

void printOutputPaths(const SimCommand& command, const fs::path& dir, std::ostream& out) {
    std::error_code ec;
    const fs::path abs = fs::absolute(dir, ec);
    const std::string shown = utf8FromPath((ec ? dir : abs).lexically_normal());
    const char sep = static_cast<char>(fs::path::preferred_separator);  // '\\' on Windows
    out << "\n  trace   " << shown << sep << "trace.csv\n  summary " << shown << sep
        << "summary.json\n  report  " << shown << sep << "report.html\n";
    if (!command.record.empty()) out << "  calls   " << command.record << "\n";
}

}  // namespace

int runSimCommand(const SimCommand& command, std::ostream& out, std::ostream& err) {
    const std::string pluginPath = command.plugin.empty() ? hostcall::defaultPluginPath() : command.plugin;
    const fs::path dir = outputFolderOf(command);
    if (!outputsApart(command, pluginPath, dir, err)) return kSimOutputClash;

    const auto scenario = scenarioToRun(command, err);
    if (!scenario) return kSimBadScenario;

    if (pluginPath.empty()) {
        err << "railcab sim: no plug-in library known; give one with --plugin\n";
        return kSimBadPlugin;
    }
    hostcall::PluginLibrary plugin(pluginPath);
    if (!plugin.ok()) {
        err << "railcab sim: " << plugin.error() << "\n";
        if (command.plugin.empty()) {
            err << "railcab sim: note: without --plugin the plug-in beside the program is loaded: "
                   "put it there, or name one with --plugin\n";
        }
        return kSimBadPlugin;
    }
    if (!makeOutputFolder(dir, err)) return kSimCannotWrite;
    // Every output goes to a temporary file beside its own until the run is over and all are
    // whole: a failure or an interrupt leaves the previous run's files as they were.
    Outputs files;
    if (!files.open(command, dir, err)) return kSimCannotWrite;

    TraceWriter trace(*files.trace, dir);
    SummaryFigures figures;
    ReportData report;
    SimOptions options;
    options.frameMs = command.frameMs;
    options.record = files.record;
    options.observers = {&trace, &figures, &report};
    const RunResult run = simulate(*scenario, plugin.exports(), options);
    if (!trace.error().empty()) {
        err << "railcab sim: cannot write " << utf8FromPath(dir / "trace.csv") << ": " << trace.error()
            << "\n";
        return kSimCannotWrite;
    }
    const Summary summary = summarize(*scenario, run, figures, pluginPath);
    writeSummaryJson(summary, *files.summary);
    writeReport(*scenario, run, report, summary, *files.report);
    std::string error;
    if (!files.set.commit(error)) {
        err << "railcab sim: " << error << "\n";
        return kSimCannotWrite;
    }

    printSummary(summary, out);
    printOutputPaths(command, dir, out);
    // The pictures are drawn from the finished report, so they come after the run's files.
    if (!writePictures(dir / "report.html", command.png, command.svg, "railcab sim", out, err))
        return kSimCannotWrite;
    if (!reportHasCharts()) {
        err << "railcab sim: this build has no chart library, so report.html has tables only "
               "(run npm ci in tools/report, then rebuild)\n";
    }
    return kSimOk;
}

}  // namespace railcab::sim
