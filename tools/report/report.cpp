// report.html: one self-contained page per run: the tables written here, and for the page's script
// the run's data (the chart series, the route, the ATC profile, the event list), part of it
// gathered frame by frame as the run goes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "host/constants.h"
#include "report/report.h"
#include "report/report_assets.h"
#include "report/route.h"
#include "sim/stands.h"
#include "trackside/beacon.h"

namespace railcab::sim {

namespace {

void jsonNumber(std::string& out, double v, int decimals) {
    if (std::isnan(v) || std::isinf(v)) {
        out += "null";
        return;
    }
    appendFixed(out, v, decimals);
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

/// "name":[v,v,...], over the kept points.
template <typename Value>
void appendSeries(std::string& d, const char* name, const std::vector<ReportData::Point>& points, Value value,
                  int decimals) {
    d += "\"";
    d += name;
    d += "\":[";
    for (size_t k = 0; k < points.size(); ++k) {
        if (k > 0) d += ',';
        jsonNumber(d, value(points[k]), decimals);
    }
    d += "],";
}

void appendCurves(std::string& d, const ReportData& data) {
    using P = ReportData::Point;
    const auto& pts = data.points;
    const int32_t start = data.start.startTime;
    appendSeries(
        d, "t", pts, [&](const P& p) { return (p.time - start) / 1000.0; }, 3);
    appendSeries(
        d, "x", pts, [](const P& p) { return p.position; }, 2);
    appendSeries(
        d, "v", pts, [](const P& p) { return static_cast<double>(p.speed); }, 2);
    appendSeries(
        d, "atc", pts, [](const P& p) { return static_cast<double>(p.atcCurve); }, 2);
    appendSeries(
        d, "disp", pts, [](const P& p) { return p.display >= 0 ? p.display : std::nan(""); }, 0);
    appendSeries(
        d, "tasc", pts, [](const P& p) { return static_cast<double>(p.tascPattern); }, 2);
    appendSeries(
        d, "power", pts, [](const P& p) { return static_cast<double>(p.power); }, 0);
    appendSeries(
        d, "brake", pts, [](const P& p) { return -static_cast<double>(p.brake); }, 0);
    appendSeries(
        d, "dpower", pts, [](const P& p) { return static_cast<double>(p.driverPower); }, 0);
    appendSeries(
        d, "dbrake", pts, [](const P& p) { return -static_cast<double>(p.driverBrake); }, 0);
}

/// [[from s,to s,value,from m,to m],...]
void appendSpanList(std::string& d, const ReportData::Spans& list) {
    d += '[';
    for (size_t k = 0; k < list.size(); ++k) {
        if (k > 0) d += ',';
        d += '[';
        appendFixed(d, list[k][0], 3);
        d += ',';
        appendFixed(d, list[k][1], 3);
        d += ',';
        appendFixed(d, list[k][2], 0);
        d += ',';
        appendFixed(d, list[k][3], 2);
        d += ',';
        appendFixed(d, list[k][4], 2);
        d += ']';
    }
    d += ']';
}

/// "key":[{"name":..,"slot":..,"spans":[[from s,to s,value,from m,to m],...]},...] for every slot
/// with a span.
void appendSpans(std::string& d, const char* key, const std::array<ReportData::Spans, kSlotCount>& all,
                 std::string (*name)(int)) {
    d += "\"";
    d += key;
    d += "\":[";
    bool first = true;
    for (int s = 0; s < kSlotCount; ++s) {
        const auto& list = all[static_cast<size_t>(s)];
        if (list.empty()) continue;
        if (!first) d += ',';
        first = false;
        d += "{\"name\":" + jsonString(name(s)) + ",\"slot\":" + std::to_string(s) + ",\"spans\":";
        appendSpanList(d, list);
        d += "}";
    }
    d += "],";
}

/// A number, or null for a speed that is not given (below 0).
std::string speedJson(float v) {
    if (v < 0.0f || std::isnan(v)) return "null";
    return fixed(v, 2);
}

std::string speedsJson(float a, float b, float c) {
    return "[" + speedJson(a) + "," + speedJson(b) + "," + speedJson(c) + "]";
}

std::string speedsJson(const ProfileSpeeds& p) { return speedsJson(p.start, p.end, p.advance); }

/// The route strip's items.
void appendRoute(std::string& d, const RouteView& v, const Scenario& scenario, const ReportData& data) {
    d += "\"route\":{\"from\":" + fixed(v.from, 2) + ",\"to\":" + fixed(v.to, 2) +
         ",\"start\":" + fixed(scenario.run.startPosition, 2) + ",\"end\":" + fixed(data.endPosition, 2) +
         ",\"cars\":" + std::to_string(scenario.train.spec.cars) + ",\"beacons\":[";
    for (size_t i = 0; i < v.beacons.size(); ++i) {
        const BeaconMark& b = v.beacons[i];
        d += (i > 0 ? ",{" : "{");
        d += "\"at\":" + fixed(b.at, 2) + ",\"type\":" + std::to_string(b.type) +
             ",\"data\":" + std::to_string(b.data) + ",\"role\":" + jsonString(b.role) +
             ",\"summary\":" + jsonString(b.summary) + ",\"description\":" + jsonString(b.description) +
             ",\"passed\":" + (b.passed ? "true" : "false") + "}";
    }
    d += "],\"sections\":[";
    for (size_t i = 0; i < v.sections.size(); ++i) {
        const SignalStretch& s = v.sections[i];
        d += (i > 0 ? ",{" : "{");
        d += "\"from\":" + fixed(s.from, 2) + ",\"to\":" + fixed(s.to, 2) +
             ",\"aspect\":" + std::to_string(s.aspect) + ",\"speeds\":[" + speedJson(s.speeds.start) + "," +
             speedJson(s.speeds.end) + "," + speedJson(s.speeds.advance) + "," +
             speedJson(s.speeds.advanceTwo) + "],\"passed\":" + (s.passed ? "true" : "false") + "}";
    }
    d += "],\"gaps\":[";
    for (size_t i = 0; i < v.gaps.size(); ++i) {
        d += (i > 0 ? ",{" : "{");
        d += "\"from\":" + fixed(v.gaps[i].from, 2) + ",\"to\":" + fixed(v.gaps[i].to, 2) +
             ",\"open\":" + (v.gaps[i].open ? "true" : "false") + "}";
    }
    d += "],\"stops\":[";
    for (size_t i = 0; i < scenario.stops.size(); ++i) {
        const StopPoint& s = scenario.stops[i];
        d += (i > 0 ? ",{" : "{");
        d += "\"name\":" + jsonString(s.name) + ",\"at\":" + fixed(s.at, 2) +
             ",\"tolerance\":" + knownJson(s.tolerance, 2) + "}";
    }
    d += "],\"targets\":[";
    for (size_t i = 0; i < v.targets.size(); ++i) {
        const StoppingTarget& t = v.targets[i];
        d += (i > 0 ? ",{" : "{");
        d += "\"beacon\":" + std::to_string(t.beacon) + ",\"target\":" + fixed(t.target, 2) +
             ",\"applies\":" + (t.applies ? "true" : "false") + ",\"stop\":" + std::to_string(t.stop) +
             ",\"miss\":" + fixed(t.miss, 2) + ",\"missed\":" + (t.missed ? "true" : "false") + "}";
    }
    d += "]},";
}

/// Section by section: what the route and the signal ask for and what the run's ATC applied.
void appendProfile(std::string& d, const RouteView& v) {
    d += "\"profile\":[";
    for (size_t i = 0; i < v.profile.size(); ++i) {
        const ProfileRow& r = v.profile[i];
        d += (i > 0 ? ",{" : "{");
        d += "\"at\":" + fixed(r.at, 2) + ",\"to\":" + fixed(r.to, 2) +
             ",\"sectionEnd\":" + fixed(r.sectionEnd, 2) + ",\"beacon\":" + (r.beacon ? "true" : "false") +
             ",\"cause\":" + jsonString(r.cause) + ",\"route\":" + speedsJson(r.route) +
             ",\"signal\":" + speedsJson(r.signal) + ",\"asked\":" + speedsJson(r.asked) +
             ",\"reached\":" + (r.reached ? "true" : "false");
        if (r.applied) {
            const AtcProfileChange& a = *r.applied;
            d += ",\"applied\":" + speedsJson(a.start, a.end, a.advance) +
                 ",\"before\":" + fixed(a.curveBefore, 2);
        }
        d += ",\"why\":" + jsonString(r.why) + "}";
    }
    d += "],";
}

/// One entry of the event list.
struct ListedEvent {
    const char* kind;
    double time;  ///< s of run time
    double position;
    double until;  ///< s; NaN for a moment
    double untilPosition;
    std::string text;
};

const char* kindOf(CallSource source) {
    switch (source) {
        case CallSource::Driver:
            return "driver";
        case CallSource::Beacon:
            return "beacon";
        case CallSource::Signal:
            return "signal";
        case CallSource::Doors:
            return "doors";
        case CallSource::Ato:
            return "ato";
        case CallSource::Host:
            break;
    }
    return "host";
}

/// Where the train stood at a stop: for a recorded session's stop (its error not known), the stop
/// itself, which is where the doors opened.
double stoodAt(const StopResult& st) { return st.stop.at + (std::isnan(st.error) ? 0.0 : st.error); }

std::string stopText(const StopResult& st) {
    if (std::isnan(st.error)) {
        return st.stop.name + ": the doors opened (the stopping point and its tolerance are not known)";
    }
    std::string t = st.stop.name + ": stood " + fixed(std::fabs(st.error), 2) + " m " +
                    (st.error > 0.0 ? "past" : "short of") + " the stopping point, " +
                    (st.served ? "within" : "outside") + " its " + fixed(st.stop.tolerance, 2) +
                    " m tolerance; " + (st.served ? "the doors opened" : "the doors stayed shut");
    if (st.stands > 1) t += " (the last of " + std::to_string(st.stands) + " stands)";
    return t;
}

/// Every entry of the event list in the order of the run: the host's calls, the spells the frames
/// told, and the stops.
std::vector<ListedEvent> eventList(const RunResult& run, const ReportData& data, const RouteView& route,
                                   const Summary& summary) {
    const double nan = std::nan("");
    std::vector<ListedEvent> list;
    list.reserve(data.events.size() + data.spells.size() + run.stops.size());
    for (const HostEvent& e : data.events)
        list.push_back({kindOf(e.source), (e.time - run.startTime) / 1000.0, e.position, nan, nan, e.text});
    for (const ReportEvent& e : data.spells) {
        ListedEvent l{e.kind, e.time, e.position, e.until, e.untilPosition, e.text};
        if (std::string_view(e.kind) == "traction_cut") {
            for (const PowerGap& g : route.gaps) {
                if (e.position >= g.from && e.position <= g.to) {
                    l.text += ", in the power-rail gap from " + fixed(g.from, 1) + " m" +
                              (g.open ? " on" : " to " + fixed(g.to, 1) + " m");
                    break;
                }
            }
        }
        list.push_back(std::move(l));
    }
    for (const StopResult& st : run.stops) {
        if (st.reached) list.push_back({"stop", st.arrival, stoodAt(st), nan, nan, stopText(st)});
    }
    for (const Stand& st : summary.unplannedStands)
        list.push_back({"stand", st.from, st.position, st.from + st.seconds, st.position, standWords(st)});
    // A stop's verdict stands where the train stood at it; the others belong to the whole run and
    // stand at its end.
    for (const Expectation& e : summary.expectations) {
        ListedEvent l{
            "expectation",
            summary.runTime,
            data.endPosition,
            nan,
            nan,
            std::string(e.met ? "expectation met: " : "expectation failed: ") + e.name + ": " + e.text};
        for (const StopResult& st : run.stops) {
            if (st.reached && e.name == "stop " + st.stop.name) {
                l.time = st.arrival;
                l.position = stoodAt(st);
            }
        }
        list.push_back(std::move(l));
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const ListedEvent& a, const ListedEvent& b) { return a.time < b.time; });
    return list;
}

void appendEvents(std::string& d, const std::vector<ListedEvent>& list) {
    d += "\"eventKinds\":[";
    bool first = true;
    for (const EventKind& k : kEventKinds) {
        d += first ? "{" : ",{";
        first = false;
        d += "\"id\":" + jsonString(k.id) + ",\"label\":" + jsonString(k.label) +
             ",\"colour\":" + jsonString(k.colour) + "}";
    }
    d += "],\"events\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        const ListedEvent& e = list[i];
        d += i > 0 ? ",{\"k\":\"" : "{\"k\":\"";
        d += e.kind;
        d += "\",\"t\":";
        appendFixed(d, e.time, 3);
        d += ",\"x\":";
        appendFixed(d, e.position, 2);
        if (!std::isnan(e.until)) {
            d += ",\"u\":";
            appendFixed(d, e.until, 3);
            d += ",\"ux\":";
            appendFixed(d, e.untilPosition, 2);
        }
        d += ",\"s\":" + jsonString(e.text) + "}";
    }
    d += "],";
}

/// The run's data for the page's script, as one JSON object; it opens with the key that marks it
/// as a report of this format, which `railcab compare` looks for.
std::string runData(const Scenario& scenario, const RunResult& run, const ReportData& data,
                    const Summary& summary, const RouteView& route) {
    std::string d;
    d.reserve(data.points.size() * 80 + data.events.size() * 80 + 8192);
    d += "{\"railcab_report\":" + std::to_string(kReportFormat) + ",";
    appendCurves(d, data);
    d += "\"doors\":";
    appendSpanList(d, data.doors);
    d += ',';
    appendSpans(d, "lamps", data.lamps, panelSlotName);
    appendSpans(d, "sounds", data.sounds, soundSlotName);
    appendRoute(d, route, scenario, data);
    appendProfile(d, route);
    appendEvents(d, eventList(run, data, route, summary));
    std::ostringstream summaryJson;
    writeSummaryJson(summary, summaryJson);
    d += "\"summary\":" + summaryJson.str() +
         ",\"powerNotches\":" + std::to_string(scenario.train.spec.powerNotches) +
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

/// Every expectation of the run, met or not, the failed ones first to the eye by their colour.
void writeExpectations(std::ostream& out, const Summary& s) {
    if (s.expectations.empty()) {
        // Every scenario expects at least its emergency brakes: none checked is a recorded session.
        out << "<p class=\"verdict\" id=\"verdict\">None checked: what the run should have come to is a "
               "scenario's, and a recorded session has none</p>\n";
        return;
    }
    size_t failed = 0;
    for (const Expectation& e : s.expectations)
        failed += e.met ? 0 : 1;
    out << "<p class=\"verdict " << (failed == 0 ? "ok" : "bad") << "\" id=\"verdict\">"
        << (failed == 0 ? "Passed: every expectation met"
                        : "Failed: " + std::to_string(failed) + " of " +
                              std::to_string(s.expectations.size()) + " expectations not met")
        << "</p>\n<table class=\"grid\" id=\"expectations-table\"><thead><tr><th>expectation</th><th>met</th>"
           "<th>measured</th></tr></thead><tbody>\n";
    for (const Expectation& e : s.expectations) {
        out << "<tr class=\"" << (e.met ? "ok" : "bad") << "\"><th>" << htmlEscape(e.name) << "</th><td>"
            << (e.met ? "yes" : "NO") << "</td><td>" << htmlEscape(e.text) << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

/// The stands where no stop is, with what held the train.
void writeStands(std::ostream& out, const Summary& s) {
    if (s.unplannedStands.empty()) {
        out << "<p>The train stood nowhere but at its stops.</p>\n";
        return;
    }
    out << "<table class=\"grid\" id=\"stands-table\"><thead><tr><th>at (m)</th><th>from (s)</th>"
           "<th>for (s)</th><th>held by</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < s.unplannedStands.size(); ++i) {
        const Stand& st = s.unplannedStands[i];
        const std::string k = "unplanned_stands.stands." + std::to_string(i) + ".";
        out << "<tr class=\"bad\"><td data-key=\"" << k << "at_m\">" << fixed(st.position, 2)
            << "</td><td data-key=\"" << k << "from_s\">" << fixed(st.from, 2) << "</td><td data-key=\"" << k
            << "duration_s\">" << fixed(st.seconds, 2) << "</td><td>" << htmlEscape(holdWords(st.hold))
            << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

void writeSummaryTable(std::ostream& out, const Summary& s) {
    const auto spellText = [](const Spells& sp) { return std::to_string(sp.count); };
    table(
        out, "summary-table",
        {{"Run time", "run_time_s", fixed(s.runTime, 2), "s"},
         {"Distance", "distance_m", fixed(s.distance, 2), "m"},
         {"Top speed", "max_speed_kmh", fixed(s.maxSpeed, 2), "km/h"},
         {"Highest speed over the ATC braking curve", "atc_braking_curve.max_over_kmh",
          fixed(s.maxOverCurve, 2), "km/h"},
         {"Time over the ATC braking curve", "atc_braking_curve.time_over_s", fixed(s.timeOverCurve, 2), "s"},
         {"ATC brake interventions", "atc_brake.count", spellText(s.atcBrake), ""},
         {"ATC braking time", "atc_brake.duration_s", fixed(s.atcBrake.seconds, 2), "s"},
         {"TASC brake applications", "tasc_brake.count", spellText(s.tascBrake), ""},
         {"TASC braking time", "tasc_brake.duration_s", fixed(s.tascBrake.seconds, 2), "s"},
         {"Emergency brakes", "emergency_brake.count", spellText(s.emergencyBrake), ""},
         {"Emergency braking time", "emergency_brake.duration_s", fixed(s.emergencyBrake.seconds, 2), "s"},
         {"Vigilance alarms", "vigilance_alarm.count", spellText(s.vigilanceAlarm), ""},
         {"Vigilance alarm time", "vigilance_alarm.duration_s", fixed(s.vigilanceAlarm.seconds, 2), "s"},
         {"ATO starts completed", "ato_starts.completed",
          s.atoStartsCompleted < 0 ? "not known" : std::to_string(s.atoStartsCompleted), ""},
         {"Stands where no stop is", "unplanned_stands.count", std::to_string(s.unplannedStandCount), ""}});
    out << "<p class=\"note\">The ATC braking curve is the speed the ATC supervises the train by; it brakes "
           "5 km/h over it. The cab's ATC display shows the advance speed of the profile instead, which the "
           "train may run over while the curve still allows more.</p>\n";
}

/// One row of the stops table; a cell that does not apply (no stand, no doors) shows a dash.
void writeStopRow(std::ostream& out, size_t index, const StopResult& st) {
    const std::string k = "stops." + std::to_string(index) + ".";
    const auto cell = [&](const std::string& key, const std::string& value, bool shown) {
        if (!shown) return std::string("<td>–</td>");
        return "<td data-key=\"" + k + key + "\">" + htmlEscape(value) + "</td>";
    };
    static constexpr const char* kVerdicts[] = {"served", "stood_outside", "ran_through", "not_reached"};
    out << "<tr class=\"" << (st.served ? "ok" : "bad") << "\"><th>" << htmlEscape(st.stop.name) << "</th>"
        << cell("verdict", kVerdicts[static_cast<int>(st.verdict)], true)
        << cell("at_m", fixed(st.stop.at, 2), true)
        << cell("stop_error_m", knownFixed(st.error, 3), st.reached)
        << cell("tolerance_m", knownFixed(st.stop.tolerance, 2), true)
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
    out << "<table class=\"grid\" id=\"stops-table\"><thead><tr><th>Stop</th><th>verdict</th><th>at (m)</th>"
           "<th>error (m)</th><th>tolerance (m)</th><th>doors</th><th>arrival (s)</th>"
           "<th>doors open (s)</th><th>doors close (s)</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < s.stops.size(); ++i)
        writeStopRow(out, i, s.stops[i]);
    out << "</tbody></table>\n<p class=\"note\">error: the train's front against the stopping point, "
           "+ past it, − short of it.</p>\n";
}

/// The chart boxes, which the page's script fills from the run's data; the route strip sits above
/// the speed against distance and shares its axis.
void writeCharts(std::ostream& out) {
    const auto chart = [&](const char* id, const char* heading, const char* note, const char* above = "") {
        out << "<section class=\"chart-box\"><h2>" << heading << "</h2><p class=\"note\">" << note << "</p>"
            << above << "<div class=\"chart\" id=\"" << id << "\"></div></section>\n";
    };
    out << "<div class=\"toolbar\"><button type=\"button\" id=\"zoom-reset\">whole run</button>"
           "<span class=\"note\">drag across a chart to zoom in, double-click to zoom out; save the main "
           "charts as</span><button type=\"button\" id=\"save-png\">PNG</button>"
           "<button type=\"button\" id=\"save-svg\">SVG</button></div>\n";
    chart("chart-speed-distance", "Route and speed against distance",
          "the route strip: signal sections by aspect, ATC sections with the speeds their beacons give, gaps "
          "in the power rail, every beacon (hover for what the train makes of it), the stops with their "
          "tolerance and where each stopping-point beacon sends TASC (red: it misses its stop). The chart: "
          "the train's speed, the speed the route and the signal ask for, the ATC profile applied (hatched "
          "where it is lower than asked), the ATC braking curve it supervises, the cab's ATC speed display "
          "and the TASC stopping pattern",
          "<div class=\"route-strip\" id=\"route-strip\"></div>");
    chart("chart-speed-time", "Speed against time", "the same against run time");
    chart("chart-notch-distance", "Notches against distance",
          "power notches up, brake notches down; solid: what the plug-in returned to the train, "
          "dashed: the driver's handles");
    chart("chart-notch-time", "Notches against time", "the same against run time");
    out << "<section class=\"chart-box\"><h2>Cab panel and sounds</h2><p class=\"note\">"
           "the doors as the host holds them, every panel slot that lit during the run "
           "(its value is written where it is not 1), then every sound: a tick for a start, a bar while it "
           "loops; against <span class=\"axis-toggle\" id=\"lamp-axis\"><button type=\"button\" "
           "data-axis=\"time\" class=\"on\">time</button><button type=\"button\" "
           "data-axis=\"distance\">distance</button></span>"
           "</p><div class=\"chart\" id=\"chart-lamps\"><canvas></canvas></div></section>\n";
}

/// The event list, which the page's script fills, sorts and filters.
void writeEventPanel(std::ostream& out) {
    out << "<aside class=\"events-panel\" id=\"events-box\"><h2>Events</h2><p class=\"note\">every "
           "intervention, stop, announcement, door event, ATO start and host call, with the time and the "
           "place; click one to move the charts to it, click a heading to sort</p>"
           "<div class=\"event-tools\"><input type=\"search\" id=\"event-search\" placeholder=\"filter: "
           "words or kinds\" aria-label=\"filter the events\"></div>"
           "<div class=\"event-kinds\" id=\"event-kinds\"></div>"
           "<div class=\"events\"><table class=\"grid\" id=\"events-table\"><thead><tr>"
           "<th data-sort=\"t\">time (s)</th><th data-sort=\"x\">position (m)</th><th data-sort=\"k\">event "
           "(by kind)</th></tr></thead><tbody></tbody></table></div>"
           "<p class=\"note\" id=\"event-count\"></p></aside>\n";
}

/// Row by row, the profile the route and the signal ask for against what the run's ATC applied.
void writeProfileTable(std::ostream& out, const RouteView& route) {
    out << "<section id=\"profile-box\"><h2>ATC speed profile: asked and applied</h2><p class=\"note\">"
           "each route beacon and signal section in the order the train meets them; speeds in km/h as "
           "start/end/advance (the end speed from the section's end on, the advance speed from the end of "
           "the section after it); asked: the lower of route and signal in each place</p>\n";
    if (route.profile.empty()) {
        out << "<p>The route has no ATC section beacon and no signal section.</p></section>\n";
        return;
    }
    out << "<table class=\"grid\" id=\"profile-table\"><thead><tr><th>from (m)</th><th>to (m)</th>"
           "<th>what</th><th>route</th><th>signal</th><th>asked</th><th>ATC applied</th><th>why</th>"
           "</tr></thead><tbody>\n";
    for (const ProfileRow& r : route.profile) {
        std::string cls = "asked";
        std::string applied = "–";
        if (!r.reached) {
            cls = "unreached";
        } else if (r.applied) {
            const AtcProfileChange& a = *r.applied;
            const ProfileSpeeds p{a.start, a.end, a.advance};
            applied = profileSpeedsText(p);
            if (a.start >= 0.0f && a.start < r.asked.start - 0.05f) {
                cls = "lowered";
            } else if (applied != profileSpeedsText(r.asked)) {
                cls = "capped";
            }
        }
        out << "<tr class=\"" << cls << "\" data-at=\"" << fixed(r.at, 2) << "\"><td>" << fixed(r.at, 1)
            << "</td><td>" << fixed(r.to, 1) << "</td><td>" << htmlEscape(r.cause) << "</td><td>"
            << profileSpeedsText(r.route) << "</td><td>" << profileSpeedsText(r.signal) << "</td><td>"
            << profileSpeedsText(r.asked) << "</td><td class=\"applied\">" << applied << "</td><td>"
            << htmlEscape(r.why) << "</td></tr>\n";
    }
    out << "</tbody></table></section>\n";
}

}  // namespace

void ReportData::begin(const RunStart& s) { start = s; }

/// The announcement beacons say what the next announcement on the PA is; every call goes to the
/// event list.
void ReportData::event(const HostEvent& e) {
    if (e.source == CallSource::Beacon && e.type == BEACON_ANNOUNCEMENT) {
        const Announcement a = decodeAnnouncement(e.data);
        if (a.kind == ANNOUNCE_AUTOMATIC || a.kind == ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS)
            automaticAnnouncementAt_ = seconds(e.time);
        if (a.kind == ANNOUNCE_STATION) stationAnnouncementArmed_ = true;
    }
    events.push_back(e);
}

/// The frame's point for the charts, and the spans of the doors, the lamps and the sounds, which
/// keep every change (they are few beside the frames).
void ReportData::frame(const FrameView& f) {
    const FrameRecord& r = f.record;
    const double now = seconds(r.time);
    const double x = r.position;
    for (const SlotChange& c : f.panelChanges) {
        if (panel_[c.slot] != 0)
            lamps[c.slot].push_back(
                {lampFrom_[c.slot], now, static_cast<double>(panel_[c.slot]), lampFromPosition_[c.slot], x});
        panel_[c.slot] = c.value;
        lampFrom_[c.slot] = now;
        lampFromPosition_[c.slot] = x;
    }
    for (const SlotChange& c : f.soundChanges) {
        if (sounding_[c.slot])
            sounds[c.slot].push_back({soundFrom_[c.slot], now, static_cast<double>(sound_[c.slot]),
                                      soundFromPosition_[c.slot], x});
        sound_[c.slot] = c.value;
        sounding_[c.slot] = c.value == SOUND_CMD_PLAY_ONCE || c.value == SOUND_CMD_CONTINUOUS;
        soundFrom_[c.slot] = now;
        soundFromPosition_[c.slot] = x;
    }
    if (frames_ == 0) {
        // A loop written on the first frame leaves the fresh array's 0 unchanged.
        for (size_t k = 0; k < kSlotCount; ++k) {
            if (sound_[k] == SOUND_CMD_CONTINUOUS && !sounding_[k]) {
                sounding_[k] = true;
                soundFrom_[k] = now;
                soundFromPosition_[k] = x;
            }
        }
        furthest = x;
    }
    if (r.doorsOpen && !doorsOpen_) {
        doorsFrom_ = now;
        doorsFromPosition_ = x;
    }
    if (!r.doorsOpen && doorsOpen_) doors.push_back({doorsFrom_, now, 1.0, doorsFromPosition_, x});
    doorsOpen_ = r.doorsOpen;
    followSpells(f, now);
    furthest = std::max(furthest, x);
    lastPosition_ = x;

    // The ATC speed display as the cab shows it; dark without the ATC lamp.
    const SlotArray& panel = f.panel;
    const int32_t display =
        panel[PANEL_LAMP_ATC] != 0 && panel[PANEL_LAMP_ATC_SPEED] >= 0 ? panel[PANEL_LAMP_ATC_SPEED] : -1;
    const Point p{frames_, r.time,          r.position,      r.speed,       r.atcCurve,    r.tascPattern,
                  display, r.handles.power, r.handles.brake, r.driverPower, r.driverBrake, false};
    keep(p);
    ++frames_;
}

namespace {

/// A lamp that blinks (the PA and radio lamps, 600 ms on and 600 ms off) is one spell while its
/// dark phases are shorter than this.
constexpr double kBlinkGap = 1.0;

std::string notchRange(const char* prefix, int32_t low, int32_t high) {
    const std::string a = prefix + std::to_string(low);
    return low == high ? a : a + " to " + prefix + std::to_string(high);
}

std::string lasting(double s) { return fixed(s, 1) + " s"; }

}  // namespace

void ReportData::openSpell(Spell& sp, const char* kind, const FrameRecord& r, double now, std::string text) {
    const double nan = std::nan("");
    sp.on = true;
    sp.entry = spells.size();
    sp.offSince = -1.0;
    spells.push_back({kind, now, r.position, nan, nan, std::move(text)});
}

void ReportData::closeSpell(Spell& sp, double until, double untilPosition) {
    sp.on = false;
    ReportEvent& e = spells[sp.entry];
    e.until = until;
    e.untilPosition = untilPosition;
    // A hold is told by the notches it held, which are known once it is over.
    if (&sp == &hold_) e.text = "brake held at " + notchRange("B", sp.lowNotch, sp.highNotch) + e.text;
}

/// The spells of the event list: the brake interventions and holds as the returned handles and
/// the brake lamps show them, the vigilance alarm, and the announcements on the PA and radio lamps.
void ReportData::followSpells(const FrameView& f, double now) {
    const FrameRecord& r = f.record;
    const SlotArray& panel = f.panel;
    const Handles& h = r.handles;
    const double x = r.position;
    const bool atcSrv = panel[PANEL_LAMP_ATC_SRV] != 0;
    const bool tascSrv = panel[PANEL_LAMP_TASC_SRV] != 0;
    const bool emergency = h.brake >= start.emergencyNotch;
    const auto notches = [&](Spell& sp, bool opened) {
        if (opened) sp.lowNotch = sp.highNotch = h.brake;
        sp.lowNotch = std::min(sp.lowNotch, h.brake);
        sp.highNotch = std::max(sp.highNotch, h.brake);
    };
    // Closed spells get their words once their length is known.
    const auto close = [&](Spell& sp, const std::string& tail) {
        closeSpell(sp, now, x);
        ReportEvent& e = spells[sp.entry];
        e.text += tail + ", " + lasting(now - e.time);
    };

    const double over = static_cast<double>(r.speed) - static_cast<double>(r.atcCurve);  // NaN: no curve
    if (atcSrv && !atcBrake_.on) {
        std::string text = "ATC brake";
        if (!std::isnan(over)) {
            text += " at " + fixed(r.speed, 1) + " km/h against the braking curve's " + fixed(r.atcCurve, 1) +
                    ": " + fixed(over, 1) + " km/h over";
        }
        openSpell(atcBrake_, "atc_brake", r, now, text);
        atcBrake_.maxOver = std::isnan(over) ? -1e9 : over;
        notches(atcBrake_, true);
    } else if (atcSrv) {
        if (!std::isnan(over)) atcBrake_.maxOver = std::max(atcBrake_.maxOver, over);
        notches(atcBrake_, false);
    } else if (atcBrake_.on) {
        close(atcBrake_,
              (atcBrake_.maxOver > -1e8 ? ", at most " + fixed(atcBrake_.maxOver, 1) + " over" : "") + ", " +
                  notchRange("B", atcBrake_.lowNotch, atcBrake_.highNotch));
    }

    if (tascSrv && !tascBrake_.on) {
        openSpell(tascBrake_, "tasc_brake", r, now, "TASC brake from " + fixed(r.speed, 1) + " km/h");
        notches(tascBrake_, true);
    } else if (tascSrv) {
        notches(tascBrake_, false);
    } else if (tascBrake_.on) {
        close(tascBrake_, ", " + notchRange("B", tascBrake_.lowNotch, tascBrake_.highNotch));
    }

    if (emergency && !emergency_.on) {
        const char* why = panel[PANEL_LAMP_ATC_EMG] != 0 ? "the ATC has no start speed (ATC emergency lamp)"
                          : r.driverBrake >= start.emergencyNotch ? "the driver's emergency brake"
                          : panel[PANEL_LAMP_EB] != 0             ? "with the vigilance alarm"
                                                                  : "by the plug-in";
        openSpell(emergency_, "emergency", r, now,
                  std::string("emergency brake at ") + fixed(r.speed, 1) + " km/h: " + why);
    } else if (!emergency && emergency_.on) {
        close(emergency_, "");
    }

    // A hold: the plug-in's brake above the driver's that is neither ATC's nor TASC's.
    const bool holding = h.brake > r.driverBrake && !atcSrv && !tascSrv && !emergency;
    if (holding && !hold_.on) {
        // What holds it, as a stand names it.
        const Hold why = whatHolds(
            {h, r.driverPower, r.driverBrake, r.doorsOpen, panel, f.internal, start.emergencyNotch});
        openSpell(hold_, "hold", r, now,
                  " above the driver's B" + std::to_string(r.driverBrake) + ": " + holdWords(why));
        notches(hold_, true);
    } else if (holding) {
        notches(hold_, false);
    } else if (hold_.on) {
        close(hold_, "");
    }

    const bool cut = h.power < r.driverPower && h.brake <= r.driverBrake;
    if (cut && !tractionCut_.on) {
        openSpell(tractionCut_, "traction_cut", r, now,
                  "traction cut at " + fixed(r.speed, 1) + " km/h: the driver's P" +
                      std::to_string(r.driverPower) + ", the train got P" + std::to_string(h.power));
    } else if (!cut && tractionCut_.on) {
        close(tractionCut_, "");
    }

    const bool alarm = panel[PANEL_LAMP_EB] != 0;
    if (alarm && !vigilance_.on) {
        openSpell(vigilance_, "vigilance", r, now, "vigilance alarm");
    } else if (!alarm && vigilance_.on) {
        close(vigilance_, "");
    }

    // The announcement sounds name the announcement the PA lamp shows; the lamp may light a frame
    // or a dark blink phase after the sound starts.
    for (const SlotChange& c : f.soundChanges) {
        if (c.value != SOUND_CMD_PLAY_ONCE) continue;
        if (c.slot == SOUND_ORIGIN1) announcementSound_ = "origin announcement";
        if (c.slot == SOUND_DEST1 || c.slot == SOUND_DEST1_2 || c.slot == SOUND_DEST2)
            announcementSound_ = "destination announcement";
        if (c.slot == SOUND_ORIGIN1 || c.slot == SOUND_DEST1 || c.slot == SOUND_DEST1_2 ||
            c.slot == SOUND_DEST2)
            announcementSoundAt_ = now;
    }
    const char* sound = now - announcementSoundAt_ <= kBlinkGap ? announcementSound_ : nullptr;
    const auto blinking = [&](Spell& sp, bool lit, const char* kind, const char* what) {
        if (lit && !sp.on) {
            openSpell(sp, kind, r, now, what);
        } else if (lit) {
            sp.offSince = -1.0;
        } else if (sp.on && sp.offSince < 0.0) {
            sp.offSince = now;
            sp.offPosition = x;
        } else if (sp.on && now - sp.offSince > kBlinkGap) {
            closeSpell(sp, sp.offSince, sp.offPosition);
            ReportEvent& e = spells[sp.entry];
            e.text += ", " + lasting(e.until - e.time);
        }
    };
    const bool pa = panel[PANEL_LAMP_PA] != 0;
    if (pa && !announcement_.on) {
        const char* what = sound                                      ? sound
                           : now - automaticAnnouncementAt_ < 1.0     ? "automatic announcement"
                           : stationAnnouncementArmed_ && r.doorsOpen ? "station announcement"
                                                                      : "announcement";
        if (!sound && stationAnnouncementArmed_ && r.doorsOpen) stationAnnouncementArmed_ = false;
        blinking(announcement_, true, "announcement", what);
    } else {
        if (sound && announcement_.on && now - spells[announcement_.entry].time < 1.0)
            spells[announcement_.entry].text = sound;
        blinking(announcement_, pa, "announcement", "announcement");
    }
    blinking(radio_, panel[PANEL_LAMP_RADIO] != 0, "radio", "radio message");
}

/// Every point while the charts have room; then the points on the stride, and around every step
/// of a notch or the display and every end of a curve, so a step stays upright however thin the
/// smooth curves between.
void ReportData::keep(const Point& p) {
    const bool step =
        frames_ > 0 && (p.power != last_.power || p.brake != last_.brake ||
                        p.driverPower != last_.driverPower || p.driverBrake != last_.driverBrake ||
                        p.display != last_.display || std::isnan(p.atcCurve) != std::isnan(last_.atcCurve) ||
                        std::isnan(p.tascPattern) != std::isnan(last_.tascPattern));
    if (step) {
        if (lastKept_) {
            points.back().step = true;
        } else {
            points.push_back(last_);
            points.back().step = true;
        }
    }
    last_ = p;
    lastKept_ = step || p.frame % stride_ == 0;
    if (lastKept_) {
        points.push_back(p);
        points.back().step = step;
    }
    if (points.size() > kMaxChartPoints) {
        thin(false);
        lastKept_ = !points.empty() && points.back().frame == p.frame;
    }
}

/// Doubles the stride until the points fit: smooth points off it go first; when the steps alone
/// would crowd the charts, every point off it goes.
void ReportData::thin(bool keepLast) {
    while (points.size() > kMaxChartPoints) {
        stride_ *= 2;
        const long kept = keepLast ? points.back().frame : -1;
        const auto drop = [&](bool steps) {
            std::erase_if(points, [&](const Point& q) {
                return q.frame != kept && q.frame % stride_ != 0 && (steps || !q.step);
            });
        };
        drop(false);
        if (points.size() > kMaxChartPoints * 3 / 4) drop(true);
    }
}

void ReportData::end(const RunResult&) {
    if (frames_ == 0) return;
    runEnd = seconds(last_.time) + start.frameMs / 1000.0;
    endPosition = lastPosition_;
    if (!lastKept_) {
        points.push_back(last_);
        thin(true);
    }
    if (doorsOpen_) doors.push_back({doorsFrom_, runEnd, 1.0, doorsFromPosition_, lastPosition_});
    for (size_t k = 0; k < kSlotCount; ++k) {
        if (panel_[k] != 0)
            lamps[k].push_back(
                {lampFrom_[k], runEnd, static_cast<double>(panel_[k]), lampFromPosition_[k], lastPosition_});
        if (sounding_[k])
            sounds[k].push_back({soundFrom_[k], runEnd, static_cast<double>(sound_[k]), soundFromPosition_[k],
                                 lastPosition_});
    }
    // Spells still on when the run ended.
    for (Spell* sp : {&atcBrake_, &tascBrake_, &emergency_, &hold_, &tractionCut_, &vigilance_}) {
        if (!sp->on) continue;
        closeSpell(*sp, runEnd, lastPosition_);
        ReportEvent& e = spells[sp->entry];
        e.text += ", " + fixed(runEnd - e.time, 1) + " s, still on at the end of the run";
    }
    for (Spell* sp : {&announcement_, &radio_}) {
        if (!sp->on) continue;
        const bool dark = sp->offSince >= 0.0;
        closeSpell(*sp, dark ? sp->offSince : runEnd, dark ? sp->offPosition : lastPosition_);
        ReportEvent& e = spells[sp->entry];
        e.text += ", " + fixed(e.until - e.time, 1) + " s";
    }
}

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

void writeReport(const Scenario& scenario, const RunResult& run, const ReportData& data, const Summary& s,
                 std::ostream& out) {
    const std::string title = s.title.empty() ? s.scenarioPath : s.title;
    const RouteView route = viewRoute(scenario, data.events, data.furthest);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << htmlEscape(title) << " · railcab sim</title>\n<style>\n"
        << reportChartLibraryStyle() << "\n"
        << reportStyle() << "\n</style>\n</head>\n<body>\n";
    writeHeader(out, title, scenario, s);
    out << "<main>\n<section class=\"tables\">\n<div>\n<h2>Summary</h2>\n";
    writeSummaryTable(out, s);
    out << "</div>\n<div>\n<h2>Expectations</h2>\n";
    writeExpectations(out, s);
    out << "<h2>Stops</h2>\n";
    writeStopsTable(out, s);
    out << "<h2>Stands where no stop is</h2>\n";
    writeStands(out, s);
    out << "</div>\n</section>\n<div class=\"workspace\">\n<div class=\"charts\">\n";
    writeCharts(out);
    out << "</div>\n";
    writeEventPanel(out);
    out << "</div>\n";
    writeProfileTable(out, route);
    out << "</main>\n";
    out << "<footer class=\"meta\">made by railcab <span id=\"railcab-version\">"
        << htmlEscape(s.railcabVersion) << "</span></footer>\n";
    out << "<script type=\"application/json\" id=\"run-data\">" << runData(scenario, run, data, s, route)
        << "</script>\n";
    out << "<script>\n" << reportChartLibraryScript() << "\n</script>\n";
    out << "<script>\n" << reportScript() << "\n</script>\n</body>\n</html>\n";
}

}  // namespace railcab::sim
