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

// Appends one value of a chart series. JSON has no token for NaN or infinity, so both become null.
// This is how a frame without an ATC curve, a TASC pattern or a lit display still takes up its
// place in the array.
void jsonNumber(std::string& out, double v, int decimals) {
    if (std::isnan(v) || std::isinf(v)) {
        out += "null";
        return;
    }
    appendFixed(out, v, decimals);
}

// One line of a two-column table with a unit. Only the value is escaped when written; label, key
// and unit go into the page as they are, so they must already be valid HTML.
struct Row {
    const char* label;
    std::string key;
    std::string value;
    const char* unit;
};

// Writes the rows in the order given. The key goes into a data-key attribute beside the formatted
// value, so a figure can be found by its key rather than by its label or its place in the table.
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
    // Appends one entry per point with no gaps, so index k means the same frame in every series
    // built from the same points. Without points the array is still written, empty.
    for (size_t k = 0; k < points.size(); ++k) {
        if (k > 0) d += ',';
        jsonNumber(d, value(points[k]), decimals);
    }
    // The comma after the array is unconditional, so the caller must append another member before
    // closing the object. runData does so with its stops and its closing fields.
    d += "],";
}

// Writes the ten chart series from the same list of points. They share their indexes, so a point
// left out of one series would shift that series against time and distance.
void appendCurves(std::string& d, const ReportData& data) {
    using P = ReportData::Point;
    const auto& pts = data.points;
    const int32_t start = data.start.startTime;
    // Run time in seconds, counted from the host clock of the first frame: with a start of
    // 36000000 ms, a point at 36012500 ms becomes 12.5.
    appendSeries(
        d, "t", pts, [&](const P& p) { return (p.time - start) / 1000.0; }, 3);
    appendSeries(
        d, "x", pts, [](const P& p) { return p.position; }, 2);
    appendSeries(
        d, "v", pts, [](const P& p) { return static_cast<double>(p.speed); }, 2);
    appendSeries(
        d, "atc", pts, [](const P& p) { return static_cast<double>(p.atcCurve); }, 2);
    // A dark display is stored as -1, which would draw as a speed below zero. Turned into NaN it
    // reaches jsonNumber as null, while a displayed 0 stays 0.
    appendSeries(
        d, "disp", pts, [](const P& p) { return p.display >= 0 ? p.display : std::nan(""); }, 0);
    appendSeries(
        d, "tasc", pts, [](const P& p) { return static_cast<double>(p.tascPattern); }, 2);
    appendSeries(
        d, "power", pts, [](const P& p) { return static_cast<double>(p.power); }, 0);
    // Brake notches are negated so they lie below the zero line and power above it: brake notch 3
    // is written as -3. The driver's brake further down must keep the same sign to be comparable.
    appendSeries(
        d, "brake", pts, [](const P& p) { return -static_cast<double>(p.brake); }, 0);
    appendSeries(
        d, "dpower", pts, [](const P& p) { return static_cast<double>(p.driverPower); }, 0);
    appendSeries(
        d, "dbrake", pts, [](const P& p) { return -static_cast<double>(p.driverBrake); }, 0);
}

/// "key":[{"name":..,"slot":..,"spans":[[from,to,value],...]},...] for every slot with a span.
void appendSpans(std::string& d, const char* key, const std::array<ReportData::Spans, kSlotCount>& all,
                 std::string (*name)(int)) {
    d += "\"";
    d += key;
    d += "\":[";
    bool first = true;
    // Goes through the slots in ascending order and leaves out those without a span. The position
    // in the list therefore says nothing about the slot, and its number is written with each
    // entry.
    for (int s = 0; s < kSlotCount; ++s) {
        const auto& list = all[static_cast<size_t>(s)];
        if (list.empty()) continue;
        // The comma depends on whether an entry has been written, not on the slot number, because
        // the first slot with a span need not be slot 0.
        if (!first) d += ',';
        first = false;
        d += "{\"name\":" + jsonString(name(s)) + ",\"slot\":" + std::to_string(s) + ",\"spans\":[";
        for (size_t k = 0; k < list.size(); ++k) {
            if (k > 0) d += ',';
            d += '[';
            appendFixed(d, list[k][0], 3);
            d += ',';
            appendFixed(d, list[k][1], 3);
            d += ',';
            appendFixed(d, list[k][2], 0);
            d += ']';
        }
        d += "]}";
    }
    d += "],";
}

