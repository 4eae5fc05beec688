// The changes check offers, made to copies of the scenario and tried in a run of their own.
#include "check/fixes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "sim/stands.h"
#include "sim/text.h"
#include "trackside/beacon.h"

namespace railcab::check {

namespace {

using sim::RouteBeacon;
using sim::Scenario;

/// The beacon data with one field of its kind set to `value`, the others kept.
int32_t withField(int32_t type, int32_t data, const char* key, int32_t value) {
    for (const BeaconField& f : kBeaconFields) {
        if (f.type != type || std::string_view(f.key) != key) continue;
        // The field's digits: as many as its largest value has.
        int32_t digits = 10;
        while (digits <= f.maximum)
            digits *= 10;
        const int32_t old = (data / f.scale) % digits;
        return data - old * f.scale + value * f.scale;
    }
    return data;
}

void inPositionOrder(Scenario& x) {
    std::stable_sort(x.beacons.begin(), x.beacons.end(),
                     [](const RouteBeacon& p, const RouteBeacon& q) { return p.at < q.at; });
}

/// The run with the change no worse than the run without it: it passes, or it failed before and
/// now fails no sooner along the route and on no more expectations.
bool noWorse(const Trial& before, const Trial& after) {
    if (!after.ran) return false;
    if (after.passed()) return true;
    if (before.passed() || after.failed.size() > before.failed.size()) return false;
    const std::optional<Failure> was = before.firstFailure(), is = after.firstFailure();
    return !was || !is || is->position >= was->position - 1.0;
}

}  // namespace

std::string valueText(double v) {
    std::string t = sim::fixed(v, 2);
    while (t.find('.') != std::string::npos && (t.back() == '0' || t.back() == '.')) {
        const bool dot = t.back() == '.';
        t.pop_back();
        if (dot) break;
    }
    return t;
}

RouteBeacon* writtenBeacon(Scenario& x, sim::SourcePos where) {
    if (where.line == 0) return nullptr;  // a beacon not read from a file: no place to know it by
    for (RouteBeacon& b : x.beacons) {
        if (b.where.line == where.line && b.where.column == where.column) return &b;
    }
    return nullptr;
}

sim::StopPoint* writtenStop(Scenario& x, const sim::StopPoint& as) {
    for (sim::StopPoint& st : x.stops) {
        const bool same = as.where.line != 0
                              ? st.where.line == as.where.line && st.where.column == as.where.column
                              : st.name == as.name && st.at == as.at;
        if (same) return &st;
    }
    return nullptr;
}

size_t stopAfter(const Scenario& before, size_t k, Scenario& after) {
    if (k >= before.stops.size()) return kNoStop;
    const sim::StopPoint* st = writtenStop(after, before.stops[k]);
    return st != nullptr ? static_cast<size_t>(st - after.stops.data()) : kNoStop;
}

std::string startsAtWords(const Scenario& s, size_t k) {
    const sim::StopPoint& st = s.stops[k];
    if (sim::behindStart(st, s.run.startPosition) || std::fabs(st.at - s.run.startPosition) > st.tolerance)
        return "";
    return "the train starts at the stop " + st.name +
           ": the run serves a stop only when the train comes to a stand there, so it reports this one as "
           "run through";
}

Fix stopLeftOut(const Scenario& s, size_t k) {
    const sim::StopPoint& st = s.stops[k];
    return {"the stop " + st.name + " left out of [[route.stop]]", [st](Scenario& x) {
                if (const sim::StopPoint* gone = writtenStop(x, st))
                    x.stops.erase(x.stops.begin() + (gone - x.stops.data()));
            }};
}

Fix beaconField(const RouteBeacon& b, const char* key, int32_t value) {
    const std::string text = b.named ? std::string(key) + " = " + std::to_string(value)
                                     : "data = " + std::to_string(withField(b.type, b.data, key, value));
    return {text, [where = b.where, key, value](Scenario& c) {
                if (RouteBeacon* x = writtenBeacon(c, where))
                    x->data = withField(x->type, x->data, key, value);
            }};
}

Fix beaconMoved(const RouteBeacon& b, double at, std::string text) {
    return {std::move(text), [where = b.where, at](Scenario& x) {
                if (RouteBeacon* m = writtenBeacon(x, where)) m->at = at;
                inPositionOrder(x);
            }};
}

Fix stoppingPointAdded(double at, double distance) {
    RouteBeacon b;
    b.at = at;
    b.type = BEACON_STOPPING_POINT;
    b.data = static_cast<int32_t>(distance);
    b.named = true;
    return {"a [[route.beacon]] at = " + valueText(at) +
                " with kind = \"stopping_point\" and distance = " + valueText(distance),
            [b](Scenario& x) {
                x.beacons.push_back(b);
                inPositionOrder(x);
            }};
}

std::string beyondEndWords(const Scenario& s, size_t k) {
    const sim::StopPoint& st = s.stops[k];
    if (!s.run.endPosition || st.at <= *s.run.endPosition) return "";
    return "the stop " + st.name + " at " + metres(st.at) + " lies beyond the end position " +
           metres(*s.run.endPosition) + ": the run ends before the train gets there";
}

Fix endPositionPastStops(const Scenario& s) {
    double farthest = s.run.startPosition;
    for (const sim::StopPoint& st : s.stops)
        farthest = std::max(farthest, st.at);
    // Far enough past it for the run to take the stand there, to the next 10 m.
    const double end = std::ceil((farthest + sim::kStopCaptureWindow) / 10.0) * 10.0;
    return {"[run] end_position = " + valueText(end), [end](Scenario& x) { x.run.endPosition = end; }};
}

Fix durationPast(double time) {
    // Long enough after it for what it does to show, to the next 10 s.
    const double duration = std::ceil((time + 10.0) / 10.0) * 10.0;
    return {"[run] duration = " + valueText(duration), [duration](Scenario& x) { x.run.duration = duration; },
            [time](const Trial& r) { return r.ran && r.summary.runTime > time; }};
}

namespace {

/// "the train stops 0.09 m short of Kita", or nothing when the run did not reach the stop.
std::string stopWords(const Trial& fixed, size_t stop) {
    if (stop >= fixed.run.stops.size() || !fixed.run.stops[stop].reached) return "";
    return "the train stops " + sim::againstPoint(fixed.run.stops[stop].error) + " " +
           fixed.run.stops[stop].stop.name;
}

}  // namespace

std::string cameTo(const Trial& fixed, size_t stop, const std::string& otherwise) {
    const std::string words = stopWords(fixed, stop);
    if (fixed.passed()) return words + (words.empty() ? "" : " and ") + "the run passes";
    return words + (words.empty() ? "" : "; ") + otherwise + fixed.failed.front().name + ": " +
           fixed.failed.front().text;
}

std::string noFixHelps(const std::vector<Fix>& fixes, const std::string& lookAt) {
    std::string tried;
    for (const Fix& fix : fixes)
        tried += (tried.empty() ? "" : ", ") + fix.text;
    std::string words;
    if (!tried.empty()) words += "; no change tried helps (" + tried + ")";
    if (!lookAt.empty()) words += (tried.empty() ? "; " : ": ") + lookAt;
    return words;
}

std::string triedMessage(const Scenario& s, const std::vector<Fix>& runFixes, const Trial& run,
                         const Proposal& p,
                         const std::function<std::vector<Diagnostic>(const Scenario&)>& reread) {
    const auto remains = [&](const Scenario& changed) {
        const std::vector<Diagnostic> found = reread(changed);
        return std::any_of(found.begin(), found.end(), [&](const Diagnostic& d) {
            // A finding about the file as a whole has no place to know it by: its words are its own.
            return d.severity == p.severity && d.where.line == p.where.line &&
                   d.where.column == p.where.column && (p.where.line != 0 || d.message == p.message());
        });
    };
    if (!runFixes.empty()) {
        // The run's own changes may answer it already: then none of its own is needed.
        Scenario mended = s;
        for (const Fix& made : runFixes)
            made.apply(mended);
        if (!remains(mended))
            return p.diagnosis + "; the changes the run's findings offer answer it as well" +
                   (run.passed() ? ", and the run then passes" : "");
    }
    const std::string also = runFixes.empty() ? "" : ", and the changes the run's findings offer,";
    // The first change after which the run passes; failing that, the first after which it fails
    // further on; failing that, the first that leaves it failing as it did.
    std::string best;
    int bestRank = 3;
    for (const Fix& fix : p.fixes) {
        Scenario trial = s;
        fix.apply(trial);
        for (const Fix& made : runFixes)
            made.apply(trial);
        if (remains(trial)) continue;
        const Trial r = runTrial(trial);
        if (!noWorse(run, r) || (fix.holds && !fix.holds(r))) continue;
        // A run that fails as it did, on what another finding answers, is not told again.
        const std::optional<Failure> was = run.firstFailure(), is = r.firstFailure();
        const bool asBefore = !r.passed() && !run.passed() &&
                              r.failed.front().name == run.failed.front().name && was && is &&
                              std::fabs(is->position - was->position) <= 1.0;
        const int rank = r.passed() ? 0 : asBefore ? 2 : 1;
        if (rank >= bestRank) continue;
        const size_t stop = stopAfter(s, p.stop, trial);  // where the changes have put it
        const std::string words = stopWords(r, stop);
        const std::string came = asBefore ? words + (words.empty() ? "" : "; ") + "the run still fails on " +
                                                r.failed.front().name + ", as it does without it"
                                          : cameTo(r, stop, "the run then fails on ");
        best = p.diagnosis + ": with " + fix.text + also + " " + came;
        bestRank = rank;
        if (rank == 0) break;
    }
    return best.empty() ? p.diagnosis + noFixHelps(p.fixes, p.lookAt) : best;
}

}  // namespace railcab::check
