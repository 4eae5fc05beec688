// The page's way into the simulator: a scenario's text in, the trace, summary and report of its
// run out, with the plug-in's logic linked in and called through the same sixteen exports a host
// calls, so the run is the one `railcab sim` makes.
#include <emscripten/emscripten.h>

#include <sstream>
#include <string>

#include "cab/doors.h"
#include "cab/keys.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "host/state.h"
#include "hostcall/plugin_library.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "sim/expect.h"
#include "sim/outputs.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"
#include "trackside/beacon.h"

namespace {

using namespace railcab;

// The plug-in's one state, as a loaded library holds it; every run starts from it as it loads.
PluginState g_state{};
int32_t g_scratchPanel[kSlotCount]{};
int32_t g_scratchSound[kSlotCount]{};

void RAILCAB_CALL load() {}
void RAILCAB_CALL dispose() {}
int32_t RAILCAB_CALL pluginVersion() { return kPluginVersion; }
void RAILCAB_CALL vehicleSpec(VehicleSpec spec) { setVehicleSpec(g_state, spec); }
void RAILCAB_CALL init(int32_t mode) { initialize(g_state, mode); }
Handles RAILCAB_CALL elapse(VehicleState state, int32_t* panel, int32_t* sound) {
    return runFrame(g_state, state, panel != nullptr ? panel : g_scratchPanel,
                    sound != nullptr ? sound : g_scratchSound);
}
void RAILCAB_CALL power(int32_t notch) { setPower(g_state, notch); }
void RAILCAB_CALL brake(int32_t notch) { setBrake(g_state, notch); }
void RAILCAB_CALL reverser(int32_t position) { setReverser(g_state, position); }
void RAILCAB_CALL down(int32_t key) { keyDown(g_state, key); }
void RAILCAB_CALL up(int32_t key) { keyUp(g_state, key); }
void RAILCAB_CALL horn(int32_t hornType) { hornBlow(g_state, hornType); }
void RAILCAB_CALL open() { doorOpen(g_state); }
void RAILCAB_CALL close() { doorClose(g_state); }
void RAILCAB_CALL signal(int32_t aspect) { setSignal(g_state, aspect); }
void RAILCAB_CALL beacon(BeaconData b) { setBeaconData(g_state, b); }

constexpr hostcall::PluginExports kLinkedPlugin{load,  dispose, pluginVersion, vehicleSpec, init, elapse,
                                                power, brake,   reverser,      down,        up,   horn,
                                                open,  close,   signal,        beacon};

/// What the page reads back after a run.
std::string g_trace;
std::string g_summary;
std::string g_report;
std::string g_messages;

}  // namespace

extern "C" {

/// Runs the scenario `tomlText` (named `path` in the outputs and messages) at `frameMs`. 0: it met
/// its expectations, 1: it failed one, 2: it could not run; the outputs and messages are then read
/// with the functions below.
EMSCRIPTEN_KEEPALIVE int railcabRunScenario(const char* tomlText, const char* path, int frameMs) {
    g_trace.clear();
    g_summary.clear();
    g_report.clear();
    g_messages.clear();
    std::string error;
    const auto scenario = sim::parseScenario(tomlText, path, error);
    if (!scenario) {
        g_messages = error + "\n" + path + ": not run\n";
        return 2;
    }
    for (const std::string& note : scenario->notes)
        g_messages += note + "\n";
    g_state = PluginState{};
    std::ostringstream trace;
    std::ostringstream summaryJson;
    std::ostringstream report;
    sim::TraceWriter traceWriter(trace, "/tmp");
    sim::SummaryFigures figures;
    sim::ReportData reportData;
    sim::SimOptions options;
    options.frameMs = frameMs;
    options.observers = {&traceWriter, &figures, &reportData};
    const sim::RunResult run = sim::simulate(*scenario, kLinkedPlugin, options);
    if (!traceWriter.error().empty()) {
        g_messages += "railcab sim: cannot write trace.csv: " + traceWriter.error() + "\n";
        return 2;
    }
    sim::Summary summary = sim::summarize(*scenario, run, figures, "railcab.html");
    summary.expectations = sim::checkExpectations(*scenario, summary, false);
    sim::writeSummaryJson(summary, summaryJson);
    sim::writeReport(*scenario, run, reportData, summary, report);
    for (const std::string& w : summary.warnings)
        g_messages += std::string(path) + ": warning: " + w + "\n";
    g_trace = trace.str();
    g_summary = summaryJson.str();
    g_report = report.str();
    return summary.met() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* railcabTrace() { return g_trace.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabSummary() { return g_summary.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabReport() { return g_report.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* railcabMessages() { return g_messages.c_str(); }

}  // extern "C"
