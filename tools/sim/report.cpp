// report.html: one self-contained page per run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "host/constants.h"
#include "sim/outputs.h"
#include "sim/report_assets.h"

namespace railcab::sim {

namespace {

/// Points the charts get at most; longer runs are thinned evenly.
constexpr size_t kMaxChartPoints = 20000;

void jsonNumber(std::string& out, double v, int decimals) {
    if (std::isnan(v) || std::isinf(v)) {
        out += "null";
        return;
    }
    out += fixed(v, decimals);
}

struct Row {
    const char* label;
    std::string key;
    std::string value;
    const char* unit;
};

void table(std::ostream& out, const char* id, const std::vector<Row>& rows) {
    out << "<table class=\"kv\" id=\"" << id << "\"><tbody>\n";
    for (const Row& r : rows) {
        out << "<tr><th>" << r.label << "</th><td data-key=\"" << r.key << "\">" << htmlEscape(r.value)
            << "</td><td class=\"unit\">" << r.unit << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

/// The frames the charts show: every one, or evenly thinned to at most kMaxChartPoints, always
/// with the last.
std::vector<size_t> chartPoints(size_t n) {
    const size_t stride = n > kMaxChartPoints ? (n + kMaxChartPoints - 1) / kMaxChartPoints : 1;
    std::vector<size_t> pick;
    for (size_t i = 0; i < n; i += stride)
        pick.push_back(i);
    if (n > 0 && pick.back() != n - 1) pick.push_back(n - 1);
    return pick;
}

double runSeconds(const RunResult& run, size_t frame) {
    return (run.frames[frame].time - run.startTime) / 1000.0;
}

/// Run time at the end of the last frame.
double runEnd(const RunResult& run) {
    const size_t n = run.frames.size();
    return n > 0 ? runSeconds(run, n - 1) + run.frameMs / 1000.0 : 0.0;
}

/// The ATC speed display as the cab shows it, replayed from the panel changes; NaN where it is dark.
std::vector<double> atcDisplay(const RunResult& run) {
    const size_t n = run.frames.size();
    std::vector<double> display(n, std::nan(""));
    std::array<int32_t, kSlotCount> panel{};
    size_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        for (; c < run.frames[i].panelChangesEnd; ++c)
            panel[run.panelChanges[c].slot] = run.panelChanges[c].value;
        if (panel[PANEL_LAMP_ATC] != 0 && panel[PANEL_LAMP_ATC_SPEED] >= 0)
            display[i] = panel[PANEL_LAMP_ATC_SPEED];
    }
    return display;
}

/// "name":[v,v,...], over the picked frames.
template <typename Value>
void appendSeries(std::string& d, const char* name, const std::vector<size_t>& pick, Value value,
                  int decimals) {
    d += "\"";
    d += name;
    d += "\":[";
    for (size_t k = 0; k < pick.size(); ++k) {
        if (k > 0) d += ',';
        jsonNumber(d, value(pick[k]), decimals);
    }
    d += "],";
}

void appendCurves(std::string& d, const RunResult& run) {
    const std::vector<size_t> pick = chartPoints(run.frames.size());
    const std::vector<double> display = atcDisplay(run);
    const auto& fr = run.frames;
    appendSeries(
        d, "t", pick, [&](size_t i) { return runSeconds(run, i); }, 3);
    appendSeries(
        d, "x", pick, [&](size_t i) { return fr[i].position; }, 2);
    appendSeries(
        d, "v", pick, [&](size_t i) { return static_cast<double>(fr[i].speed); }, 2);
    appendSeries(
        d, "atc", pick, [&](size_t i) { return static_cast<double>(fr[i].atcCurve); }, 2);
    appendSeries(
        d, "disp", pick, [&](size_t i) { return display[i]; }, 0);
    appendSeries(
        d, "tasc", pick, [&](size_t i) { return static_cast<double>(fr[i].tascPattern); }, 2);
    appendSeries(
        d, "power", pick, [&](size_t i) { return static_cast<double>(fr[i].handles.power); }, 0);
    appendSeries(
        d, "brake", pick, [&](size_t i) { return -static_cast<double>(fr[i].handles.brake); }, 0);
    appendSeries(
        d, "dpower", pick, [&](size_t i) { return static_cast<double>(fr[i].driverPower); }, 0);
    appendSeries(
        d, "dbrake", pick, [&](size_t i) { return -static_cast<double>(fr[i].driverBrake); }, 0);
}

/// For each slot, its spans [from s, to s, value].
using SlotSpans = std::array<std::vector<std::array<double, 3>>, kSlotCount>;

/// A panel slot's span runs while it holds one non-zero value. From the full frame list, so no
/// blink is lost to thinning.
SlotSpans lampSpans(const RunResult& run) {
    SlotSpans spans;
    std::array<int32_t, kSlotCount> panel{};
    std::array<double, kSlotCount> from{};
    size_t pc = 0;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        const double now = runSeconds(run, i);
        for (; pc < run.frames[i].panelChangesEnd; ++pc) {
            const SlotChange& c = run.panelChanges[pc];
            if (panel[c.slot] != 0)
                spans[c.slot].push_back({from[c.slot], now, static_cast<double>(panel[c.slot])});
            panel[c.slot] = c.value;
            from[c.slot] = now;
        }
    }
    const double end = runEnd(run);
    for (size_t k = 0; k < kSlotCount; ++k) {
        if (panel[k] != 0) spans[k].push_back({from[k], end, static_cast<double>(panel[k])});
    }
    return spans;
}

/// A sound slot's span runs while it holds 1 (started on every frame of it, value 1) or 0
/// (looping, value 0).
SlotSpans soundSpans(const RunResult& run) {
    SlotSpans spans;
    std::array<int32_t, kSlotCount> sound{};
    std::array<double, kSlotCount> from{};
    std::array<bool, kSlotCount> sounding{};  // the host's fresh array of 0s is no loop
    size_t sc = 0;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        const double now = runSeconds(run, i);
        for (; sc < run.frames[i].soundChangesEnd; ++sc) {
            const SlotChange& c = run.soundChanges[sc];
            if (sounding[c.slot])
                spans[c.slot].push_back({from[c.slot], now, static_cast<double>(sound[c.slot])});
            sound[c.slot] = c.value;
            sounding[c.slot] = c.value == SOUND_CMD_PLAY_ONCE || c.value == SOUND_CMD_CONTINUOUS;
            from[c.slot] = now;
        }
        if (i != 0) continue;
        // A loop written on the first frame leaves the fresh array's 0 unchanged.
        for (size_t k = 0; k < kSlotCount; ++k) {
            if (sound[k] == SOUND_CMD_CONTINUOUS && !sounding[k]) {
                sounding[k] = true;
                from[k] = now;
            }
        }
    }
    const double end = runEnd(run);
    for (size_t k = 0; k < kSlotCount; ++k) {
        if (sounding[k]) spans[k].push_back({from[k], end, static_cast<double>(sound[k])});
    }
    return spans;
}

/// "key":[{"name":..,"slot":..,"spans":[[from,to,value],...]},...] for every slot with a span.
void appendSpans(std::string& d, const char* key, const SlotSpans& all, std::string (*name)(int)) {
    d += "\"";
    d += key;
    d += "\":[";
    bool first = true;
    for (int s = 0; s < kSlotCount; ++s) {
        const auto& list = all[static_cast<size_t>(s)];
        if (list.empty()) continue;
        if (!first) d += ',';
        first = false;
        d += "{\"name\":" + jsonString(name(s)) + ",\"slot\":" + std::to_string(s) + ",\"spans\":[";
        for (size_t k = 0; k < list.size(); ++k) {
            if (k > 0) d += ',';
            d += "[" + fixed(list[k][0], 3) + "," + fixed(list[k][1], 3) + "," + fixed(list[k][2], 0) + "]";
        }
        d += "]}";
    }
    d += "],";
}

/// The doors as the host keeps them: the cab shows them in no slot of its own.
void appendDoors(std::string& d, const RunResult& run) {
    const size_t n = run.frames.size();
    d += "\"doors\":[";
    bool open = false, first = true;
    double from = 0.0;
    for (size_t i = 0; i <= n; ++i) {
        const bool now = i < n && run.frames[i].doorsOpen;
        const double t = i < n ? runSeconds(run, i) : runEnd(run);
        if (now && !open) from = t;
        if (!now && open) {
            d += (first ? "[" : ",[") + fixed(from, 3) + "," + fixed(t, 3) + ",1]";
            first = false;
        }
        open = now;
    }
    d += "],";
}

/// The run's data for the page's script, as one JSON object.
std::string runData(const Scenario& scenario, const RunResult& run, const Summary& summary) {
    std::string d;
    d.reserve(run.frames.size() * 80 + 4096);
    d += "{";
    appendCurves(d, run);
    appendDoors(d, run);
    appendSpans(d, "lamps", lampSpans(run), panelSlotName);
    appendSpans(d, "sounds", soundSpans(run), soundSlotName);
    d += "\"stops\":[";
    for (size_t i = 0; i < scenario.stops.size(); ++i) {
        d += (i > 0 ? "," : "") + std::string("{\"name\":") + jsonString(scenario.stops[i].name) +
             ",\"at\":" + fixed(scenario.stops[i].at, 2) + "}";
    }
    d += "],\"powerNotches\":" + std::to_string(scenario.train.spec.powerNotches) +
         ",\"emergencyNotch\":" + std::to_string(run.emergencyNotch) +
         ",\"runTime\":" + fixed(summary.runTime, 3) +
         ",\"curvesFollowed\":" + (run.shadowFollowed ? "true" : "false") + "}";
    return d;
}

/// The page's header: the title, the scenario's description, what ran, and the run's warnings.
void writeHeader(std::ostream& out, const std::string& title, const Scenario& scenario, const Summary& s) {
    out << "<header>\n<h1>" << htmlEscape(title) << "</h1>\n";
    if (!scenario.description.empty())
        out << "<p class=\"description\">" << htmlEscape(scenario.description) << "</p>\n";
    out << "<p class=\"meta\">scenario <code>" << htmlEscape(s.scenarioPath) << "</code> · plug-in <code>"
        << htmlEscape(s.pluginPath) << "</code> · frame " << s.frameMs << " ms · " << htmlEscape(s.endReason)
        << "</p>\n</header>\n";
    if (!reportHasCharts()) {
        out << "<p class=\"warning\">This railcab was built without its chart library "
               "(run <code>npm ci</code> in tools/report and rebuild); the charts are missing.</p>\n";
    }
    for (const std::string& w : s.warnings)
        out << "<p class=\"warning\">" << htmlEscape(w) << "</p>\n";
}

void writeSummaryTable(std::ostream& out, const Summary& s) {
    const auto spellText = [](const Spells& sp) { return std::to_string(sp.count); };
    table(
        out, "summary-table",
        {{"Run time", "run_time_s", fixed(s.runTime, 2), "s"},
         {"Distance", "distance_m", fixed(s.distance, 2), "m"},
         {"Top speed", "max_speed_kmh", fixed(s.maxSpeed, 2), "km/h"},
         {"Highest speed over the ATC display", "atc_speed_display.max_over_kmh",
          fixed(s.maxOverAtcDisplay, 2), "km/h"},
         {"Time above the ATC display", "atc_speed_display.time_over_s", fixed(s.timeOverAtcDisplay, 2), "s"},
         {"ATC brake interventions", "atc_brake.count", spellText(s.atcBrake), ""},
         {"ATC braking time", "atc_brake.duration_s", fixed(s.atcBrake.seconds, 2), "s"},
         {"TASC brake applications", "tasc_brake.count", spellText(s.tascBrake), ""},
         {"TASC braking time", "tasc_brake.duration_s", fixed(s.tascBrake.seconds, 2), "s"},
         {"Emergency brakes", "emergency_brake.count", spellText(s.emergencyBrake), ""},
         {"Emergency braking time", "emergency_brake.duration_s", fixed(s.emergencyBrake.seconds, 2), "s"},
         {"Vigilance alarms", "vigilance_alarm.count", spellText(s.vigilanceAlarm), ""},
         {"Vigilance alarm time", "vigilance_alarm.duration_s", fixed(s.vigilanceAlarm.seconds, 2), "s"},
         {"ATO starts completed", "ato_starts.completed", std::to_string(s.atoStartsCompleted), ""}});
    out << "<p class=\"note\">The ATC display is the speed the cab shows (the advance speed of the profile); "
           "the train may run over it while the braking curve, which ATC enforces, still allows more.</p>\n";
}

/// One row of the stops table; a cell that does not apply (no stand, no doors) shows a dash.
void writeStopRow(std::ostream& out, size_t index, const StopResult& st) {
    const std::string k = "stops." + std::to_string(index) + ".";
    const auto cell = [&](const std::string& key, const std::string& value, bool shown) {
        if (!shown) return std::string("<td>–</td>");
        return "<td data-key=\"" + k + key + "\">" + htmlEscape(value) + "</td>";
    };
    out << "<tr class=\"" << (st.served ? "ok" : "bad") << "\"><th>" << htmlEscape(st.stop.name) << "</th>"
        << cell("at_m", fixed(st.stop.at, 2), true) << cell("stop_error_m", fixed(st.error, 3), st.reached)
        << cell("tolerance_m", fixed(st.stop.tolerance, 2), true)
        << cell("served", st.served ? "opened" : "shut", true)
        << cell("arrival_s", fixed(st.arrival, 2), st.reached)
        << cell("doors_open_s", fixed(st.doorsOpen, 2), st.served)
        << cell("doors_close_s", fixed(st.doorsClose, 2), st.served && st.doorsClose > 0.0) << "</tr>\n";
}

void writeStopsTable(std::ostream& out, const Summary& s) {
    if (s.stops.empty()) {
        out << "<p>The route has no stopping point.</p>\n";
        return;
    }
    out << "<table class=\"grid\" id=\"stops-table\"><thead><tr><th>Stop</th><th>at (m)</th>"
           "<th>error (m)</th><th>tolerance (m)</th><th>doors</th><th>arrival (s)</th>"
           "<th>doors open (s)</th><th>doors close (s)</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < s.stops.size(); ++i)
        writeStopRow(out, i, s.stops[i]);
    out << "</tbody></table>\n<p class=\"note\">error: the train's front against the stopping point, "
           "+ past it, − short of it.</p>\n";
}

/// The chart boxes, which the page's script fills from the run's data.
void writeCharts(std::ostream& out) {
    const auto chart = [&](const char* id, const char* heading, const char* note) {
        out << "<section class=\"chart-box\"><h2>" << heading << "</h2><p class=\"note\">" << note
            << "</p><div class=\"chart\" id=\"" << id << "\"></div></section>\n";
    };
    chart("chart-speed-distance", "Speed against distance",
          "the train's speed, the ATC braking curve it is supervised against, the ATC speed display of the "
          "cab, "
          "and the TASC stopping pattern; dotted lines mark the stopping points");
    chart("chart-speed-time", "Speed against time", "the same against run time");
    chart("chart-notch-distance", "Notches against distance",
          "power notches up, brake notches down; solid: what the plug-in returned to the train, "
          "dashed: the driver's handles");
    chart("chart-notch-time", "Notches against time", "the same against run time");
    out << "<section class=\"chart-box\"><h2>Cab panel and sounds</h2><p class=\"note\">"
           "the doors as the host holds them, every panel slot that lit during the run "
           "(its value is written where it is not 1), then every sound: a tick for a start, a bar while it "
           "loops"
           "</p><div class=\"chart\" id=\"chart-lamps\"><canvas></canvas></div></section>\n";
}

/// Every host call besides the frames, in order, with the time and place it was made.
void writeHostCalls(std::ostream& out, const RunResult& run) {
    out << "<section><h2>Host calls</h2><p class=\"note\">every call the host made besides the frames, in "
           "order"
        << "</p><div class=\"events\"><table class=\"grid\" id=\"events-table\"><thead><tr><th>time (s)</th>"
           "<th>position (m)</th><th>call</th></tr></thead><tbody>\n";
    for (const HostEvent& e : run.events) {
        out << "<tr><td>" << fixed((e.time - run.startTime) / 1000.0, 2) << "</td><td>"
            << fixed(e.position, 1) << "</td><td>" << htmlEscape(e.text) << "</td></tr>\n";
    }
    out << "</tbody></table></div></section>\n";
}

}  // namespace

