// Fuzz target: any text as a scenario file of `railcab sim`. The reader must answer with a
// scenario or with its faults, one "FILE:LINE:COLUMN: ..." line each, and never crash, hang or
// throw; a scenario it accepts has every position and time a number the simulator can use; and
// beacon rows it scans itself read exactly as the TOML parser reads them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "scenario/scenario.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "scenario reader: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void expectFinite(double v, const char* what) {
    if (!std::isfinite(v)) fail("accepted a value that is no number", what);
}

void checkScenario(const railcab::sim::Scenario& s) {
    const railcab::sim::RunSettings& r = s.run;
    expectFinite(r.startPosition, "run start position");
    expectFinite(r.startSpeed, "run start speed");
    expectFinite(r.startTime, "run start time");
    expectFinite(r.duration, "run duration");
    if (r.endPosition) expectFinite(*r.endPosition, "run end position");
    const railcab::sim::TrainSpec& t = s.train;
    for (double a : t.powerAcceleration)
        expectFinite(a, "power acceleration");
    for (double d : t.brakeDeceleration)
        expectFinite(d, "brake deceleration");
    expectFinite(t.emergencyDeceleration, "emergency deceleration");
    expectFinite(t.accelerationFallSpeed, "acceleration fall speed");
    expectFinite(t.accelerationFallExponent, "acceleration fall exponent");
    expectFinite(t.resistanceA + t.resistanceB + t.resistanceC, "resistance");
    double last = -std::numeric_limits<double>::infinity();
    for (const railcab::sim::RouteBeacon& b : s.beacons) {
        expectFinite(b.at, "beacon position");
        if (b.at < last) fail("beacons out of route order", std::to_string(b.at));
        last = b.at;
    }
    for (const railcab::sim::SignalSection& sec : s.signals)
        expectFinite(sec.from, "signal section start");
    for (const railcab::sim::StopPoint& p : s.stops) {
        expectFinite(p.at, "stop position");
        expectFinite(p.tolerance, "stop tolerance");
        expectFinite(p.dwell, "stop dwell");
        if (p.arrive) expectFinite(*p.arrive, "stop arrival");
    }
    for (const railcab::sim::DriverAction& a : s.actions) {
        expectFinite(a.trigger.value, "driver trigger");
        expectFinite(a.hold, "driver hold");
    }
}

void checkFaults(const std::string& error) {
    if (error.empty()) fail("refused the scenario without saying why", "");
    size_t begin = 0;
    while (begin < error.size()) {
        size_t end = error.find('\n', begin);
        if (end == std::string::npos) end = error.size();
        const std::string line = error.substr(begin, end - begin);
        if (line.rfind("fuzz.toml:", 0) != 0) fail("a fault line that names no place in the file", error);
        begin = end + 1;
    }
}

/// Everything a read said and kept about the beacons, to the bit.
std::string readingOf(const railcab::sim::ScenarioRead& r) {
    std::string out;
    const auto place = [](railcab::sim::SourcePos p) {
        return std::to_string(p.line) + ":" + std::to_string(p.column) + " ";
    };
    for (const railcab::sim::ScenarioMessage& m : r.faults)
        out += place(m.where) + m.message + "\n";
    for (const railcab::sim::ScenarioMessage& m : r.notes)
        out += place(m.where) + m.message + "\n";
    out += std::to_string(r.unshownFaults) + "\n";
    if (!r.scenario) return out;
    for (const railcab::sim::RouteBeacon& b : r.scenario->beacons) {
        char at[40];
        std::snprintf(at, sizeof at, "%a ", b.at);
        out += at + std::to_string(b.type) + " " + std::to_string(b.data) + " " + place(b.where) +
               place(b.atPos) + place(b.typePos) + place(b.fields[0]) + "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto scenario = railcab::sim::parseScenario(text, "fuzz.toml", error);
    if (scenario) {
        checkScenario(*scenario);
    } else {
        checkFaults(error);
    }
    // Beacon rows the reader scans itself must read as the TOML parser reads them.
    const std::string scanned =
        readingOf(railcab::sim::readScenario(text, "fuzz.toml", railcab::sim::RowsRead::Scanned));
    const std::string parsed =
        readingOf(railcab::sim::readScenario(text, "fuzz.toml", railcab::sim::RowsRead::Parsed));
    if (scanned != parsed) fail("beacon rows scanned and parsed read apart", scanned + "---\n" + parsed);
    return 0;
}
