// The route as its author reads it. What each section asks of the ATC comes from the plug-in's own
// profile functions fed the route's beacons and aspects in the order the train passes them, so the
// signal window moves exactly as on the train; what the ATC applied comes from the run.
#include "route_view/route_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "beacons/describe.h"
#include "beacons/kinds.h"
#include "core/constants.h"
#include "core/state.h"
#include "sim/text.h"
#include "trackside/beacon.h"

namespace railcab::sim {

namespace {

/// Speeds closer than this are the same to a reader of the table.
constexpr float kSameSpeed = 0.05f;

std::string speedText(float v) {
    if (v < 0.0f) return "–";
    if (std::fabs(v - std::round(v)) < kSameSpeed) return fixed(static_cast<double>(std::round(v)), 0);
    return fixed(static_cast<double>(v), 1);
}

ProfileSpeeds routeSpeeds(const PluginState& s) {
    return {s.atcRoutePreviousSpeed, s.atcRouteNextSpeed, s.atcRouteAdvanceSpeed};
}

ProfileSpeeds signalSpeeds(const PluginState& s) {
    return {s.atcSignalPreviousSpeed, s.atcSignalNextSpeed, s.atcSignalAdvanceSpeed};
}

/// The lower of route and signal in each place, as the ATC merge takes it before it looks at the
/// curve it comes from: a place either source leaves without a speed has none.
ProfileSpeeds lowerOf(const ProfileSpeeds& a, const ProfileSpeeds& b) {
    return {std::min(a.start, b.start), std::min(a.end, b.end), std::min(a.advance, b.advance)};
}

void markPassedBeacons(RouteView& v, const std::vector<HostEvent>& events) {
    size_t j = 0;
    for (const HostEvent& e : events) {
        if (e.source != CallSource::Beacon) continue;
        while (j < v.beacons.size() &&
               !(v.beacons[j].at == e.routeAt && v.beacons[j].type == e.type && v.beacons[j].data == e.data))
            ++j;
        if (j == v.beacons.size()) return;
        v.beacons[j++].passed = true;
    }
}

void markPassedSections(RouteView& v, const std::vector<HostEvent>& events) {
    size_t j = 0;
    for (const HostEvent& e : events) {
        if (e.source != CallSource::Signal) continue;
        while (j < v.sections.size() && !(v.sections[j].from == e.routeAt && v.sections[j].aspect == e.type))
            ++j;
        if (j == v.sections.size()) return;
        v.sections[j++].passed = true;
    }
}

void addPowerGaps(RouteView& v) {
    bool off = false;
    for (const BeaconMark& b : v.beacons) {
        if (b.type != BEACON_POWER_RAIL) continue;
        // Any value but 0 and 1 leaves the traction supply as it is.
        if (b.data == POWERRAIL_OFF && !off) {
            v.gaps.push_back({b.at, v.to, true});
            off = true;
        } else if (b.data == POWERRAIL_ON && off) {
            v.gaps.back().to = b.at;
            v.gaps.back().open = false;
            off = false;
        }
    }
}

void addStoppingTargets(RouteView& v, const Scenario& scenario) {
    for (size_t i = 0; i < v.beacons.size(); ++i) {
        const BeaconMark& b = v.beacons[i];
        if (b.type != BEACON_STOPPING_POINT) continue;
        const StoppingPoint p = decodeStoppingPoint(b.data);
        StoppingTarget t;
        t.beacon = i;
        t.target = b.at + p.distance;
        t.applies = stoppingPointApplies(p, scenario.train.spec.cars);
        // The stops are in route order: the first at or beyond the beacon is the one it serves.
        const auto stop = std::lower_bound(scenario.stops.begin(), scenario.stops.end(), b.at,
                                           [](const StopPoint& s, double at) { return s.at < at; });
        if (stop != scenario.stops.end()) t.stop = static_cast<int>(stop - scenario.stops.begin());
        if (t.stop >= 0) {
            const StopPoint& s = scenario.stops[static_cast<size_t>(t.stop)];
            t.miss = t.target - s.at;
            t.missed = t.applies && std::fabs(t.miss) > s.tolerance + 1e-9;
        } else {
            t.missed = t.applies;
        }
        v.targets.push_back(t);
    }
}

std::string whyOf(const ProfileRow& r) {
    if (!r.reached) return "not reached";
    if (!r.applied) return "not known: the loaded plug-in no longer follows railcab's own logic here";
    const AtcProfileChange& a = *r.applied;
    const ProfileSpeeds& q = r.asked;
    std::string why;
    const auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (a.start < 0.0f) {
        add(std::string(r.route.start < 0.0f    ? "no route beacon has given a start speed yet"
                        : r.signal.start < 0.0f ? "the signal gives no start speed"
                                                : "no start speed") +
            ": the ATC holds the emergency brake");
        return why;
    }
    if (a.start < q.start - kSameSpeed) {
        std::string t = "start lowered from " + speedText(q.start) + " to " + speedText(a.start) +
                        ": the braking curve had come down to " + speedText(a.curveBefore) +
                        " km/h here, and a falling profile starts from the speed the old curve reached";
        if (a.start > a.curveBefore + kSameSpeed)
            t += ", though not below the lower of its own end and advance speeds (" +
                 speedText(std::min(a.end, a.advance)) + ")";
        t += "; to give " + speedText(q.start) +
             " here, make this section constant (start, end and advance " + speedText(q.start) +
             ") and put the fall in the section after it";
        add(t);
    }
    if (a.end >= 0.0f && q.end > a.end + kSameSpeed) add("end capped at the start speed");
    if (a.advance >= 0.0f && q.advance > a.advance + kSameSpeed) add("advance capped at the end speed");
    if (why.empty()) why = "as asked";
    if (r.signal.start >= 0.0f && r.route.start >= 0.0f && r.signal.start < r.route.start - kSameSpeed)
        why += " (the signal's " + speedText(r.signal.start) + " under the route's " +
               speedText(r.route.start) + ")";
    return why;
}

/// The rows of the profile in the order the train meets them from its start: the signal of the
/// section it starts in, then beacons and section starts by position, a beacon before a section
/// start at the same place. Beacons and sections behind the start are never passed.
void addProfile(RouteView& v, const Scenario& scenario, const std::vector<HostEvent>& events) {
    const double start = scenario.run.startPosition;
    const auto& beacons = scenario.beacons;
    const auto& signals = scenario.signals;
    size_t b = 0;
    while (b < beacons.size() && beacons[b].at < start)
        ++b;
    size_t k = 0;
    while (k < signals.size() && signals[k].from <= start)
        ++k;
    PluginState s{};
    double sectionEnd = std::numeric_limits<double>::infinity();
    const auto row = [&](bool beacon, size_t index, double at, std::string cause) {
        ProfileRow r;
        r.at = at;
        r.beacon = beacon;
        r.index = index;
        r.cause = std::move(cause);
        r.route = routeSpeeds(s);
        r.signal = signalSpeeds(s);
        r.asked = lowerOf(r.route, r.signal);
        r.sectionEnd = sectionEnd;
        v.profile.push_back(std::move(r));
    };
    const auto signal = [&](size_t i) {
        const SignalSection& sig = signals[i];
        setSignal(s, sig.aspect);
        const AspectSpeeds a = signalAspectSpeeds(sig.aspect, ATO_DISABLED);
        row(false, i, sig.from,
            "signal aspect " + std::to_string(sig.aspect) + ": " + speedText(a.start) + "/" +
                speedText(a.end) + "/" + speedText(a.advance) + "/" + speedText(a.advanceTwo) + " km/h");
    };
    if (k > 0) signal(k - 1);
    while (b < beacons.size() || k < signals.size()) {
        if (b < beacons.size() && (k == signals.size() || beacons[b].at <= signals[k].from)) {
            const RouteBeacon& beacon = beacons[b];
            if (beacon.type == BEACON_ATC_SECTION) {
                setBeaconData(s, {beacon.type, 0, 0.0f, beacon.data});
                sectionEnd = beacon.at + static_cast<double>(s.atcTotalSectionLength);
                row(true, b, beacon.at,
                    "route beacon: " + beacons::summarizeBeacon(beacon.type, beacon.data));
            }
            ++b;
        } else {
            signal(k++);
        }
    }
    // What the run's ATC made of each row the train reached.
    size_t j = 0;
    for (const HostEvent& e : events) {
        const bool beacon = e.source == CallSource::Beacon && e.type == BEACON_ATC_SECTION;
        if (!beacon && e.source != CallSource::Signal) continue;
        while (j < v.profile.size()) {
            const ProfileRow& r = v.profile[j];
            const bool same = r.beacon == beacon && r.at == e.routeAt &&
                              (beacon ? beacons[r.index].data == e.data : signals[r.index].aspect == e.type);
            if (same) break;
            ++j;
        }
        if (j == v.profile.size()) break;
        v.profile[j].reached = true;
        v.profile[j].applied = e.atc;
        ++j;
    }
    // A beacon and a section start at one place reach the train between the same two frames: it
    // only ever runs under what both made of the profile, so they are one row.
    std::vector<ProfileRow> rows;
    for (ProfileRow& r : v.profile) {
        if (rows.empty() || rows.back().at != r.at) {
            rows.push_back(std::move(r));
            continue;
        }
        ProfileRow& first = rows.back();
        first.cause += "; " + r.cause;
        first.route = r.route;
        first.signal = r.signal;
        first.asked = r.asked;
        first.sectionEnd = r.sectionEnd;
        first.beacon = first.beacon || r.beacon;
        if (first.applied && r.applied) {
            const float before = first.applied->curveBefore;
            first.applied = r.applied;
            first.applied->curveBefore = before;
        } else {
            first.applied = r.applied;
        }
        first.reached = first.reached && r.reached;
    }
    v.profile = std::move(rows);
    for (size_t i = 0; i < v.profile.size(); ++i) {
        ProfileRow& r = v.profile[i];
        r.to = i + 1 < v.profile.size() ? v.profile[i + 1].at : std::max(v.to, r.at);
        r.sectionEnd = std::min(r.sectionEnd, std::max(v.to, r.at));
        r.why = whyOf(r);
    }
}

}  // namespace

std::string profileSpeedsText(const ProfileSpeeds& s) {
    return speedText(s.start) + "/" + speedText(s.end) + "/" + speedText(s.advance);
}

RouteView viewRoute(const Scenario& scenario, const std::vector<HostEvent>& events, double furthest) {
    RouteView v;
    const double start = scenario.run.startPosition;
    v.from = start;
    v.to = std::max(start, furthest);
    const auto cover = [&](double x) {
        if (!std::isfinite(x)) return;
        v.from = std::min(v.from, x);
        v.to = std::max(v.to, x);
    };
    for (const RouteBeacon& b : scenario.beacons) {
        cover(b.at);
        if (b.type == BEACON_STOPPING_POINT) cover(b.at + decodeStoppingPoint(b.data).distance);
    }
    for (const SignalSection& s : scenario.signals)
        cover(s.from);
    for (const StopPoint& s : scenario.stops) {
        cover(s.at - s.tolerance);
        cover(s.at + s.tolerance);
    }
    if (scenario.run.endPosition) cover(*scenario.run.endPosition);

    for (const RouteBeacon& b : scenario.beacons) {
        v.beacons.push_back({b.at, b.type, b.data, beacons::beaconRole(b.type),
                             beacons::summarizeBeacon(b.type, b.data),
                             beacons::describeBeacon(b.type, b.data, scenario.train.spec.cars), false});
    }
    for (size_t i = 0; i < scenario.signals.size(); ++i) {
        const SignalSection& s = scenario.signals[i];
        const double to = i + 1 < scenario.signals.size() ? scenario.signals[i + 1].from : v.to;
        v.sections.push_back({s.from, to, s.aspect, signalAspectSpeeds(s.aspect, ATO_DISABLED), false});
    }
    markPassedBeacons(v, events);
    markPassedSections(v, events);
    addPowerGaps(v);
    addStoppingTargets(v, scenario);
    addProfile(v, scenario, events);
    return v;
}

}  // namespace railcab::sim
