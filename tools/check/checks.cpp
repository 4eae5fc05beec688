// The route checks: what an author gets wrong in a scenario that still reads, found from the
// scenario alone, with the train's own decoders and the plug-in's profile functions deciding what
// the train would make of it.
#include "check/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "beacons/describe.h"
#include "beacons/kinds.h"
#include "check/fixes.h"
#include "check/profile.h"
#include "check/run_findings.h"
#include "check/trial.h"
#include "core/constants.h"
#include "output/files.h"
#include "protection/atc_profile.h"
#include "scenario/scenario.h"
#include "sim/text.h"
#include "trackside/beacon.h"

namespace railcab::check {

namespace {

using sim::ActionKind;
using sim::DriverAction;
using sim::RouteBeacon;
using sim::Scenario;
using sim::SignalSection;
using sim::SourcePos;
using sim::StopPoint;
using sim::TriggerKind;

// %g drops trailing zeros and keeps six significant digits: 90 gives "90 s" and 2.5 gives "2.5 s".
std::string seconds(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g s", v);
    return buf;
}

// Whole values are written without decimals and others with two, so 350 gives "350" and 12.5 gives
// "12.50". The unit is left to the caller, because some messages offer the number as a value to
// type in.
std::string distanceText(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, v == std::floor(v) ? "%.0f" : "%.2f", v);
    return buf;
}

/// What the checks share: where the run starts and ends, and how the train is driven.
struct Context {
    const Scenario& s;
    double start;
    RouteEnd end;
    /// Beyond this the train never gets: the end position, or a little past the last stop (the
    /// run goes on a few seconds after its doors close).
    std::optional<double> limit;
    bool ato;
    std::vector<Diagnostic>& out;
    /// Where the findings whose change can be tried are kept, when the scenario is to be run.
    std::vector<Proposal>* proposals = nullptr;

