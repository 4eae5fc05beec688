// The page's way into the simulator and the route checks: a scenario's text in; its findings as
// `railcab check` prints them, or the trace, summary and report of its run out, with the plug-in's
// logic linked in and called through the same sixteen exports a host calls, so the run is the one
// `railcab sim` makes.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "check/checks.h"
#include "check/diagnostics.h"
#include "hostcall/linked_plugin.h"
#include "output/files.h"
#include "results/summary.h"
#include "runs/checked_run.h"
#include "scenario/scenario.h"
#include "strict_toml/strict_toml.h"

// Hands a run's progress to the page's worker, where it set Module.railcabProgress.
EM_JS(void, railcabReportProgress, (double frames, double of, double position), {
    if (Module.railcabProgress) Module.railcabProgress(frames, of, position);
});

namespace {

using namespace railcab;

// The scripted runs' own plug-in, a library of its own beside the page's drive.
struct RunTag {};
using RunPlugin = hostcall::LinkedPlugin<RunTag>;

/// What the page reads back after a run.
std::string g_trace;
std::string g_summary;
std::string g_report;
std::string g_printed;
std::string g_messages;

/// ... and after a check.
std::string g_checkPrinted;
std::string g_findings;

const char* severityWord(check::Severity s) {
    switch (s) {
        case check::Severity::Error:
            return "error";
        case check::Severity::Warning:
            return "warning";
        case check::Severity::Note:
            return "note";
    }
    return "error";
}

/// One finding for the page's list: its place (and its notes' places) to mark in the text, and
/// the words `railcab check` prints for it.
void appendFinding(std::string& json, const std::string& path, const check::SourceLines& lines,
                   const check::Diagnostic& d) {
    std::ostringstream printed;
    check::printDiagnostic(printed, path, lines, d);
    json += "{\"severity\":\"" + std::string(severityWord(d.severity)) +
            "\",\"line\":" + std::to_string(d.where.line) + ",\"column\":" + std::to_string(d.where.column) +
            ",\"printed\":" + sim::jsonString(printed.str()) + ",\"notes\":[";
    for (size_t i = 0; i < d.notes.size(); ++i) {
        if (i > 0) json += ',';
        json += "{\"line\":" + std::to_string(d.notes[i].where.line) +
                ",\"column\":" + std::to_string(d.notes[i].where.column) + "}";
    }
    json += "]}";
}

/// Tells the page how far a run has come, every 500 frames: the page's worker hands it on to the
/// page, which shows it while the run goes on (the module elsewhere has no such hook: a no-op).
class Progress : public sim::RunObserver {
public:
    explicit Progress(double frames) : frames_(frames) {}
    void frame(const sim::FrameView& f) override {
        if (++count_ % 500 != 0) return;
        railcabReportProgress(static_cast<double>(count_), frames_, static_cast<double>(f.record.position));
    }

private:
    double frames_;
    long count_ = 0;
};

}  // namespace