std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool reportHasCharts() { return !reportChartLibraryScript().empty(); }

void writeReport(const Scenario& scenario, const RunResult& run, const Summary& s, std::ostream& out) {
    const std::string title = s.title.empty() ? s.scenarioPath : s.title;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << htmlEscape(title) << " · railcab sim</title>\n<style>\n"
        << reportChartLibraryStyle() << "\n"
        << reportStyle() << "\n</style>\n</head>\n<body>\n";
    writeHeader(out, title, scenario, s);
    out << "<main>\n<section class=\"tables\">\n<div>\n<h2>Summary</h2>\n";
    writeSummaryTable(out, s);
    out << "</div>\n<div>\n<h2>Stops</h2>\n";
    writeStopsTable(out, s);
    out << "</div>\n</section>\n";
    writeCharts(out);
    writeHostCalls(out, run);
    out << "</main>\n";
    out << "<footer class=\"meta\">made by railcab <span id=\"railcab-version\">"
        << htmlEscape(s.railcabVersion) << "</span></footer>\n";
    out << "<script type=\"application/json\" id=\"run-data\">" << runData(scenario, run, s) << "</script>\n";
    out << "<script>\n" << reportChartLibraryScript() << "\n</script>\n";
    out << "<script>\n" << reportScript() << "\n</script>\n</body>\n</html>\n";
}

}  // namespace railcab::sim