    void add(Severity severity, SourcePos where, std::string message, std::vector<Diagnostic> notes = {}) {
        out.push_back({severity, where, std::move(message), std::move(notes)});
    }
    /// A finding that offers a change to the scenario: as the reading words it, and kept to be
    /// tried when the scenario is run.
    void offer(Proposal p, std::vector<Diagnostic> notes = {}) {
        out.push_back({p.severity, p.where, p.message(), std::move(notes)});
        if (proposals != nullptr) proposals->push_back(std::move(p));
    }
};

/// The kind a beacon is of, as `railcab beacon encode` names it; empty for none.
std::string kindName(int32_t type, int32_t data) {
    // A type may have several kinds. Those without fields are told apart by their fixed data, so
    // such a kind is passed over when the data differs, while a kind with fields matches on the
    // type alone. The first match wins.
    for (const beacons::BeaconKind& k : beacons::beaconKinds()) {
        if (k.type != type) continue;
        if (k.fields.empty() && k.fixedData != data) continue;
        return std::string(k.name);
    }
    return "";
}

/// "the origin-departure beacon (left the origin station)".
std::string beaconText(const RouteBeacon& b) {
    // With no kind the text falls back to the number, as in "this beacon of type 5 (...)", so a
    // beacon the train ignores can be described as well.
    const std::string kind = kindName(b.type, b.data);
    const std::string what = kind.empty() ? "beacon of type " + std::to_string(b.type) : kind + " beacon";
    return "this " + what + " (" + beacons::summarizeBeacon(b.type, b.data) + ")";
}

/// What the train misses when it never passes a beacon.
std::string lossOf(const RouteBeacon& b) {
    // checkBeacons appends this text after a colon and leaves the colon out when it is empty. An
    // empty string means that there is no loss to tell of, as for an unknown type or for origin
    // data other than 0 and 1.
    switch (b.type) {
        case BEACON_ORIGIN_COUNTDOWN:
            if (b.data == 0)
                return "so the train never learns that it has left its origin station, and every later stop "
                       "makes the origin announcement instead of its station announcement";
            if (b.data == 1) return "so the next stop shows no departure countdown";
            return "";
        case BEACON_ATC_SECTION:
            return "so the ATC never gets this section's speeds";
        case BEACON_STOPPING_POINT:
            return "so TASC is not armed by it";
        case BEACON_ANNOUNCEMENT:
            // The announcement's kind sits inside the encoded data, so the train's decoder takes
            // it out before the two cases are told apart.
            return decodeAnnouncement(b.data).kind == ANNOUNCE_STATION
                       ? "so the next stop's station announcement is not armed"
                       : "so its announcement is never made";
        case BEACON_CCTV:
            return "so the CCTV screens never show its picture";
        case BEACON_POWER_RAIL:
            return "so the train never learns of the power rail state it gives";
        case BEACON_ATO_PERMISSION:
            return "so the ATO permission it gives never reaches the train";
        case BEACON_WHISTLE:
            return "so the whistle permission it gives never reaches the train";
        default:
            return "";
    }
}

// The string_view makes this a comparison of text; two plain char pointers would be compared by
// address.
bool knownType(int32_t type) { return std::string_view(beacons::beaconRole(type)) != "none"; }

/// Beacons the train never passes, of types it does not know, or with data its kind has no
/// meaning for.
void checkBeacons(Context& c) {
    for (const RouteBeacon& b : c.s.beacons) {
        if (!knownType(b.type)) {
            c.add(Severity::Warning, b.typePos,
                  "beacon type " + std::to_string(b.type) +
                      " means nothing to the train, which reads types 1 to 4 and 6 to 9 (reference.md, "
                      "Beacons): it is ignored; give the type of the kind meant, or a kind by name");
        } else if (b.type != BEACON_STOPPING_POINT && b.type != BEACON_ATC_SECTION &&
                   b.type != BEACON_ANNOUNCEMENT) {
            // The kinds whose whole data is one value from a short list.
            std::string values;
            bool known = false;
            for (const beacons::BeaconKind& k : beacons::beaconKinds()) {
                if (k.type != b.type) continue;
                if (k.fields.empty()) {
                    values += (values.empty() ? "" : ", ") + std::to_string(k.fixedData) + " " +
                              std::string(k.name);
                    known = known || k.fixedData == b.data;
                }
                for (const beacons::BeaconFieldInfo& f : k.fields) {
                    for (const beacons::BeaconWord& w : f.words) {
                        values += (values.empty() ? "" : ", ") + std::to_string(w.value) + " " +
                                  std::string(w.name);
                        known = known || w.value == b.data;
                    }
                }
            }
            if (!known) {
                c.add(Severity::Warning, b.fields[0],
                      "data " + std::to_string(b.data) + " is none of the values a beacon of type " +
                          std::to_string(b.type) + " (" + beacons::beaconRole(b.type) +
                          ") takes, so the train does not do what any of them does; give one of " + values);
            }
        }
        if (b.at < c.start) {
            const std::string loss = lossOf(b);
            Proposal p{Severity::Warning, b.atPos,
                       beaconText(b) + " lies at " + metres(b.at) + ", behind the train's start at " +
                           metres(c.start) + ", and is never passed" + (loss.empty() ? "" : ": " + loss),
                       "; place it at or after the start, or start the run before it ([run] start_position)"};
            p.fixes.push_back(beaconMoved(b, c.start, "at = " + valueText(c.start)));
            p.fixes.push_back({"[run] start_position = " + valueText(b.at),
                               [at = b.at](Scenario& x) { x.run.startPosition = at; }});
            p.lookAt = "look at where the train is to pass it";
            c.offer(std::move(p));
        } else if (c.limit && b.at > *c.limit) {
            Proposal p{Severity::Warning, b.atPos,
                       beaconText(b) + " lies at " + metres(b.at) + ", beyond where the run ends (" +
                           c.end.what + "): the train never passes it",
                       "; move it onto the route or remove it"};
            // An end position short of the stops: moved past them, the run takes the beacon too.
            const bool stopBeyond = std::any_of(c.s.stops.begin(), c.s.stops.end(),
                                                [&](const StopPoint& st) { return st.at >= b.at; });
            if (c.s.run.endPosition && stopBeyond) p.fixes.push_back(endPositionPastStops(c.s));
            p.lookAt = "move it onto the route or remove it";
            c.offer(std::move(p));
        }
    }
}

/// Aspects the train does not know, two sections from one place, sections the train never meets.
void checkSignals(Context& c) {
    const SignalSection* previous = nullptr;
    for (const SignalSection& sec : c.s.signals) {
        const bool known = std::any_of(std::begin(kSignalAspects), std::end(kSignalAspects),
                                       [&](const AspectRow& r) { return r.aspect == sec.aspect; });
        if (!known) {
            const int32_t guess = sec.aspect + 100;
            const bool close = guess >= 101 && guess <= 112;
            Proposal p{Severity::Error, sec.aspectPos,
                       "aspect " + std::to_string(sec.aspect) +
                           " is not one the train knows (101 to 112): it gives no signal speed, so under ATC "
                           "the emergency brake holds the train from " +
                           metres(sec.from),
                       close ? "; did you mean " + std::to_string(guess) + "?" : ""};
            if (close) {
                const size_t i = static_cast<size_t>(&sec - c.s.signals.data());
                p.fixes.push_back({"aspect = " + std::to_string(guess),
                                   [i, guess](Scenario& x) { x.signals[i].aspect = guess; }});
            }
            p.lookAt = "look at the aspect this section's signal shows";
            c.offer(std::move(p));
        }
        if (previous != nullptr && previous->from == sec.from) {
            c.add(Severity::Warning, sec.fromPos,
                  "two signal sections start at " + metres(sec.from) + " (aspects " +
                      std::to_string(previous->aspect) + " and " + std::to_string(sec.aspect) +
                      "): the train gets both, one after the other, and the last one written stands; remove "
                      "one");
        }
        if (c.limit && sec.from > *c.limit) {
            c.add(Severity::Warning, sec.fromPos,
                  "this signal section starts at " + metres(sec.from) + ", beyond where the run ends (" +
                      c.end.what + "): the train never meets it");
        }
        previous = &sec;
    }
}

/// The stops in the order the train meets them: one place each, within the run, and written in
/// that order.
void checkStops(Context& c) {
    const std::vector<StopPoint>& stops = c.s.stops;
    for (size_t i = 0; i < stops.size(); ++i) {
        const StopPoint& st = stops[i];
        if (behindStart(st, c.start)) {
            c.add(Severity::Error, st.atPos,
                  "the stop " + st.name + " at " + metres(st.at) + " lies behind the train's start at " +
                      metres(c.start) +
                      ": the train never reaches it; move the stop, or the start ([run] "
                      "start_position)");
        } else if (const std::string starts = startsAtWords(c.s, i); !starts.empty()) {
            Proposal p{Severity::Warning, st.atPos, starts, std::string("; ") + kOriginAdvice};
            p.fixes.push_back(stopLeftOut(c.s, i));
            p.lookAt = kOriginAdvice;
            c.offer(std::move(p));
        }
        if (const std::string beyond = beyondEndWords(c.s, i); !beyond.empty()) {
            Proposal p{Severity::Error, st.atPos, beyond, "; move [run] end_position past it"};
            p.fixes.push_back(endPositionPastStops(c.s));
            p.lookAt = "move [run] end_position past it";
            p.stop = i;
            c.offer(std::move(p));
        }
        if (i > 0) {
            const StopPoint& before = stops[i - 1];
            if (st.at - before.at <= std::max(st.tolerance, before.tolerance)) {
                // At the one written later in the file.
                const bool stLater = st.where.line != before.where.line
                                         ? st.where.line > before.where.line
                                         : st.where.column >= before.where.column;
                const StopPoint& later = stLater ? st : before;
                const StopPoint& other = &later == &st ? before : st;
                c.add(Severity::Error, later.atPos,
                      "the stops " + other.name + " and " + later.name + " are both at " + metres(st.at) +
                          ": the train stands there once, so one of them is never served; remove one, or "
                          "move it to its own platform");
            }
        }
    }
    // Written out of order: the run takes them by position anyway, but the file should read as
    // the line runs. Each stop written before one the train reaches first is named once.
    std::vector<const StopPoint*> written;
    for (const StopPoint& st : stops)
        written.push_back(&st);
    std::sort(written.begin(), written.end(), [](const StopPoint* a, const StopPoint* b) {
        return a->where.line != b->where.line ? a->where.line < b->where.line
                                              : a->where.column < b->where.column;
    });
    std::vector<const StopPoint*> nearestAfter(written.size(), nullptr);
    for (size_t i = written.size(); i-- > 1;) {
        const StopPoint* next = written[i];
        const StopPoint* later = i + 1 < written.size() ? nearestAfter[i] : nullptr;
        nearestAfter[i - 1] = later == nullptr || next->at <= later->at ? next : later;
    }
    for (size_t i = 0; i < written.size(); ++i) {
        const StopPoint* st = written[i];
        const StopPoint* first = nearestAfter[i];
        if (first == nullptr || first->at >= st->at) continue;
        c.add(
            Severity::Warning, st->where,
            "the stop " + st->name + " (at " + metres(st->at) + ") is written before the stop " +
                first->name + " (at " + metres(first->at) +
                "), which the train reaches first; the run takes the stops in position order: write them in "
                "that order");
    }
}

// Gives the index into a beacon's list of source places, which has the order of the kind's fields.
// `name` is in the hyphen spelling. A name that is not found gives 0, so a finding would then
// point at the first field.
size_t fieldIndex(int32_t type, std::string_view name) {
    for (const beacons::BeaconKind& k : beacons::beaconKinds()) {
        if (k.type != type) continue;
        for (size_t i = 0; i < k.fields.size(); ++i) {
            if (k.fields[i].name == name) return i;
        }
    }
    return 0;
}

/// Each stopping point the train takes aims TASC at the next stop ahead of it; each stop the ATO
/// serves needs one.
void checkStoppingPoints(Context& c) {
    const std::vector<StopPoint>& stops = c.s.stops;
    const int32_t cars = c.s.train.spec.cars;
    const size_t distanceField = fieldIndex(BEACON_STOPPING_POINT, "distance");
    const size_t minCarsField = fieldIndex(BEACON_STOPPING_POINT, "min-cars");
    std::vector<bool> served(stops.size(), false);
    std::vector<std::vector<Diagnostic>> otherTrains(stops.size());
    for (const RouteBeacon& b : c.s.beacons) {
        if (b.type != BEACON_STOPPING_POINT || b.at < c.start) continue;
        if (c.limit && b.at > *c.limit) continue;
        const StoppingPoint p = decodeStoppingPoint(b.data);
        const double target = b.at + p.distance;
        // The stop ahead; a beacon at a platform that aims beyond it is for the next one.
        auto ahead = std::lower_bound(stops.begin(), stops.end(), b.at,
                                      [](const StopPoint& st, double at) { return st.at < at; });
        if (ahead != stops.end() && std::fabs(ahead->at - b.at) <= ahead->tolerance &&
            target > ahead->at + ahead->tolerance) {
            ++ahead;
        }
        if (!stoppingPointApplies(p, cars)) {
            if (ahead != stops.end()) {
                const std::string range = std::to_string(p.minCars) + " to " + std::to_string(p.maxCars);
                otherTrains[static_cast<size_t>(ahead - stops.begin())].push_back(
                    {Severity::Note,
                     b.fields[minCarsField],
                     "the stopping point at " + metres(b.at) +
                         (p.minCars > p.maxCars
                              ? " applies to no train (minimum cars " + std::to_string(p.minCars) +
                                    ", maximum " + std::to_string(p.maxCars) + ")"
                              : " is for trains of " + range + " cars"),
                     {}});
            }
            continue;
        }
        const std::string aims = "this stopping point aims at " + metres(target) + " (the beacon at " +
                                 metres(b.at) + " + " + std::to_string(p.distance) + " m)";
        if (ahead == stops.end()) {
            c.add(Severity::Warning, b.fields[distanceField],
                  aims +
                      ", where no stop is: TASC brakes the train to a stand there; add the [[route.stop]] it "
                      "is "
                      "for, or remove the beacon");
            continue;
        }
        const size_t k = static_cast<size_t>(ahead - stops.begin());
        served[k] = true;
        const double miss = target - ahead->at;
        if (std::fabs(miss) <= ahead->tolerance) continue;
        const double wanted = ahead->at - b.at;
        Proposal tried{Severity::Error, b.fields[distanceField],
                       aims + ", " + metres(std::fabs(miss)) + (miss < 0.0 ? " short of" : " past") +
                           " the stop " + ahead->name + " at " + metres(ahead->at) + ", outside its " +
                           sim::fixed(ahead->tolerance, 2) + " m tolerance",
                       ""};
        tried.stop = k;
        std::string fix;
        if (wanted >= 0.0 && wanted <= 9999.0 && wanted == std::floor(wanted)) {
            tried.fixes.push_back(beaconField(b, "distance", static_cast<int32_t>(wanted)));
            const int32_t data = b.data - p.distance + static_cast<int32_t>(wanted);
            fix = !b.named
                      ? "give data = " + std::to_string(data) + " (distance " + distanceText(wanted) + ")"
                      : "give distance = " + distanceText(wanted);
            fix += ", or place the beacon at " + metres(ahead->at - p.distance);
        } else {
            fix = "place the beacon at " + metres(ahead->at - p.distance);
        }
        tried.fixes.push_back(beaconMoved(b, ahead->at - p.distance,
                                          "the beacon placed at = " + valueText(ahead->at - p.distance)));
        tried.untried = ": " + fix;
        tried.lookAt = "look at what TASC is to stop the train by at " + ahead->name;
        c.offer(std::move(tried));
    }
    if (!c.ato) return;
    // The ATO stops only where TASC brakes it; without a stopping point it runs through.
    double previous = c.start;
    for (size_t k = 0; k < stops.size(); ++k) {
        const StopPoint& st = stops[k];
        // Stops the train never reaches, or shares with the one before, have their own findings.
        const bool shared =
            k > 0 && st.at - stops[k - 1].at <= std::max(st.tolerance, stops[k - 1].tolerance);
        const bool reached = st.at + st.tolerance >= c.start && std::fabs(st.at - c.start) > st.tolerance &&
                             !(c.s.run.endPosition && st.at > *c.s.run.endPosition) && !shared;
        if (reached && !served[k]) {
            const double place = std::max(previous, st.at - 500.0);
            Proposal p{Severity::Error, st.where,
                       "no stopping-point beacon for this " + std::to_string(cars) +
                           "-car train lies before the stop " + st.name + " at " + metres(st.at) +
                           ": under ATO the train runs through it",
                       "; place a stopping_point beacon before it, e.g. at = " + decimal(place) +
                           " with distance = " + distanceText(std::round(st.at - place))};
            if (std::round(st.at - place) <= 9999.0)
                p.fixes.push_back(stoppingPointAdded(place, std::round(st.at - place)));
            p.lookAt = "look at where TASC can take the train from to stop it at " + st.name;
            p.stop = k;
            c.offer(std::move(p), std::move(otherTrains[k]));
        }
        previous = st.at;
    }
}

/// Driver actions that come after the run has ended.
void checkDriver(Context& c) {
    const sim::RunSettings& run = c.s.run;
    for (const DriverAction& a : c.s.actions) {
        const sim::Trigger& t = a.trigger;
        if (t.kind == TriggerKind::Time && t.value >= run.duration - 1e-9) {
            Proposal p{Severity::Warning, a.triggerPos,
                       "this action at " + seconds(t.value) + " comes at or after the end of the run at " +
                           seconds(run.duration) + " ([run] duration): it never happens",
                       "; make the run longer or the action earlier"};
            // A run that ends at its last stop ends there however long it may last: no one change.
            if (!run.endAtLastStop) p.fixes.push_back(durationPast(t.value));
            p.lookAt = "make the run longer or the action earlier";
            c.offer(std::move(p));
        } else if (t.kind == TriggerKind::Position && c.limit && t.value > *c.limit) {
            c.add(Severity::Warning, a.triggerPos,
                  "this action at " + metres(t.value) + " lies beyond where the run ends (" + c.end.what +
                      "): it never happens");
        } else if (t.kind == TriggerKind::AfterStop && run.endAtLastStop && !c.s.stops.empty() &&
                   t.stop == c.s.stops.back().name && t.value * 1000.0 >= sim::kRunOnAfterLastStopMs) {
            Proposal p{Severity::Warning, a.triggerPos,
                       "the run ends " + seconds(sim::kRunOnAfterLastStopMs / 1000.0) +
                           " after the doors close at the last stop, " + t.stop + ", so this action " +
                           seconds(t.value) + " after them never happens",
                       "; set [run] end_at_last_stop = false (with a duration) to see it"};
            p.fixes.push_back(
                {"[run] end_at_last_stop = false", [](Scenario& x) { x.run.endAtLastStop = false; }});
            p.lookAt = "look at how long the run goes on ([run] duration)";
            c.offer(std::move(p));
        }
    }
}

/// A train whose notch counts do not fit together: the plug-in takes them as given.
void checkTrain(Context& c) {
    const VehicleSpec& v = c.s.train.spec;
    const auto at = [&](const char* key) {
        const SourcePos p = c.s.placeOf(std::string("train.") + key);
        return p.line != 0 ? p : c.s.train.where;
    };
    // A cancel notch equal to the brake notches is accepted. The words "(when not given)" tell the
    // author that the number is a default and stands nowhere in the file.
    if (v.cancelNotch > v.brakeNotches) {
        c.add(Severity::Error, at("cancel_notch"),
              "cancel_notch " + std::to_string(v.cancelNotch) +
                  (c.s.placeOf("train.cancel_notch").line == 0 ? " (when not given)" : "") +
                  " is above brake_notches " + std::to_string(v.brakeNotches) +
                  ": ATC and TASC brake from the cancel notch up, so they would ask for a notch beyond the "
                  "service brake; give a cancel_notch from 0 to " +
                  std::to_string(v.brakeNotches));
    }
    // The emergency brake is notch brakeNotches + 1. If even that is below the holding notch, a
    // standstill hold asks for a notch the train lacks. If it equals the holding notch, a hold
    // applies the emergency brake, which is the second case. The two exclude each other, so a
    // train gets at most one of these warnings.
    if (v.brakeNotches + 1 < kHoldingNotch) {
        c.add(Severity::Warning, at("brake_notches"),
              "with " + std::to_string(v.brakeNotches) +
                  " service brake notch, the emergency brake is notch " + std::to_string(v.brakeNotches + 1) +
                  ", but the cab's standstill holds (cab off, doors open, the "
                  "stowed controller, the ATO at a stand) ask for notch " +
                  std::to_string(kHoldingNotch) + ", which this train does not have; give it at least " +
                  std::to_string(kHoldingNotch - 1) + " service notches");
    } else if (v.brakeNotches + 1 == kHoldingNotch) {
        c.add(Severity::Warning, at("brake_notches"),
              "with " + std::to_string(v.brakeNotches) + " service brake notches, notch " +
                  std::to_string(kHoldingNotch) +
                  " is the emergency brake, so the cab's standstill holds (cab off, doors open, the stowed "
                  "controller, the ATO at a stand) apply the emergency brake; give the train at least " +
                  std::to_string(kHoldingNotch) + " service notches");
    }
    if (v.mediumNotch > v.brakeNotches) {
        c.add(Severity::Warning, at("medium_notch"),
              "medium_notch " + std::to_string(v.mediumNotch) + " is above brake_notches " +
                  std::to_string(v.brakeNotches) + ": the train has no such notch; give one from 0 to " +
                  std::to_string(v.brakeNotches));
    }
}

/// The reading's findings; with `proposals`, those that offer a change keep it there to be tried.
std::vector<Diagnostic> readFindings(const Scenario& s, std::vector<Proposal>* proposals) {
    std::vector<Diagnostic> out;
    Context c{s, s.run.startPosition, routeEnd(s), std::nullopt, drivesByAto(s), out, proposals};
    if (s.run.endPosition) {
        c.limit = *s.run.endPosition;
    } else if (c.end.at) {
        c.limit = *c.end.at + sim::kStopCaptureWindow;
    }
    checkTrain(c);
    checkBeacons(c);
    checkSignals(c);
    checkStops(c);
    checkStoppingPoints(c);
    checkDriver(c);
    RouteProfile profile = routeProfile(s);
    for (Diagnostic& d : profile.findings)
        out.push_back(std::move(d));
    if (proposals != nullptr) {
        for (Proposal& p : profile.proposals)
            proposals->push_back(std::move(p));
    }
    sortByPlace(out);
    return out;
}

}  // namespace