/// The doors as the host keeps them: the cab shows them in no slot of its own.
void appendDoors(std::string& d, const ReportData& data) {
    d += "\"doors\":[";
    for (size_t i = 0; i < data.doors.size(); ++i) {
        d += i == 0 ? "[" : ",[";
        appendFixed(d, data.doors[i][0], 3);
        d += ',';
        appendFixed(d, data.doors[i][1], 3);
        // The constant 1 gives the doors the same [from, to, value] form as the slots' spans:
        // doors open from 12.5 s to 40 s come out as from 12.5, to 40, value 1.
        d += ",1]";
    }
    d += "],";
}

/// The run's data for the page's script, as one JSON object.
std::string runData(const Scenario& scenario, const RunResult& run, const ReportData& data,
                    const Summary& summary) {
    std::string d;
    // A rough estimate to save reallocations: 80 characters for each point over all series, plus
    // 4096 for the rest, so 84096 for 1000 points. It is no limit; the string still grows when the
    // spans or stops need more.
    d.reserve(data.points.size() * 80 + 4096);
    d += "{";
    appendCurves(d, data);
    appendDoors(d, data);
    appendSpans(d, "lamps", data.lamps, panelSlotName);
    appendSpans(d, "sounds", data.sounds, soundSlotName);
    d += "\"stops\":[";
    for (size_t i = 0; i < scenario.stops.size(); ++i) {
        d += (i > 0 ? "," : "") + std::string("{\"name\":") + jsonString(scenario.stops[i].name) +
             ",\"at\":" + fixed(scenario.stops[i].at, 2) + "}";
    }
    // These fields close the object, so the last of them has no comma after it. A new field
    // belongs before that last one, or must take over its place without a trailing comma.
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
    // Without the chart library the page is still written with all its tables, and this line tells
    // the reader why the chart boxes stay empty.
    if (!reportHasCharts()) {
        out << "<p class=\"warning\">This railcab was built without its chart library "
               "(run <code>npm ci</code> in tools/report and rebuild); the charts are missing.</p>\n";
    }
    for (const std::string& w : s.warnings)
        out << "<p class=\"warning\">" << htmlEscape(w) << "</p>\n";
}

/// Every expectation of the run, met or not, the failed ones first to the eye by their colour.
void writeExpectations(std::ostream& out, const Summary& s) {
    // The failures are counted before anything is written because the verdict stands above the
    // table. A run without expectations has no failures and so reads as passed.
    size_t failed = 0;
    for (const Expectation& e : s.expectations)
        failed += e.met ? 0 : 1;
    out << "<p class=\"verdict " << (failed == 0 ? "ok" : "bad") << "\" id=\"verdict\">"
        << (failed == 0 ? "Passed: every expectation met"
                        : "Failed: " + std::to_string(failed) + " of " +
                              std::to_string(s.expectations.size()) + " expectations not met")
        << "</p>\n<table class=\"grid\" id=\"expectations-table\"><thead><tr><th>expectation</th><th>met</th>"
           "<th>measured</th></tr></thead><tbody>\n";
    // The rows keep the order of the summary's list; a failed one is marked by its class and its
    // "NO", not moved to the top.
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
        // The index becomes part of the key, so the first stand's position has the key
        // unplanned_stands.stands.0.at_m.
        const std::string k = "unplanned_stands.stands." + std::to_string(i) + ".";
        out << "<tr class=\"bad\"><td data-key=\"" << k << "at_m\">" << fixed(st.position, 2)
            << "</td><td data-key=\"" << k << "from_s\">" << fixed(st.from, 2) << "</td><td data-key=\"" << k
            << "duration_s\">" << fixed(st.seconds, 2) << "</td><td>" << htmlEscape(holdWords(st.hold))
            << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

// Writes the run's overall figures. Each kind of brake or alarm takes two rows, its number of
// spells and their total seconds, since many short applications and one long one can add up to the
// same time.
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
         {"ATO starts completed", "ato_starts.completed", std::to_string(s.atoStartsCompleted), ""},
         {"Stands where no stop is", "unplanned_stands.count", std::to_string(s.unplannedStandCount), ""}});
    out << "<p class=\"note\">The ATC braking curve is the speed the ATC supervises the train by; it brakes "
           "5 km/h over it. The cab's ATC display shows the advance speed of the profile instead, which the "
           "train may run over while the curve still allows more.</p>\n";
}

