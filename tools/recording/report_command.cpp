// `railcab report`: a recorded session's outputs, made as a run's are.
#include "recording/report_command.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"
#include "recording/recording.h"
#include "results/summary.h"
#include "runs/checked_run.h"

namespace railcab::recording {

namespace {

namespace fs = std::filesystem;
using hostcall::pathFromUtf8;
using hostcall::utf8FromPath;
using output::printable;

/// The recording's calls, or nothing with the fault on `err`.
std::optional<calls::Sequence> readRecording(const std::string& file, std::ostream& err) {
    // The name is looked at before any open, so a name inputProblem objects to is never opened at
    // all.
    const fs::path path = pathFromUtf8(file);
    const std::string why = output::inputProblem(path);
    std::ifstream in;
    if (why.empty()) in.open(path, std::ios::binary);
    // Both tests are needed. A stream that was never opened still counts as good, so !in alone
    // would let a refused name through and the empty stream would be read as the recording.
    if (!why.empty() || !in) {
        err << "railcab report: cannot read " << printable(file) << ": "
            << (why.empty() ? "it cannot be opened" : why) << "\n";
        return std::nullopt;
    }
    calls::Sequence seq = calls::readSequence(in);
    // A sequence with a fault is dropped whole, so no report is made from the calls ahead of the
    // bad line.
    if (!seq.error.empty()) {
        err << printable(file) << ": " << printable(seq.error) << "\n";
        return std::nullopt;
    }
    return seq;
}

}  // namespace

// The recording is read and the plug-in loaded before the folder is made, so a fault in either
// leaves no new folder behind.
int runReportCommand(const ReportCommand& command, std::ostream& out, std::ostream& err) {
    const std::optional<calls::Sequence> seq = readRecording(command.recording, err);
    if (!seq) return kReportCannotRun;
    const std::string pluginPath = command.plugin.empty() ? hostcall::defaultPluginPath() : command.plugin;
    const hostcall::PluginLibrary plugin(pluginPath);
    if (!plugin.ok()) {
        err << "railcab report: " << printable(plugin.error()) << "\n";
        return kReportCannotRun;
    }
    // Without --out, a recording at logs/run7.seq goes to out/run7 under the current directory.
    // Only the last extension is dropped, so a.b.seq gives out/a.b.
    const fs::path dir = command.outDir.empty() ? fs::path("out") / pathFromUtf8(command.recording).stem()
                                                : pathFromUtf8(command.outDir);
    if (const std::string why = output::refusedName(dir); !why.empty()) {
        err << "railcab report: cannot create " << output::shownPath(dir) << ": " << why << "\n";
        return kReportCannotRun;
    }
    std::error_code ec;
    // The error code is tested and not the return value, which is also false when the folder
    // already exists.
    fs::create_directories(dir, ec);
    if (ec) {
        err << "railcab report: cannot create " << printable(utf8FromPath(dir)) << ": " << ec.message()
            << "\n";
        return kReportCannotRun;
    }
    output::OutputSet files;
    std::string error;
    std::ostream* trace = files.add(dir / "trace.csv", error);
    // Each file is added only if the one before it was, so a null report covers all three and
    // error still tells of the first failure.
    std::ostream* summary = trace != nullptr ? files.add(dir / "summary.json", error) : nullptr;
    std::ostream* report = summary != nullptr ? files.add(dir / "report.html", error) : nullptr;
    if (report == nullptr) {
        err << "railcab report: " << error << "\n";
        return kReportCannotRun;
    }

    const sim::Scenario scenario = sessionScenario(seq->calls, command.recording);
    // Everything is captured by reference, so played may only be called while seq, scenario and
    // plugin are alive, as they are throughout this function.
    const sim::PlayRun played = [&](const std::vector<sim::RunObserver*>& observers) {
        return playSession(seq->calls, scenario, plugin.exports(), observers);
    };
    std::string traceError;
    const std::optional<sim::Summary> made = sim::writeRunOutputs(
        scenario, played, {*trace, *summary, *report, dir}, pluginPath, false, false, traceError);
    if (!made) {
        err << "railcab report: cannot write " << utf8FromPath(dir / "trace.csv") << ": " << traceError
            << "\n";
        return kReportCannotRun;
    }
    // The returns above leave before the commit, which is what keeps the promise of all three
    // files or none.
    if (!files.commit(error)) {
        err << "railcab report: " << error << "\n";
        return kReportCannotRun;
    }
    for (const std::string& w : made->warnings)
        err << printable(command.recording) << ": warning: " << printable(w) << "\n";
    sim::printSummary(*made, out);
    // The files are in place by now, so a failure here only changes how the folder is printed,
    // never the exit status.
    std::error_code absError;
    const fs::path shown = fs::absolute(dir, absError).lexically_normal();
    // On Windows the separator is a wide character; the cast makes the narrow stream print it as a
    // character and not as a number.
    const char sep = static_cast<char>(fs::path::preferred_separator);
    const std::string folder = utf8FromPath(absError ? dir : shown);
    out << "\n  trace   " << folder << sep << "trace.csv\n  summary " << folder << sep
        << "summary.json\n  report  " << folder << sep << "report.html\n";
    return kReportWritten;
}

}  // namespace railcab::recording