std::vector<Diagnostic> checkScenario(const Scenario& s) { return readFindings(s, nullptr); }

std::vector<Diagnostic> checkAndRun(const Scenario& read) {
    // A stop written in kilometres: the rest is checked, and run, with it in metres, so that no
    // finding follows the slip.
    // A stop the train serves as written is meant where it stands, however near the start.
    std::optional<UnitSlip> slip = suspectUnitSlip(read);
    std::optional<Trial> asWritten;
    if (slip) {
        asWritten = runTrial(read);
        if (asWritten->ran && slip->stop < asWritten->run.stops.size() &&
            asWritten->run.stops[slip->stop].served)
            slip.reset();
    }
    const Scenario s = slip ? mendUnitSlip(read, *slip) : read;
    std::vector<Proposal> proposals;
    std::vector<Diagnostic> found = readFindings(s, &proposals);
    const Trial run = slip || !asWritten ? runTrial(s) : std::move(*asWritten);
    if (!run.ran) {
        if (slip) found.push_back(unitSlipFinding(read, *slip, *asWritten, run, false));
        found.push_back({Severity::Note, {}, "the scenario was not run: " + run.notRun, {}});
        return found;
    }
    std::vector<Fix> runFixes;
    std::vector<Diagnostic> ofRun = runFindings(s, run, &runFixes);
    // The run as the author will have it once the run's own changes are made.
    std::optional<Trial> mendedRun;
    const auto runWithFixes = [&]() -> const Trial& {
        if (!mendedRun) {
            Scenario mended = s;
            for (const Fix& fix : runFixes)
                fix.apply(mended);
            mendedRun = runFixes.empty() ? run : runTrial(mended);
        }
        return *mendedRun;
    };
    // The slip mended is a change like the others: said with what the run then comes to.
    if (slip) found.push_back(unitSlipFinding(read, *slip, *asWritten, runWithFixes(), !runFixes.empty()));
    // A finding of the run at a line the reading has a finding for says more, and its fix is tried.
    for (Diagnostic& d : ofRun) {
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const Diagnostic& x) {
                                       return d.where.line != 0 && x.where.line == d.where.line &&
                                              x.severity != Severity::Note;
                                   }),
                    found.end());
        found.push_back(std::move(d));
    }
    // The reading's own changes, tried on what the run left of them, with the run's own changes
    // made: the run as the author will have it once those are. Each try is a run, so only the
    // findings that are printed are tried; past them the changes keep their untried words.
    sortByPlace(found);
    for (size_t i = 0; i < found.size() && i < output::kMaxFindingsShown; ++i) {
        Diagnostic& d = found[i];
        for (const Proposal& p : proposals) {
            if (p.severity != d.severity || p.where.line != d.where.line ||
                p.where.column != d.where.column || p.message() != d.message)
                continue;
            if (p.fixes.empty()) break;
            d.message = triedMessage(s, runFixes, runWithFixes(), p, checkScenario);
            break;
        }
    }
    return found;
}