/// One row of the stops table; a cell that does not apply (no stand, no doors) shows a dash.
void writeStopRow(std::ostream& out, size_t index, const StopResult& st) {
    const std::string k = "stops." + std::to_string(index) + ".";
    // Builds one cell. With `shown` false the dash is written without a data-key, so a figure that
    // does not apply is absent under its key instead of appearing as a misleading 0.
    const auto cell = [&](const std::string& key, const std::string& value, bool shown) {
        if (!shown) return std::string("<td>–</td>");
        return "<td data-key=\"" + k + key + "\">" + htmlEscape(value) + "</td>";
    };
    // Indexed by the numeric value of the stop's verdict, so the order here must match the order
    // of that enum. A verdict added there needs its word here, or the lookup runs past the array.
    static constexpr const char* kVerdicts[] = {"served", "stood_outside", "ran_through", "not_reached"};
    // Error and arrival are shown only for a stop that was reached, the door times only for one
    // that was served. The closing time must also be above 0, so a served stop whose doors have no
    // recorded closing gets a dash.
    out << "<tr class=\"" << (st.served ? "ok" : "bad") << "\"><th>" << htmlEscape(st.stop.name) << "</th>"
        << cell("verdict", kVerdicts[static_cast<int>(st.verdict)], true)
        << cell("at_m", fixed(st.stop.at, 2), true) << cell("stop_error_m", fixed(st.error, 3), st.reached)
        << cell("tolerance_m", fixed(st.stop.tolerance, 2), true)
        << cell("served", st.served ? "opened" : "shut", true)
        << cell("arrival_s", fixed(st.arrival, 2), st.reached)
        << cell("doors_open_s", fixed(st.doorsOpen, 2), st.served)
        << cell("doors_close_s", fixed(st.doorsClose, 2), st.served && st.doorsClose > 0.0) << "</tr>\n";
}

void writeStopsTable(std::ostream& out, const Summary& s) {
    // A route without stops gets a sentence instead of a table with only a heading row.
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

/// The chart boxes, which the page's script fills from the run's data.
void writeCharts(std::ostream& out) {
    // Writes one box: heading, note and an empty div under the given id. The texts are not
    // escaped, so they must stay valid HTML.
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
    // Written out by hand because this box holds a canvas, which the lambda's empty div does not
    // provide.
    out << "<section class=\"chart-box\"><h2>Cab panel and sounds</h2><p class=\"note\">"
           "the doors as the host holds them, every panel slot that lit during the run "
           "(its value is written where it is not 1), then every sound: a tick for a start, a bar while it "
           "loops"
           "</p><div class=\"chart\" id=\"chart-lamps\"><canvas></canvas></div></section>\n";
}

/// Every host call besides the frames, in order, with the time and place it was made.
void writeHostCalls(std::ostream& out, const RunResult& run, const std::vector<HostEvent>& events) {
    out << "<section><h2>Host calls</h2><p class=\"note\">every call the host made besides the frames, in "
           "order"
        << "</p><div class=\"events\"><table class=\"grid\" id=\"events-table\"><thead><tr><th>time (s)</th>"
           "<th>position (m)</th><th>call</th></tr></thead><tbody>\n";
    for (const HostEvent& e : events) {
        // Events carry the host clock; subtracting the run's start puts them on the same time
        // scale as the charts and the other tables.
        out << "<tr><td>" << fixed((e.time - run.startTime) / 1000.0, 2) << "</td><td>"
            << fixed(e.position, 1) << "</td><td>" << htmlEscape(e.text) << "</td></tr>\n";
    }
    out << "</tbody></table></div></section>\n";
}

}  // namespace

// Has to come before the first frame: seconds() subtracts this start time from every clock value,
// and end() uses its frame length.
void ReportData::begin(const RunStart& s) { start = s; }

