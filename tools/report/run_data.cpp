// The run's data in report.html: gathered frame by frame as the run goes (the chart series,
// thinned to fit, and the spans of the doors, the lamps and the sounds), and written for the page's
// script as one JSON object with the route, the ATC profile and the event list.
#include "report/run_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <unordered_map>

#include "core/constants.h"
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
    return fixed(static_cast<double>(v), 2);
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
    for (size_t i = 0; i < shownOf(v.beacons.size(), kMaxShownItems); ++i) {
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
    for (size_t i = 0; i < shownOf(scenario.stops.size(), kMaxShownItems); ++i) {
        const StopPoint& s = scenario.stops[i];
        d += (i > 0 ? ",{" : "{");
        d += "\"name\":" + jsonString(s.name) + ",\"at\":" + fixed(s.at, 2) +
             ",\"tolerance\":" + knownJson(s.tolerance, 2) + "}";
    }
    d += "],\"targets\":[";
    bool firstTarget = true;
    for (const StoppingTarget& t : v.targets) {
        // A target is drawn with its beacon and its stop, so only where both are shown.
        if (t.beacon >= kMaxShownItems || t.stop >= static_cast<int>(kMaxShownItems)) continue;
        d += (firstTarget ? "{" : ",{");
        firstTarget = false;
        d += "\"beacon\":" + std::to_string(t.beacon) + ",\"target\":" + fixed(t.target, 2) +
             ",\"applies\":" + (t.applies ? "true" : "false") + ",\"stop\":" + std::to_string(t.stop) +
             ",\"miss\":" + fixed(t.miss, 2) + ",\"missed\":" + (t.missed ? "true" : "false") + "}";
    }
    d += "]},";
}

/// Section by section: what the route and the signal ask for and what the run's ATC applied.
void appendProfile(std::string& d, const RouteView& v) {
    d += "\"profile\":[";
    for (size_t i = 0; i < shownOf(v.profile.size(), kMaxShownItems); ++i) {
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
                 ",\"before\":" + fixed(static_cast<double>(a.curveBefore), 2);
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
            // The gaps follow one another along the route without overlapping: the one a cut lies
            // in is the first that ends at or beyond it.
            const auto gap = std::lower_bound(route.gaps.begin(), route.gaps.end(), e.position,
                                              [](const PowerGap& g, double at) { return g.to < at; });
            if (gap != route.gaps.end() && e.position >= gap->from) {
                l.text += ", in the power-rail gap from " + fixed(gap->from, 1) + " m" +
                          (gap->open ? " on" : " to " + fixed(gap->to, 1) + " m");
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
    // stand at its end. The stops the train reached by their expectation's name, looked up once
    // each (a route of many stops has as many expectations).
    std::unordered_map<std::string, const StopResult*> reachedStop;
    reachedStop.reserve(run.stops.size());
    for (const StopResult& st : run.stops) {
        if (st.reached) reachedStop["stop " + st.stop.name] = &st;
    }
    for (const Expectation& e : summary.expectations) {
        ListedEvent l{
            "expectation",
            summary.runTime,
            data.endPosition,
            nan,
            nan,
            std::string(e.met ? "expectation met: " : "expectation failed: ") + e.name + ": " + e.text};
        if (const auto found = reachedStop.find(e.name); found != reachedStop.end()) {
            l.time = found->second->arrival;
            l.position = stoodAt(*found->second);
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
    for (size_t i = 0; i < shownOf(list.size(), kMaxShownEvents); ++i) {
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

std::string leftOutText(const Scenario& scenario, const RouteView& route, size_t events, const Summary& s) {
    std::string parts;
    const auto add = [&](size_t total, size_t limit, const char* what) {
        if (total <= limit) return;
        parts += (parts.empty() ? "" : ", ") + std::string("the first ") + std::to_string(limit) + " of " +
                 std::to_string(total) + " " + what;
    };
    add(route.beacons.size(), kMaxShownItems, "beacons");
    add(scenario.stops.size(), kMaxShownItems, "stops");
    add(s.expectations.size(), kMaxShownItems, "expectations");
    add(route.profile.size(), kMaxShownItems, "rows of the route profile");
    add(events, kMaxShownEvents, "events");
    if (parts.empty()) return {};
    return "This route is too long to show whole: the page shows " + parts +
           ". summary.json and trace.csv hold the whole run.";
}

}  // namespace

RunPage runPage(const Scenario& scenario, const RunResult& run, const ReportData& data,
                const Summary& summary, const RouteView& route) {
    const std::vector<ListedEvent> events = eventList(run, data, route, summary);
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
    appendEvents(d, events);
    std::ostringstream summaryJson;
    if (summary.stops.size() > kMaxShownItems || summary.expectations.size() > kMaxShownItems) {
        // The page's own copy of the summary holds the stops and expectations it shows: summary.json
        // beside it holds them all.
        Summary shown = summary;
        shown.stops.resize(shownOf(shown.stops.size(), kMaxShownItems));
        shown.expectations.resize(shownOf(shown.expectations.size(), kMaxShownItems));
        writeSummaryJson(shown, summaryJson);
    } else {
        writeSummaryJson(summary, summaryJson);
    }
    d += "\"summary\":" + summaryJson.str() +
         ",\"powerNotches\":" + std::to_string(scenario.train.spec.powerNotches) +
         ",\"emergencyNotch\":" + std::to_string(run.emergencyNotch) +
         ",\"runTime\":" + fixed(summary.runTime, 3) +
         ",\"curvesFollowed\":" + (run.shadowFollowed ? "true" : "false") + "}";
    return {std::move(d), leftOutText(scenario, route, events.size(), summary)};
}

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
    endSpells();
}

}  // namespace railcab::sim