FileCheck checkText(const std::string& text, const std::string& path, bool run) {
    FileCheck f;
    f.path = path;
    f.readable = true;
    f.text = text;
    sim::ScenarioRead read = sim::readScenario(text, path);
    for (const sim::ScenarioMessage& m : read.faults)
        f.diagnostics.push_back({Severity::Error, m.where, m.message, {}});
    f.unshownFaults = read.unshownFaults;
    f.unshown = read.unshown;
    if (read.scenario) {
        // What the reader only notes is worth a warning in a check, unless the check has its own,
        // fuller word on the same place (the train's notch counts).
        std::vector<Diagnostic> found = run ? checkAndRun(*read.scenario) : checkScenario(*read.scenario);
        for (const sim::ScenarioMessage& m : read.notes) {
            const bool said = std::any_of(found.begin(), found.end(), [&](const Diagnostic& d) {
                return d.where.line == m.where.line && d.where.column == m.where.column;
            });
            if (!said) f.diagnostics.push_back({Severity::Warning, m.where, m.message, {}});
        }
        f.diagnostics.insert(f.diagnostics.end(), std::make_move_iterator(found.begin()),
                             std::make_move_iterator(found.end()));
        sortByPlace(f.diagnostics);
        f.scenario = std::move(read.scenario);
    }
    return f;
}

