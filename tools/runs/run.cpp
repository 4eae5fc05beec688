// `railcab sim` as a function: the runs a command asks for, each with its outputs checked apart
// from its inputs, run and checked against its expectations, its files made whole together; and
// for several runs the table of their results and the JUnit file.
#include "runs/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#if !defined(_WIN32)
#include <thread>
#endif

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"
#include "pictures/pictures.h"
#include "report/report.h"
#include "results/expect.h"
#include "results/junit.h"
#include "results/summary.h"
#include "runs/checked_run.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {

namespace {

namespace fs = std::filesystem;
using hostcall::pathFromUtf8;
using hostcall::utf8FromPath;

/// One scenario at one frame time, into its own folder.
struct RunSpec {
    std::string scenario;
    int frameMs = 20;
    fs::path dir;
    std::string record;  ///< only for a single run
    std::string png;     ///< the same
    std::string svg;
    bool sweep = false;  ///< one of several frame times: its warnings name it
};

/// What one run came to: its status, what it printed, and its summary if it ran.
struct RunOutcome {
    int status = kSimCannotRun;
    std::string printed;  ///< the summary as the terminal shows it
    std::string faults;   ///< notes, warnings and why it could not run
    std::optional<Summary> summary;
    double seconds = 0.0;  ///< wall clock
};

/// The scenario, or nothing with its faults on `err`.
std::optional<Scenario> scenarioToRun(const RunSpec& spec, std::ostream& err) {
    std::string error;
    auto scenario = loadScenario(spec.scenario, error);
    if (!scenario) {
        err << error << "\n" << output::printable(spec.scenario) << ": not run\n";
        return std::nullopt;
    }
    for (const std::string& note : scenario->notes)
        err << note << "\n";
    const double frames = runFrames(*scenario, spec.frameMs);
    if (frames > kMaxRunFrames) {
        err << output::printable(spec.scenario) << ": the run would take " << static_cast<long long>(frames)
            << " frames; at most " << static_cast<long long>(kMaxRunFrames)
            << " (a shorter [run] duration, or a longer --frame-ms)\n";
        return std::nullopt;
    }
    return scenario;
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
/// Every file one run writes.
std::vector<RunFile> runOutputs(const RunSpec& spec) {
    std::vector<RunFile> outputs;
    for (const char* name : {"trace.csv", "summary.json", "report.html"})
        outputs.push_back({spec.dir / name, "the output " + utf8FromPath(spec.dir / name)});
    if (!spec.record.empty()) outputs.push_back({pathFromUtf8(spec.record), "--record " + spec.record});
    if (!spec.png.empty()) outputs.push_back({pathFromUtf8(spec.png), "--png " + spec.png});
    if (!spec.svg.empty()) outputs.push_back({pathFromUtf8(spec.svg), "--svg " + spec.svg});
    return outputs;
}

bool outputsApart(const RunSpec& spec, const std::string& pluginPath, std::ostream& err) {
    std::vector<RunFile> inputs{{pathFromUtf8(spec.scenario), "the scenario " + spec.scenario}};
    if (!pluginPath.empty()) inputs.push_back({pathFromUtf8(pluginPath), "the plug-in " + pluginPath});
    const std::vector<RunFile> outputs = runOutputs(spec);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const fs::path mine = sameFile(outputs[i].path);
        for (const RunFile& in : inputs) {
            if (mine == sameFile(in.path)) {
                err << "railcab sim: " << output::printable(outputs[i].what) << " would overwrite "
                    << output::printable(in.what) << "; write the outputs elsewhere (--out, --record)\n";
                return false;
            }
        }
        for (size_t k = 0; k < i; ++k) {
            if (mine == sameFile(outputs[k].path)) {
                err << "railcab sim: " << output::printable(outputs[i].what) << " is also "
                    << output::printable(outputs[k].what) << "; give each output its own file\n";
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
        err << "railcab sim: cannot create " << output::shownPath(dir) << ": " << ec.message() << "\n";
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
    bool open(const RunSpec& spec, std::ostream& err) {
        std::string error;
        const auto add = [&](const fs::path& p, std::ostream*& stream) {
            stream = set.add(p, error);
            if (stream == nullptr) err << "railcab sim: " << error << "\n";
            return stream != nullptr;
        };
        return add(spec.dir / "trace.csv", trace) && add(spec.dir / "summary.json", summary) &&
               add(spec.dir / "report.html", report) &&
               (spec.record.empty() || add(pathFromUtf8(spec.record), record));
    }
};

/// The folder as the user can find it again.
std::string shownFolder(const fs::path& dir) {
    std::error_code ec;
    const fs::path abs = fs::absolute(dir, ec);
    return utf8FromPath((ec ? dir : abs).lexically_normal());
}

void printOutputPaths(const RunSpec& spec, std::ostream& out) {
    const std::string shown = output::printable(shownFolder(spec.dir));
    const char sep = static_cast<char>(fs::path::preferred_separator);  // '\\' on Windows
    out << "\n  trace   " << shown << sep << "trace.csv\n  summary " << shown << sep
        << "summary.json\n  report  " << shown << sep << "report.html\n";
    if (!spec.record.empty()) out << "  calls   " << output::printable(spec.record) << "\n";
}

/// The run after its inputs are in hand: the simulation with its observers, the expectations,
/// and the files. The status of the run, its summary in `outcome`.
int simulateAndWrite(const SimCommand& command, const RunSpec& spec, const Scenario& scenario,
                     const hostcall::PluginLibrary& plugin, const std::string& pluginPath,
                     RunOutcome& outcome, std::ostream& err) {
    if (!makeOutputFolder(spec.dir, err)) return kSimCannotRun;
    // Every output goes to a temporary file beside its own until the run is over and all are
    // whole: a failure or an interrupt leaves the previous run's files as they were.
    Outputs files;
    if (!files.open(spec, err)) return kSimCannotRun;
    SimOptions options;
    options.frameMs = spec.frameMs;
    options.record = files.record;
    std::string traceError;
    std::optional<Summary> summary = runWithOutputs(scenario, plugin.exports(), options,
                                                    {*files.trace, *files.summary, *files.report, spec.dir},
                                                    pluginPath, command.strict, traceError);
    if (!summary) {
        err << "railcab sim: cannot write " << output::shownPath(spec.dir / "trace.csv") << ": " << traceError
            << "\n";
        return kSimCannotRun;
    }
    std::string error;
    if (!files.set.commit(error)) {
        err << "railcab sim: " << error << "\n";
        return kSimCannotRun;
    }
    const std::string frameTime = spec.sweep ? " (at " + std::to_string(spec.frameMs) + " ms)" : "";
    for (size_t i = 0; i < summary->warnings.size() && i < output::kMaxFindingsShown; ++i)
        err << output::printable(spec.scenario) << frameTime
            << ": warning: " << output::printable(summary->warnings[i]) << "\n";
    if (summary->warnings.size() > output::kMaxFindingsShown) {
        const size_t more = summary->warnings.size() - output::kMaxFindingsShown;
        err << output::printable(spec.scenario) << frameTime << ": " << more
            << (more == 1 ? " more warning" : " more warnings") << " not shown (only the first "
            << output::kMaxFindingsShown << " are; summary.json lists every one)\n";
    }
    outcome.summary = std::move(summary);
    return outcome.summary->met() ? kSimPassed : kSimFailed;
}

/// One run from its files to its outputs; what it prints is kept in the outcome.
RunOutcome runOne(const SimCommand& command, const RunSpec& spec, const std::string& pluginPath) {
    const auto began = std::chrono::steady_clock::now();
    RunOutcome outcome;
    std::ostringstream err;
    if (outputsApart(spec, pluginPath, err)) {
        if (const auto scenario = scenarioToRun(spec, err)) {
            // Each run its own copy of the plug-in, with the plug-in's state as it loads.
            const hostcall::PluginLibrary plugin(pluginPath);
            if (!plugin.ok()) {
                err << "railcab sim: " << output::printable(plugin.error()) << "\n";
                if (command.plugin.empty()) {
                    err << "railcab sim: note: without --plugin the plug-in beside the program is loaded: "
                           "put it there, or name one with --plugin\n";
                }
            } else {
                outcome.status = simulateAndWrite(command, spec, *scenario, plugin, pluginPath, outcome, err);
            }
        }
    }
    if (outcome.summary) {
        std::ostringstream printed;
        printSummary(*outcome.summary, printed);
        outcome.printed = printed.str();
    }
    outcome.faults = err.str();
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return outcome;
}

/// The scenario files the command names, a folder standing for every *.toml in it (by name);
/// false, with the fault on `err`, for a folder with none.
bool scenarioFiles(const SimCommand& command, std::vector<std::string>& files, std::ostream& err) {
    output::NamedFiles named = output::filesNamed(command.scenarios, ".toml", "scenario");
    for (const std::string& note : named.notes)
        err << "railcab sim: " << note << "\n";
    if (!named.error.empty()) {
        err << "railcab sim: " << named.error << "\n";
        return false;
    }
    files = std::move(named.files);
    return true;
}

/// Every run of the command: each scenario at each frame time. A single run keeps the outputs'
/// own folder (out/<name>, or --out); several go to <out>/<name>, with the frame time in the name
/// when there are several. False, with the fault on `err`, when two runs would share a folder.
bool plannedRuns(const SimCommand& command, std::vector<RunSpec>& runs, std::ostream& err) {
    std::vector<std::string> files;
    if (!scenarioFiles(command, files, err)) return false;
    std::vector<int> frames;
    for (const int ms : command.frameMs) {
        if (std::find(frames.begin(), frames.end(), ms) == frames.end()) frames.push_back(ms);
    }
    const bool single = files.size() == 1 && frames.size() == 1;
    if (!single && !command.record.empty()) {
        err << "railcab sim: --record records one run; name one scenario and one frame time\n";
        return false;
    }
    if (!single && (!command.png.empty() || !command.svg.empty())) {
        err << "railcab sim: --png and --svg draw one run's charts; name one scenario and one frame time "
               "(or draw each run's from its report with its PNG and SVG buttons)\n";
        return false;
    }
    const fs::path base = command.outDir.empty() ? fs::path("out") : pathFromUtf8(command.outDir);
    for (const std::string& file : files) {
        for (const int ms : frames) {
            RunSpec spec{file, ms, {}, command.record, command.png, command.svg, frames.size() > 1};
            std::string name = utf8FromPath(pathFromUtf8(file).stem());
            // A file named "...toml" would put its outputs in "out/.." (or beside --out's folder):
            // its name must give a folder of its own.
            if (name.find_first_not_of('.') == std::string::npos && !(single && !command.outDir.empty())) {
                err << "railcab sim: " << output::printable(file) << ": its name before .toml is \""
                    << output::printable(name)
                    << "\", which names no folder of its own for the outputs; rename the file (or, for "
                       "one run, name the folder with --out)\n";
                return false;
            }
            if (frames.size() > 1) name += "_" + std::to_string(ms) + "ms";
            spec.dir = single && !command.outDir.empty() ? base : base / pathFromUtf8(name);
            for (const RunSpec& other : runs) {
                if (other.dir != spec.dir) continue;
                if (sameFile(pathFromUtf8(other.scenario)) == sameFile(pathFromUtf8(file))) {
                    err << "railcab sim: " << output::printable(file)
                        << " is named twice; name each scenario once\n";
                } else {
                    err << "railcab sim: " << output::printable(other.scenario) << " and "
                        << output::printable(file) << " would both write " << output::shownPath(spec.dir)
                        << "; give each scenario file its own name\n";
                }
                return false;
            }
            runs.push_back(spec);
        }
    }
    return true;
}

/// Every run, `jobs` at a time, each on a thread of its own with its own plug-in; the outcomes in
/// the order of the runs. Where the loader shares one instance of a library among its users
/// (Windows), one at a time.
std::vector<RunOutcome> runAll(const SimCommand& command, const std::vector<RunSpec>& runs,
                               const std::string& pluginPath) {
    std::vector<RunOutcome> outcomes(runs.size());
#if defined(_WIN32)
    for (size_t i = 0; i < runs.size(); ++i)
        outcomes[i] = runOne(command, runs[i], pluginPath);
#else
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t jobs =
        std::min(runs.size(), command.jobs > 0 ? static_cast<size_t>(command.jobs) : size_t{cores});
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < runs.size(); i = next++)
            outcomes[i] = runOne(command, runs[i], pluginPath);
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < jobs; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
#endif
    return outcomes;
}

/// The names of the expectations a run failed, for its row of the table.
std::string failedNames(const Summary& s) {
    std::string names;
    std::set<std::string> seen;
    for (const Expectation& e : s.expectations) {
        if (e.met || !seen.insert(e.name).second) continue;
        names += (names.empty() ? "" : ", ") + e.name;
    }
    return names;
}

const char* resultWord(int status) {
    return status == kSimPassed ? "pass" : status == kSimFailed ? "FAIL" : "ERROR";
}

/// The pass/fail table, then every failed expectation under its run, then the count.
void printTable(const std::vector<RunSpec>& runs, const std::vector<RunOutcome>& outcomes,
                std::ostream& out) {
    size_t width = 8;
    for (const RunSpec& r : runs)
        width = std::max(width, r.scenario.size());
    out << "result  frame    run time  "
        << "scenario\n";
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunOutcome& o = outcomes[i];
        ++counts[o.status];
        std::string line = resultWord(o.status);
        line.resize(8, ' ');
        std::string frame = std::to_string(runs[i].frameMs) + " ms";
        frame.insert(0, frame.size() < 7 ? 7 - frame.size() : 0, ' ');
        std::string time = o.summary ? fixed(o.summary->runTime, 1) + " s" : "-";
        time.insert(0, time.size() < 10 ? 10 - time.size() : 0, ' ');
        line += frame + "  " + time + "  " + output::printable(runs[i].scenario);
        if (o.status == kSimFailed) line += ": " + output::printable(failedNames(*o.summary));
        if (o.status == kSimCannotRun) line += ": could not run";
        out << line << "\n";
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunOutcome& o = outcomes[i];
        if (o.status != kSimFailed) continue;
        out << "\n"
            << output::printable(runs[i].scenario) << " at " << runs[i].frameMs << " ms ("
            << output::printable(shownFolder(runs[i].dir)) << "):\n";
        for (const Expectation& e : o.summary->expectations) {
            if (!e.met)
                out << "  expectation failed: " << output::printable(e.name) << ": "
                    << output::printable(e.text) << "\n";
        }
    }
    out << "\n"
        << runs.size() << (runs.size() == 1 ? " run: " : " runs: ") << counts[kSimPassed] << " passed, "
        << counts[kSimFailed] << " failed, " << counts[kSimCannotRun] << " could not run\n";
}

/// The JUnit file, whole or not at all; false, with the fault on `err`, when it cannot be written.
bool writeJunitFile(const SimCommand& command, const std::vector<RunSpec>& runs,
                    const std::vector<RunOutcome>& outcomes, std::ostream& err) {
    std::vector<JunitCase> cases;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunOutcome& o = outcomes[i];
        fs::path name = pathFromUtf8(runs[i].scenario);
        JunitCase c;
        c.name = utf8FromPath(name.stem()) + " @ " + std::to_string(runs[i].frameMs) + " ms";
        c.className = utf8FromPath(name.replace_extension());
        c.seconds = o.seconds;
        if (o.summary) {
            for (const Expectation& e : o.summary->expectations) {
                if (!e.met) c.failures.push_back(e);
            }
            c.faults = o.faults;
        } else {
            c.error = o.faults.empty() ? std::string("the run could not run") : o.faults;
        }
        c.output = o.printed;
        cases.push_back(std::move(c));
    }
    std::ostringstream xml;
    writeJunit(cases, xml);
    std::string error;
    if (!output::writeWhole(pathFromUtf8(command.junit), xml.str(), error)) {
        err << "railcab sim: --junit: " << error << "\n";
        return false;
    }
    return true;
}

/// False, with the clash on `err`, when the JUnit file would overwrite a scenario or the plug-in.
bool junitApart(const SimCommand& command, const std::vector<RunSpec>& runs, const std::string& pluginPath,
                std::ostream& err) {
    if (command.junit.empty()) return true;
    const fs::path junit = sameFile(pathFromUtf8(command.junit));
    for (const RunSpec& r : runs) {
        if (junit == sameFile(pathFromUtf8(r.scenario))) {
            err << "railcab sim: --junit " << output::printable(command.junit)
                << " would overwrite the scenario " << output::printable(r.scenario) << "\n";
            return false;
        }
    }
    if (!pluginPath.empty() && junit == sameFile(pathFromUtf8(pluginPath))) {
        err << "railcab sim: --junit " << output::printable(command.junit) << " would overwrite the plug-in "
            << output::printable(pluginPath) << "\n";
        return false;
    }
    for (const RunSpec& r : runs) {
        for (const RunFile& o : runOutputs(r)) {
            if (junit != sameFile(o.path)) continue;
            err << "railcab sim: --junit " << output::printable(command.junit) << " is also "
                << output::printable(o.what) << "; give each output its own file\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int runSimCommand(const SimCommand& command, std::ostream& out, std::ostream& err) {
    const std::string pluginPath = command.plugin.empty() ? hostcall::defaultPluginPath() : command.plugin;
    std::vector<RunSpec> runs;
    if (!plannedRuns(command, runs, err) || !junitApart(command, runs, pluginPath, err)) return kSimCannotRun;
    if (pluginPath.empty()) {
        err << "railcab sim: no plug-in library known; give one with --plugin\n";
        return kSimCannotRun;
    }
    const std::vector<RunOutcome> outcomes = runAll(command, runs, pluginPath);
    int status = kSimPassed;
    for (const RunOutcome& o : outcomes)
        status = std::max(status, o.status);
    if (runs.size() == 1) {
        err << outcomes[0].faults;
        out << outcomes[0].printed;
        if (outcomes[0].summary) {
            printOutputPaths(runs[0], out);
            // The pictures are drawn from the finished report, so they come after the run's files.
            if (!writePictures(runs[0].dir / "report.html", runs[0].png, runs[0].svg, "railcab sim", out,
                               err))
                status = kSimCannotRun;
        }
    } else {
        for (const RunOutcome& o : outcomes)
            err << o.faults;
        printTable(runs, outcomes, out);
    }
    if (!command.junit.empty() && !writeJunitFile(command, runs, outcomes, err)) status = kSimCannotRun;
    if (!reportHasCharts()) {
        err << "railcab sim: this build has no chart library, so report.html has tables only "
               "(run npm ci in tools/report, then rebuild)\n";
    }
    return status;
}

}  // namespace railcab::sim
