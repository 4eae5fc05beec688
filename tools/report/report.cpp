// report.html: one self-contained page per run: its tables, the boxes the page's script fills,
// the run's data for that script, the script and the chart library, so the page opens offline.
#include <ostream>

#include "output/files.h"
#include "report/report.h"
#include "report/report_assets.h"
#include "report/run_data.h"
#include "route_view/route_view.h"

namespace railcab::sim {

namespace {

// One line of a two-column table with a unit. The label, key and unit go into the page as they
// stand, so they must be fixed texts of this program; only the value is escaped and may hold
// anything.
struct Row {
    const char* label;
    std::string key;
    std::string value;
    const char* unit;
};

// Writes the rows in the order given. The key goes into the value cell's data-key attribute, so a
// figure can be found there whatever its label says.
void table(std::ostream& out, const char* id, const std::vector<Row>& rows) {
    out << "<table class=\"kv\" id=\"" << id << "\"><tbody>\n";
    for (const Row& r : rows) {
        out << "<tr><th>" << r.label << "</th><td data-key=\"" << r.key << "\">" << htmlEscape(r.value)
            << "</td><td class=\"unit\">" << r.unit << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}
/// The page's header: the title, the scenario's description, what ran, and the run's warnings.
void writeHeader(std::ostream& out, const std::string& title, const Scenario& scenario, const Summary& s,
                 const std::string& leftOut) {
    out << "<header>\n<h1>" << htmlEscape(title) << "</h1>\n";
    if (!scenario.description.empty())
        out << "<p class=\"description\">" << htmlEscape(scenario.description) << "</p>\n";
    // File names are the user's to choose: shown in the printable form the terminal shows them in.
    out << "<p class=\"meta\">scenario <code>" << htmlEscape(output::printable(s.scenarioPath))
        << "</code> · plug-in <code>" << htmlEscape(output::printable(s.pluginPath)) << "</code> · frame "
        << s.frameMs << " ms · " << htmlEscape(s.endReason) << "</p>\n</header>\n";
    // Only the charts depend on the library: the warning is put at the top and the tables and the
    // run's data are still written.
    if (!reportHasCharts()) {
        out << "<p class=\"warning\">This railcab was built without its chart library "
               "(run <code>npm ci</code> in tools/report and rebuild); the charts are missing.</p>\n";
    }
    if (!leftOut.empty()) out << "<p class=\"warning\" id=\"left-out\">" << htmlEscape(leftOut) << "</p>\n";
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
    // The failures are counted over all expectations, while the table below is cut at
    // kMaxShownItems, so the verdict can count a failure that has no row. With 3 of 12 unmet it
    // reads "Failed: 3 of 12 expectations not met".
    size_t failed = 0;
    for (const Expectation& e : s.expectations)
        failed += e.met ? 0 : 1;
    out << "<p class=\"verdict " << (failed == 0 ? "ok" : "bad") << "\" id=\"verdict\">"
        << (failed == 0 ? "Passed: every expectation met"
                        : "Failed: " + std::to_string(failed) + " of " +
                              std::to_string(s.expectations.size()) + " expectations not met")
        << "</p>\n<table class=\"grid\" id=\"expectations-table\"><thead><tr><th>expectation</th><th>met</th>"
           "<th>measured</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < shownOf(s.expectations.size(), kMaxShownItems); ++i) {
        const Expectation& e = s.expectations[i];
        out << "<tr class=\"" << (e.met ? "ok" : "bad") << "\"><th>" << htmlEscape(e.name) << "</th><td>"
            << (e.met ? "yes" : "NO") << "</td><td>" << htmlEscape(e.text) << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

/// The stands where no stop is, with what held the train.
void writeStands(std::ostream& out, const Summary& s) {
    // An empty list gets a sentence in place of a table with headings and no rows.
    if (s.unplannedStands.empty()) {
        out << "<p>The train stood nowhere but at its stops.</p>\n";
        return;
    }
    out << "<table class=\"grid\" id=\"stands-table\"><thead><tr><th>at (m)</th><th>from (s)</th>"
           "<th>for (s)</th><th>held by</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < s.unplannedStands.size(); ++i) {
        const Stand& st = s.unplannedStands[i];
        // The index counts from 0, so the position of the second stand has the key
        // unplanned_stands.stands.1.at_m.
        const std::string k = "unplanned_stands.stands." + std::to_string(i) + ".";
        out << "<tr class=\"bad\"><td data-key=\"" << k << "at_m\">" << fixed(st.position, 2)
            << "</td><td data-key=\"" << k << "from_s\">" << fixed(st.from, 2) << "</td><td data-key=\"" << k
            << "duration_s\">" << fixed(st.seconds, 2) << "</td><td>" << htmlEscape(holdWords(st.hold))
            << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

// Each kind of brake or alarm takes two rows, its number of spells and their seconds together. The
// order of the rows is the order on the page. A negative count of completed ATO starts means it
// could not be told and is shown as "not known", while 0 is shown as a real count.
void writeSummaryTable(std::ostream& out, const Summary& s) {
    // Gives the number of spells only; the seconds have a row of their own.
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
    // The 5 km/h is written out in this text and not taken from the ATC's logic, so a change of
    // that margin has to be made here too.
    out << "<p class=\"note\">The ATC braking curve is the speed the ATC supervises the train by; it brakes "
           "5 km/h over it. The cab's ATC display shows the advance speed of the profile instead, which the "
           "train may run over while the curve still allows more.</p>\n";
}

/// One row of the stops table; a cell that does not apply (no stand, no doors) shows a dash.
void writeStopRow(std::ostream& out, size_t index, const StopResult& st) {
    // The index counts from 0: the third stop's cells have keys such as stops.2.at_m.
    const std::string k = "stops." + std::to_string(index) + ".";
    // A cell that is not shown gets the dash and no data-key, so a lookup by key finds either a
    // real figure or nothing. The value is formatted before the call even when it is not shown, so
    // it must be something that can be formatted in every case.
    const auto cell = [&](const std::string& key, const std::string& value, bool shown) {
        if (!shown) return std::string("<td>–</td>");
        return "<td data-key=\"" + k + key + "\">" + htmlEscape(value) + "</td>";
    };
    // The row's colour follows the doors alone, not the verdict. The error and arrival need the
    // train to have reached the stop, the opening time needs the doors opened, and the closing
    // time also a value above 0. A stop reached but not served thus shows its error and arrival,
    // then two dashes. The tolerance goes through knownFixed because it is NaN for a stop taken
    // from a recorded session.
    out << "<tr class=\"" << (st.served ? "ok" : "bad") << "\"><th>" << htmlEscape(st.stop.name) << "</th>"
        << cell("verdict", verdictName(st.verdict), true) << cell("at_m", fixed(st.stop.at, 2), true)
        << cell("stop_error_m", knownFixed(st.error, 3), st.reached)
        << cell("tolerance_m", knownFixed(st.stop.tolerance, 2), true)
        << cell("served", st.served ? "opened" : "shut", true)
        << cell("arrival_s", fixed(st.arrival, 2), st.reached)
        << cell("doors_open_s", fixed(st.doorsOpen, 2), st.served)
        << cell("doors_close_s", fixed(st.doorsClose, 2), st.served && st.doorsClose > 0.0) << "</tr>\n";
}

// One row for each stop up to kMaxShownItems, in the order of the summary's list, with headings in
// the order in which writeStopRow writes its cells; a column added to one has to be added to the
// other.
void writeStopsTable(std::ostream& out, const Summary& s) {
    if (s.stops.empty()) {
        out << "<p>The route has no stopping point.</p>\n";
        return;
    }
    out << "<table class=\"grid\" id=\"stops-table\"><thead><tr><th>Stop</th><th>verdict</th><th>at (m)</th>"
           "<th>error (m)</th><th>tolerance (m)</th><th>doors</th><th>arrival (s)</th>"
           "<th>doors open (s)</th><th>doors close (s)</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < shownOf(s.stops.size(), kMaxShownItems); ++i)
        writeStopRow(out, i, s.stops[i]);
    out << "</tbody></table>\n<p class=\"note\">error: the train's front against the stopping point, "
           "+ past it, − short of it.</p>\n";
}

/// The chart boxes, which the page's script fills from the run's data; the route strip sits above
/// the speed against distance and shares its axis.
void writeCharts(std::ostream& out) {
    // Writes one empty box. The texts are not escaped and must be fixed ones. What is passed as
    // above lands between the note and the chart, and nothing is added there by default.
    const auto chart = [&](const char* id, const char* heading, const char* note, const char* above = "") {
        out << "<section class=\"chart-box\"><h2>" << heading << "</h2><p class=\"note\">" << note << "</p>"
            << above << "<div class=\"chart\" id=\"" << id << "\"></div></section>\n";
    };
    // The buttons carry only ids and do nothing until the script at the end of the page has run,
    // so an id changed here has to be changed there as well.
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
    // This box is written by hand because it differs from what the chart helper makes: its note
    // holds the two axis buttons, and its chart div already holds a canvas. The time button is
    // marked as on, so that is how the page starts.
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
    // The table body is left empty here. The events themselves reach the page only in the run's
    // data, so without scripting the panel shows its headings and no rows.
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
    // The section is opened before the test for an empty profile, so the early return has to close
    // it itself, as the normal end does.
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
    for (size_t i = 0; i < shownOf(route.profile.size(), kMaxShownItems); ++i) {
        const ProfileRow& r = route.profile[i];
        // The starting values stand for a row the train reached with no applied profile on record:
        // the class asked and a dash. A row applied just as asked keeps the class but gets its
        // speeds.
        std::string cls = "asked";
        std::string applied = "–";
        // Tested first, so a row the train never came to is marked unreached and keeps its dash
        // whatever else it holds.
        if (!r.reached) {
            cls = "unreached";
        } else if (r.applied) {
            const AtcProfileChange& a = *r.applied;
            // The applied speeds are put into the same type as the asked ones so that one function
            // formats both and their texts can be compared.
            const ProfileSpeeds p{a.start, a.end, a.advance};
            applied = profileSpeedsText(p);
            // Lowered means a start speed more than 0.05 km/h under the asked one, which keeps
            // float noise from colouring a row. With 90 asked, 70 applied is below 89.95 and
            // counts; 89.97 does not. A negative start is not compared as a speed and falls
            // through to the comparison of texts.
            if (a.start >= 0.0f && a.start < r.asked.start - 0.05f) {
                // Lowered is decided before capped, so a row whose start and end speeds both
                // differ has the first class only.
                cls = "lowered";
            } else if (applied != profileSpeedsText(r.asked)) {
                // Reached when the start was not lowered but the printed speeds differ, for
                // example 90 at the start as asked but 45 at the end where 60 was asked. Comparing
                // the texts leaves out differences too small to be seen in the table.
                cls = "capped";
            }
        }
        // The attribute holds the place to two decimals and the cell to one: a row at 500 m has
        // 500.00 in data-at and shows 500.0.
        out << "<tr class=\"" << cls << "\" data-at=\"" << fixed(r.at, 2) << "\"><td>" << fixed(r.at, 1)
            << "</td><td>" << fixed(r.to, 1) << "</td><td>" << htmlEscape(r.cause) << "</td><td>"
            << profileSpeedsText(r.route) << "</td><td>" << profileSpeedsText(r.signal) << "</td><td>"
            << profileSpeedsText(r.asked) << "</td><td class=\"applied\">" << applied << "</td><td>"
            << htmlEscape(r.why) << "</td></tr>\n";
    }
    out << "</tbody></table></section>\n";
}

}  // namespace

// Works byte by byte, which leaves UTF-8 whole: every byte of a multi-byte character is above the
// ASCII range and cannot match a case. The text must be escaped once only, since a second pass
// would escape the ampersands that the first one wrote.
std::string htmlEscape(const std::string& text) {
    std::string out;
    // The size of the input is the least the result can need. Each replacement makes it longer:
    // A&B grows from 3 bytes to 7, and the string then grows by itself.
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
            // Both kinds of quote are replaced as well, so the result can stand inside an
            // attribute value and not only between tags.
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

// An empty library script is the sign of a build without the chart library; there is no separate
// flag to keep in step with it.
bool reportHasCharts() { return !reportChartLibraryScript().empty(); }

// Writes the page from top to bottom in one pass. What the top needs from the whole run is
// therefore worked out first, and the state of the stream is left for the caller to test.
void writeReport(const Scenario& scenario, const RunResult& run, const ReportData& data, const Summary& s,
                 std::ostream& out) {
    // A run without a title is headed by its scenario's path. The text is still raw here and is
    // escaped at both places that print it.
    const std::string title = s.title.empty() ? s.scenarioPath : s.title;
    // Made once and used twice, for the run's data and for the profile table, so that the two show
    // the same route.
    const RouteView route = viewRoute(scenario, data.events, data.furthest);
    // The library's style comes before the page's own, so where two rules weigh the same the
    // page's wins.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << htmlEscape(title) << " · railcab sim</title>\n<style>\n"
        << reportChartLibraryStyle() << "\n"
        << reportStyle() << "\n</style>\n</head>\n<body>\n";
    // The data is written near the end of the page, but it has to be made before the header, which
    // tells the reader what was left out of it.
    const RunPage page = runPage(scenario, run, data, s, route);
    writeHeader(out, title, scenario, s, page.leftOut);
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
    // The type keeps the browser from running this as a script. The data is not passed through
    // htmlEscape, because entities are not decoded inside a script element and would spoil the
    // JSON; runPage has to deliver text that contains no closing script tag.
    out << "<script type=\"application/json\" id=\"run-data\">" << page.data << "</script>\n";
    // The library goes before the page's own script because inline scripts run in the order they
    // stand. Both come after the body's elements, so the boxes and tables already exist when the
    // page's script looks for them.
    out << "<script>\n" << reportChartLibraryScript() << "\n</script>\n";
    out << "<script>\n" << reportScript() << "\n</script>\n</body>\n</html>\n";
}

}  // namespace railcab::sim