/// The frame's point for the charts, and the spans of the doors, the lamps and the sounds, which
/// keep every change (they are few beside the frames).
void ReportData::frame(const FrameView& f) {
    const FrameRecord& r = f.record;
    const double now = seconds(r.time);
    // Only changed slots are visited. A change ends the span of the old value and starts one for
    // the new: a lamp going from 1 to 2 at 5 s closes its span with value 1 there. A value of 0 is
    // dark and leaves no span.
    for (const SlotChange& c : f.panelChanges) {
        if (panel_[c.slot] != 0)
            lamps[c.slot].push_back({lampFrom_[c.slot], now, static_cast<double>(panel_[c.slot])});
        // The old value and its start are overwritten only after the span above has been stored
        // from them.
        panel_[c.slot] = c.value;
        lampFrom_[c.slot] = now;
    }
    // Works like the lamps, but a separate flag says whether a span is open, because the command's
    // number alone cannot: 0 may stand for a loop. A span opens on a play-once or loop command and
    // ends at the slot's next change.
    for (const SlotChange& c : f.soundChanges) {
        if (sounding_[c.slot])
            sounds[c.slot].push_back({soundFrom_[c.slot], now, static_cast<double>(sound_[c.slot])});
        sound_[c.slot] = c.value;
        sounding_[c.slot] = c.value == SOUND_CMD_PLAY_ONCE || c.value == SOUND_CMD_CONTINUOUS;
        soundFrom_[c.slot] = now;
    }
    if (frames_ == 0) {
        // A loop written on the first frame leaves the fresh array's 0 unchanged.
        for (size_t k = 0; k < kSlotCount; ++k) {
            if (sound_[k] == SOUND_CMD_CONTINUOUS && !sounding_[k]) {
                sounding_[k] = true;
                soundFrom_[k] = now;
            }
        }
    }
    // Only the change between shut and open matters here. Doors still open after the last frame
    // have no closing edge, so end() closes their span.
    if (r.doorsOpen && !doorsOpen_) doorsFrom_ = now;
    if (!r.doorsOpen && doorsOpen_) doors.push_back({doorsFrom_, now});
    doorsOpen_ = r.doorsOpen;

    // The ATC speed display as the cab shows it; dark without the ATC lamp.
    const SlotArray& panel = f.panel;
    const int32_t display =
        panel[PANEL_LAMP_ATC] != 0 && panel[PANEL_LAMP_ATC_SPEED] >= 0 ? panel[PANEL_LAMP_ATC_SPEED] : -1;
    const Point p{frames_, r.time,          r.position,      r.speed,       r.atcCurve,    r.tascPattern,
                  display, r.handles.power, r.handles.brake, r.driverPower, r.driverBrake, false};
    // The point goes in before the counter moves on: keep() takes a count of 0 to mean that there
    // is no previous frame to compare with.
    keep(p);
    ++frames_;
}

/// Every point while the charts have room; then the points on the stride, and around every step
/// of a notch or the display and every end of a curve, so a step stays upright however thin the
/// smooth curves between.
void ReportData::keep(const Point& p) {
    // Compares with the previous frame, whether or not that one was kept. For the two curves only
    // the change between NaN and a number counts: NaN never equals itself, so comparing the values
    // would make each frame without a curve a step.
    const bool step =
        frames_ > 0 && (p.power != last_.power || p.brake != last_.brake ||
                        p.driverPower != last_.driverPower || p.driverBrake != last_.driverBrake ||
                        p.display != last_.display || std::isnan(p.atcCurve) != std::isnan(last_.atcCurve) ||
                        std::isnan(p.tascPattern) != std::isnan(last_.tascPattern));
    // A step needs the points on both sides of it, or the line would slope from an older point.
    // With a stride of 4 and a notch change on frame 10, frame 8 is kept and 9 is not, so 9 is
    // added now and 10 follows below.
    if (step) {
        if (lastKept_) {
            // Relies on lastKept_ meaning that the newest point in the list is the previous
            // frame's. If that did not hold, a different point would be marked as the step.
            points.back().step = true;
        } else {
            points.push_back(last_);
            points.back().step = true;
        }
    }
    last_ = p;
    // While the stride is 1 every frame passes this test. After thinning, only steps and frames on
    // a multiple of the stride do.
    lastKept_ = step || p.frame % stride_ == 0;
    if (lastKept_) {
        points.push_back(p);
        points.back().step = step;
    }
    if (points.size() > kMaxChartPoints) {
        thin(false);
        // Thinning may have removed the point just added, so the flag is worked out again from the
        // list. Left at true, it would make the next step mark the wrong point and lose the one
        // before it.
        lastKept_ = !points.empty() && points.back().frame == p.frame;
    }
}