extern "C" {

/// The largest scenario file railcab reads, in bytes: the page refuses a larger file before it
/// reads it.
EMSCRIPTEN_KEEPALIVE double railcabScenarioLimit() { return static_cast<double>(strict_toml::kMaxBytes); }

/// What `railcab sim` says of a scenario file of `size` bytes named `path` that it does not read
/// for its size ("" where it would read it).
EMSCRIPTEN_KEEPALIVE const char* railcabScenarioTooLarge(const char* path, double size) {
    static std::string said;
    const std::string why = output::tooLargeWhy(static_cast<uintmax_t>(size), strict_toml::kMaxBytes);
    said = why.empty() ? ""
                       : output::printable(path) + ": cannot read the scenario: " + why + "\n" +
                             output::printable(path) + ": not run\n";
    return said.c_str();
}

/// Runs the scenario `tomlText` of `length` bytes (named `path` in the outputs and messages) at
/// `frameMs`; the length, not a NUL, ends it, so a file holding a NUL byte is refused for it as
/// `railcab sim` refuses it. 0: it met
/// its expectations, 1: it failed one, 2: it could not run; the outputs and messages are then read
/// with the functions below.
EMSCRIPTEN_KEEPALIVE int railcabRunScenario(const char* tomlText, int length, const char* path, int frameMs) {
    g_trace.clear();
    g_summary.clear();
    g_report.clear();
    g_printed.clear();
    g_messages.clear();
    std::string error;
    const auto scenario = sim::parseScenario(std::string(tomlText, static_cast<size_t>(length)), path, error);
    if (!scenario) {
        g_messages = error + "\n" + path + ": not run\n";
        return 2;
    }
    for (const std::string& note : scenario->notes)
        g_messages += note + "\n";
    const double frames = sim::runFrames(*scenario, frameMs);
    if (frames > sim::kMaxRunFrames) {
        g_messages += std::string(path) + ": the run would take " +
                      std::to_string(static_cast<long long>(frames)) + " frames; at most " +
                      std::to_string(static_cast<long long>(sim::kMaxRunFrames)) +
                      " (a shorter [run] duration, or a longer frame time)\n";
        return 2;
    }
    RunPlugin::reset();
    std::ostringstream trace;
    std::ostringstream summaryJson;
    std::ostringstream report;
    sim::SimOptions options;
    options.frameMs = frameMs;
    Progress progress(frames);
    options.observers = {&progress};
    std::string traceError;
    const std::optional<sim::Summary> ran =
        sim::runWithOutputs(*scenario, RunPlugin::exports, options, {trace, summaryJson, report, "/tmp"},
                            "railcab.html", false, traceError);
    if (!ran) {
        g_messages += "railcab sim: cannot write trace.csv: " + traceError + "\n";
        return 2;
    }
    const sim::Summary& summary = *ran;
    for (const std::string& w : summary.warnings)
        g_messages += output::printable(path) + ": warning: " + output::printable(w) + "\n";
    g_trace = trace.str();
    g_summary = summaryJson.str();
    g_report = report.str();
    std::ostringstream printed;
    sim::printSummary(summary, printed);
    g_printed = printed.str();
    return summary.met() ? 0 : 1;
}

/// Checks the scenario `tomlText` of `length` bytes (named `path`) as `railcab check` does. 0: no error, 1:
/// an error; then railcabCheckPrinted() is what the command prints (each finding with its line and caret,
/// then the count), railcabFindings() the same findings as a JSON list for the page:
/// [{"severity", "line", "column", "printed", "notes": [{"line", "column"}]}], line 0 for the
/// file as a whole.
EMSCRIPTEN_KEEPALIVE int railcabCheck(const char* tomlText, int length, const char* path) {
    const check::FileCheck f = check::checkText(std::string(tomlText, static_cast<size_t>(length)), path);
    const check::SourceLines lines(f.text);
    std::ostringstream printed;
    size_t errors = 0;
    size_t warnings = 0;
    g_findings = "[";
    for (const check::Diagnostic& d : f.diagnostics) {
        check::printDiagnostic(printed, path, lines, d);
        if (g_findings.size() > 1) g_findings += ',';
        appendFinding(g_findings, path, lines, d);
        errors += d.severity == check::Severity::Error ? 1 : 0;
        warnings += d.severity == check::Severity::Warning ? 1 : 0;
    }
    g_findings += "]";
    if (f.unshownFaults > 0) {
        printed << path << ": " << f.unshown << '\n';
        errors += f.unshownFaults;
    }
    printed << check::countText(errors, warnings) << '\n';
    g_checkPrinted = printed.str();
    return errors > 0 ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* railcabTrace() { return g_trace.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabSummary() { return g_summary.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabReport() { return g_report.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabMessages() { return g_messages.c_str(); }
/// The summary as `railcab sim` prints it.
EMSCRIPTEN_KEEPALIVE const char* railcabPrinted() { return g_printed.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabCheckPrinted() { return g_checkPrinted.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabFindings() { return g_findings.c_str(); }

}  // extern "C"