FileCheck checkFile(const std::string& path, bool run) {
    std::string error;
    const std::optional<std::string> text = sim::scenarioText(path, error);
    if (!text) {
        FileCheck f;
        f.path = path;
        f.readError = error;
        return f;
    }
    return checkText(*text, path, run);
}

int runCheckCommand(const CheckCommand& command, std::ostream& out, std::ostream& err) {
    size_t errors = 0;
    size_t warnings = 0;
    size_t unreadable = 0;
    // A folder stands for the scenarios in it, as for railcab sim.
    const output::NamedFiles named = output::filesNamed(command.files, ".toml", "scenario");
    for (const std::string& note : named.notes)
        err << "railcab check: " << note << '\n';
    if (!named.error.empty()) {
        err << "railcab check: " << named.error << '\n';
        return kCheckCannotRun;
    }
    for (const std::string& path : named.files) {
        const FileCheck f = checkFile(path, !command.noRun);
        if (!f.readable) {
            err << f.readError << '\n';
            ++unreadable;
            continue;
        }
        const SourceLines lines(f.text);
        // The findings of a file are printed up to the reader's own cap and counted past it: a route
        // of a million beacons with one mistake each says what it is and how often.
        size_t printed = 0;
        for (const Diagnostic& d : f.diagnostics) {
            if (printed < output::kMaxFindingsShown) printDiagnostic(err, path, lines, d);
            ++printed;
            errors += d.severity == Severity::Error ? 1 : 0;
            warnings += d.severity == Severity::Warning ? 1 : 0;
        }
        if (printed > output::kMaxFindingsShown) {
            const size_t more = printed - output::kMaxFindingsShown;
            err << output::printable(path) << ": " << more << (more == 1 ? " more finding" : " more findings")
                << " not shown (only the first " << output::kMaxFindingsShown
                << " are); the count below is of "
                << "every one\n";
        }
        if (f.unshownFaults > 0) {
            err << output::printable(path) << ": " << f.unshown << '\n';
            errors += f.unshownFaults;
        }
        if (command.profile && f.scenario) {
            out << output::printable(path) << ": the route speed the ATC applies, section by section\n"
                << profileTable(routeProfile(*f.scenario));
        }
    }
    // The count is of what was checked: after a file that could not be read, "0 errors" would
    // read as a pass.
    const size_t checked = named.files.size() - unreadable;
    if (checked > 0) {
        std::string count = countText(errors, warnings);
        if (named.files.size() > 1)
            count += " in " + std::to_string(checked) + (checked == 1 ? " file" : " files");
        if (unreadable > 0) count += "; " + std::to_string(unreadable) + " could not be read";
        err << count << '\n';
    }
    if (unreadable > 0) return kCheckCannotRun;
    if (errors > 0 || (command.strict && warnings > 0)) return kCheckFailed;
    return kCheckPassed;
}

}  // namespace railcab::check