/// Doubles the stride until the points fit: smooth points off it go first; when the steps alone
/// would crowd the charts, every point off it goes.
void ReportData::thin(bool keepLast) {
    while (points.size() > kMaxChartPoints) {
        // Doubling means the frames on the new stride are a subset of those on the old one, so
        // what remains is evenly spaced. From 20001 smooth points at stride 1, stride 2 leaves the
        // 10001 with even numbers.
        stride_ *= 2;
        // Protects the run's last point, whatever its frame number. -1 matches no frame, so
        // nothing is protected otherwise; frame 0 stays in any case, being a multiple of every
        // stride.
        const long kept = keepLast ? points.back().frame : -1;
        const auto drop = [&](bool steps) {
            std::erase_if(points, [&](const Point& q) {
                return q.frame != kept && q.frame % stride_ != 0 && (steps || !q.step);
            });
        };
        drop(false);
        // With more than 15000 points left, mostly steps remain, and dropping only smooth ones
        // would soon bring the list back to its limit. Taking steps off the stride as well leaves
        // room for the frames to come.
        if (points.size() > kMaxChartPoints * 3 / 4) drop(true);
    }
}

// Closes what is still open once the last frame is in. It leaves the open state as it is, so a
// second call would add the same closing spans again.
void ReportData::end(const RunResult&) {
    if (frames_ == 0) return;
    // The last frame lasts one frame length beyond its own clock: with 20 ms frames and the last
    // one at 59.98 s, the run ends at 60 s.
    runEnd = seconds(last_.time) + start.frameMs / 1000.0;
    // The charts should reach the end of the run, so the last frame's point is added even when it
    // is off the stride. If that exceeds the limit, thinning runs with this point protected.
    if (!lastKept_) {
        points.push_back(last_);
        thin(true);
    }
    if (doorsOpen_) doors.push_back({doorsFrom_, runEnd});
    // A lamp lit or a sound on at the end has had no further change to end its span, so it is
    // closed at the end of the run.
    for (size_t k = 0; k < kSlotCount; ++k) {
        if (panel_[k] != 0) lamps[k].push_back({lampFrom_[k], runEnd, static_cast<double>(panel_[k])});
        if (sounding_[k]) sounds[k].push_back({soundFrom_[k], runEnd, static_cast<double>(sound_[k])});
    }
}

// Replaces the five characters that have a meaning in HTML text or quoted attributes; other bytes,
// those of UTF-8 letters included, pass unchanged. Escape a text only once: a second pass turns
// &lt; into &amp;lt;.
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

// An empty library script is the sign of a build without charts; there is no separate flag to keep
// in step with it.
bool reportHasCharts() { return !reportChartLibraryScript().empty(); }

// Writes the page from top to bottom straight into the stream. The data must already have had its
// end() call, or spans still open and possibly the last point would be absent from the charts.
void writeReport(const Scenario& scenario, const RunResult& run, const ReportData& data, const Summary& s,
                 std::ostream& out) {
    // A summary without a title falls back on the scenario's path, so the heading and the browser
    // tab are not left blank by a missing title.
    const std::string title = s.title.empty() ? s.scenarioPath : s.title;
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
    out << "</div>\n</section>\n";
    writeCharts(out);
    writeHostCalls(out, run, data.events);
    out << "</main>\n";
    out << "<footer class=\"meta\">made by railcab <span id=\"railcab-version\">"
        << htmlEscape(s.railcabVersion) << "</span></footer>\n";
    // The data sits in a script element of type application/json, which the browser keeps as text
    // and does not run.
    out << "<script type=\"application/json\" id=\"run-data\">" << runData(scenario, run, data, s)
        << "</script>\n";
    // Inline scripts run in the order they stand in the page, so the chart boxes, the data and the
    // library must all come before the page's own script, which is last.
    out << "<script>\n" << reportChartLibraryScript() << "\n</script>\n";
    out << "<script>\n" << reportScript() << "\n</script>\n</body>\n</html>\n";
}

}  // namespace railcab::sim
