// The run's failures traced to their causes: a stand to the section, beacon or driver action
// that made it, an ATO start to what kept the first button from taking, a stop missed to the
// tolerance, the train or the driver's brake point, the run cut short to its duration. Each fix is
// made to a copy of the scenario and run again; it is offered only when that failure is gone.
#include "check/run_findings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "cab/keys.h"
#include "check/fixes.h"
#include "core/constants.h"
#include "protection/atc_profile.h"
#include "runs/checked_run.h"
#include "sim/stands.h"
#include "trackside/beacon.h"

namespace railcab::check {

namespace {

using sim::ActionKind;
using sim::DriverAction;
using sim::HoldKind;
using sim::RouteBeacon;
using sim::Scenario;
using sim::SourcePos;
using sim::Stand;
using sim::StopPoint;
using sim::StopResult;
using sim::TriggerKind;

/// Failures followed one after the other, each with the fixes of those before it made.
constexpr int kMaxRounds = 6;
/// Runs a hand-driven brake point is moved in, towards the stop.
constexpr int kBrakePointTries = 5;

// Times are worded with one decimal and places with two, by metresText below; the unit is part of
// the text, so callers add none.
std::string secondsText(double v) { return sim::fixed(v, 1) + " s"; }
std::string metresText(double v) { return sim::fixed(v, 2) + " m"; }

/// A failure traced to its cause.
struct Cause {
    // No cause in this file changes it, so runFindings reports each traced failure as an error.
    Severity severity = Severity::Error;
    // A line of 0 means that no place is known. runFindings then leaves the cause out of its check
    // for a place already reported.
    SourcePos where;
    std::string what;
    // The functions in here capture values, indices or copies, not references into the scenario
    // they were worked out from. runFindings replaces that scenario as soon as a fix works, and
    // hands the fix on to its caller, so a reference would dangle.
    std::vector<Fix> fixes;  ///< tried in order; the first that works is offered
    std::string lookAt;      ///< what to look at when none works
    size_t stop = kNoStop;   ///< the stop whose outcome a fix is told by
};

/// The last beacon of `type` the front has passed at `position`, from the start on.
const RouteBeacon* lastBeacon(const Scenario& s, int32_t type, double position,
                              const std::function<bool(const RouteBeacon&)>& also = {}) {
    // When several beacons match, the last in the list wins, also among beacons at one position.
    // Nothing is returned when none matches, and an empty `also` accepts them all.
    const RouteBeacon* found = nullptr;
    for (const RouteBeacon& b : s.beacons) {
        // Stopping here relies on the beacons being in position order; a beacon listed after a
        // farther one would be missed.
        if (b.at > position) break;
        // A beacon behind the start is not counted, since the train's front begins beyond it and
        // never passes it. One exactly at the start counts.
        if (b.type == type && b.at >= s.run.startPosition && (!also || also(b))) found = &b;
    }
    return found;
}

// The comparison is strict: a beacon exactly at `after` is not the next one. A caller that wants
// it included passes a position a hair smaller, as noAtcSpeed does with the start. Unlike
// lastBeacon, this does not look at where the train starts.
const RouteBeacon* nextBeacon(const Scenario& s, int32_t type, double after) {
    for (const RouteBeacon& b : s.beacons) {
        if (b.type == type && b.at > after) return &b;
    }
    return nullptr;
}

/// The place of a [train] or [run] key, or its table's header when it was not given.
SourcePos keyPlace(const Scenario& s, const std::string& key, SourcePos fallback) {
    const SourcePos p = s.placeOf(key);
    return p.line != 0 ? p : fallback;
}

// This and noAtcForStart give the closing clause that noAtcSpeed takes as `held`. It starts in
// lower case and has no full stop because it is joined on after a comma or a colon.
std::string atcEmergencyFrom(double time) {
    return "the ATC has no speed for the train and holds the emergency brake from " + secondsText(time) +
           ", so the train never leaves";
}

std::string noAtcForStart(double time) {
    return "the ATC has no speed for the train, so the ATO start at " + secondsText(time) +
           " does not complete (it needs an ATC advance speed above 15 km/h) and the train never leaves";
}

/// The speeds an aspect gives, or nothing for one the train does not know.
const AspectSpeeds* aspectSpeeds(int32_t aspect) {
    // The pointer leads into the table itself, so the caller owns nothing. A null result means an
    // unknown aspect, which differs from a known aspect whose start speed is negative because it
    // gives none.
    for (const AspectRow& r : kSignalAspects) {
        if (r.aspect == aspect) return &r.speeds;
    }
    return nullptr;
}

/// The ATC has no speed at `position`: the signal there gives none, the train starts past its
/// first section beacon, or it meets none.
Cause noAtcSpeed(const Scenario& s, double position, const std::string& held) {
    // The possible causes are tested in a fixed order and the first that fits is returned: the
    // signal in force, a missing signal, a section beacon behind the start, one ahead of it, then
    // none at all. A later test may therefore take for granted that the earlier ones did not fit.
    Cause c;
    const double start = s.run.startPosition;
    const sim::SignalSection* signal = nullptr;
    for (const sim::SignalSection& sec : s.signals) {
        // There is no break, so the last section starting at or before the position stays, which
        // is the one in force when the sections are in position order. The small margin keeps a
        // section that starts right at the position from being lost to rounding.
        if (sec.from <= position + 1e-9) signal = &sec;
    }
    if (signal != nullptr) {
        const AspectSpeeds* speeds = aspectSpeeds(signal->aspect);
        if (speeds == nullptr || speeds->start < 0.0f) {
            c.where = signal->aspectPos;
            c.what = "aspect " + std::to_string(signal->aspect) +
                     (speeds == nullptr ? " is not one the train knows" : " gives no signal speed") +
                     ", so from " + metresText(signal->from) + " " + held;
            // The fix works on a copy of the scenario, where the pointer `signal` would still lead
            // to the original. The index finds the same section in the copy, as long as no earlier
            // change reorders the sections.
            const size_t i = static_cast<size_t>(signal - s.signals.data());
            // The first guess is that the leading hundred was left off: an aspect written as 9 is
            // tried as 109, then as 110.
            for (const int32_t guess : {signal->aspect + 100, 110}) {
                const AspectSpeeds* g = aspectSpeeds(guess);
                // A guess is dropped when the table lacks it, when it gives no speed above 0, or
                // when it is the aspect already written, since none of these could let the train
                // go.
                if (g == nullptr || g->start <= 0.0f || guess == signal->aspect) continue;
                c.fixes.push_back({"aspect = " + std::to_string(guess),
                                   [i, guess](Scenario& x) { x.signals[i].aspect = guess; }});
            }
            c.lookAt = "give the section an aspect the train knows (101 to 112)";
            return c;
        }
    }
    // A section beacon has been passed, so the route speed is there and the missing half is the
    // signal. Without such a beacon the search goes on below to the section beacons.
    if (signal == nullptr && lastBeacon(s, BEACON_ATC_SECTION, position) != nullptr) {
        // The ATC sections give a route speed; no signal section gives the train an aspect.
        c.lookAt = "let a [[route.section]] with the aspect the signal shows start at or before " +
                   metresText(start);
        if (s.signals.empty()) {
            c.what = "the route has no [[route.section]], so the train has no signal aspect and " + held;
            c.fixes.push_back({"a [[route.section]] from = " + valueText(start) + " with aspect = 110",
                               [start](Scenario& x) {
                                   // Assigning replaces the whole list, which loses nothing
                                   // because this branch is taken only when the route has no
                                   // signal section.
                                   x.signals.assign(1, sim::SignalSection{start, 110, {}, {}, {}});
                               }});
            return c;
        }
        const sim::SignalSection& first = s.signals.front();
        c.where = first.fromPos;
        c.what = "the first signal section starts at " + metresText(first.from) +
                 ", after the train's start at " + metresText(start) +
                 ", so the train has no signal aspect there and " + held;
        // The first section is stretched back to the start, keeping its aspect. Index 0 exists
        // because the empty list was dealt with above.
        c.fixes.push_back(
            {"from = " + valueText(start), [start](Scenario& x) { x.signals[0].from = start; }});
        return c;
    }
    // The loop keeps the last match, so `behind` is the nearest section beacon before the start.
    // lastBeacon cannot find it, as it leaves out what lies behind the start.
    const RouteBeacon* behind = nullptr;
    for (const RouteBeacon& b : s.beacons) {
        if (b.type == BEACON_ATC_SECTION && b.at < start) behind = &b;
    }
    if (behind != nullptr) {
        const RouteBeacon& b = *behind;
        c.where = keyPlace(s, "run.start_position", b.atPos);
        c.what = "the train starts at " + metresText(start) + ", past the ATC section beacon at " +
                 metresText(b.at) + " (line " + std::to_string(b.where.line) +
                 "), which it never passes: " + held;
        // Two ways to bring beacon and start together: the start goes back to the beacon, or else
        // the beacon comes forward to the start. With a beacon at 0 and a start at 50, the first
        // try is start_position = 0 and the second puts the beacon at 50.
        c.fixes.push_back(
            {"start_position = " + valueText(b.at), [at = b.at](Scenario& x) { x.run.startPosition = at; }});
        c.fixes.push_back(beaconMoved(
            b, start,
            "the beacon at line " + std::to_string(b.where.line) + " placed at = " + valueText(start)));
        return c;
    }
    // nextBeacon leaves out a beacon exactly at the position given, so the search begins just
    // below the start. The test that follows tells a beacon ahead of the start from one lying
    // right on it.
    const RouteBeacon* ahead = nextBeacon(s, BEACON_ATC_SECTION, start - 1e-9);
    if (ahead != nullptr && ahead->at > start) {
        c.where = ahead->atPos;
        c.what = "the first ATC section beacon lies at " + metresText(ahead->at) +
                 ", ahead of the train's start at " + metresText(start) + ": " + held;
        c.lookAt = "place an ATC section beacon at or before " + metresText(start);
        c.fixes.push_back(beaconMoved(*ahead, start, "at = " + valueText(start)));
        return c;
    }
    // The beacon lies on the start itself, so its place does not explain the missing speed. No
    // change can be derived from that, and the finding just says where to look.
    if (ahead != nullptr) {
        c.what = "the ATC has no speed for the train at " + metresText(position) + ": " + held;
        c.lookAt = "look at the signal sections and ATC section beacons before " + metresText(position);
        return c;
    }
    // With no section beacon to move, there is no data to build a fix from, and no place in the
    // scenario to point to.
    c.what = "no ATC section beacon lies on the route: " + held;
    c.lookAt = "place an atc_section beacon at or before the start, " + metresText(start);
    return c;
}

/// The ATC brakes the train to a stand: the section in force gives it no speed there.
Cause atcStand(const Scenario& s, const Stand& st) {
    Cause c;
    const std::string stood =
        "the train stands at " + metresText(st.position) + " from " + secondsText(st.from);
    const RouteBeacon* b = lastBeacon(s, BEACON_ATC_SECTION, st.position);
    // Without a section beacon passed there is no section to blame, so the stand is explained as a
    // missing ATC speed.
    if (b == nullptr) return noAtcSpeed(s, st.position, atcEmergencyFrom(st.from));
    const AtcSection a = decodeAtcSection(b->data);
    const RouteBeacon* next = nextBeacon(s, BEACON_ATC_SECTION, b->at);
    // The position is taken just below the beacon's own, because lastBeacon counts a beacon at the
    // position itself and would return `b` again.
    const RouteBeacon* before = lastBeacon(s, BEACON_ATC_SECTION, b->at - 1e-6);
    if (a.start == 0) {
        c.where = b->fields[1];
        c.what = "this ATC section starts at 0 km/h, so from " + metresText(b->at) +
                 " the ATC allows the train no speed and brakes it to a stand: " + stood;
        // Start speeds are tried in this order: the section's own end speed, its advance speed,
        // then the start speed of the section before. Zeros are skipped: with end 0, advance 45
        // and a previous start of 65, the tries are 45 and 65.
        for (const int32_t v :
             {a.end, a.advance, before != nullptr ? decodeAtcSection(before->data).start : 0}) {
            if (v > 0) c.fixes.push_back(beaconField(*b, "start", v));
        }
        // The section must run out before another takes over. One at 1000 m with length 400 ends
        // at 1400 m: with the next beacon at 1500 m the train is held short of it, while a next
        // beacon at 1400 m or nearer rules this case out.
        c.lookAt = "give the section a start speed";
    } else if (a.end == 0 && a.length > 0 && (next == nullptr || b->at + a.length < next->at)) {
        c.where = b->fields[2];
        c.what =
            "this ATC section has no end speed and ends at " + metresText(b->at + a.length) +
            ", before the next section beacon, so the ATC brakes the train to a stand at its end: " + stood;
        if (next != nullptr) {
            const int32_t nextStart = decodeAtcSection(next->data).start;
            if (nextStart > 0) c.fixes.push_back(beaconField(*b, "end", nextStart));
            // The other way is to stretch the section to the next beacon. beaconField takes a
            // whole number, so this is offered only for a whole gap of up to 999 m: a gap of 500
            // gives length = 500, a gap of 500.5 gives no such fix.
            const double gap = next->at - b->at;
            if (gap <= 999.0 && gap == std::floor(gap))
                c.fixes.push_back(beaconField(*b, "length", static_cast<int32_t>(gap)));
        }
        c.lookAt = "give it an end speed";
    } else {
        // Neither field explains the stand by itself, so the finding points to the beacon as a
        // whole and offers no change.
        c.where = b->where;
        c.what = "under this ATC section the ATC brakes the train to a stand: " + stood;
        c.lookAt = "compare the route speed with `railcab check --profile`, and the signal sections there";
    }
    return c;
}

/// The power rail is switched off and not on again before the train stands.
Cause deadRail(const Scenario& s, const Stand& st) {
    Cause c;
    const RouteBeacon* off = lastBeacon(s, BEACON_POWER_RAIL, st.position);
    const std::string stood = "the train stands at " + metresText(st.position) + " from " +
                              secondsText(st.from) + " with no traction";
    // The last power-rail beacon passed did not switch the rail off, so the beacons do not explain
    // the dead rail and no one of them is named.
    if (off == nullptr || off->data != POWERRAIL_OFF) {
        c.what = stood + ", the power rail dead under it";
        c.lookAt = "look at the power-rail beacons before " + metresText(st.position);
        return c;
    }
    c.where = off->fields[0];
    c.what = "the power rail is switched off here, at " + metresText(off->at) + ", and not on again before " +
             stood;
    // The power-rail beacon before the one that switches off. If it switches on, the pair reads
    // on, then off, which leaves the rail dead from the second beacon onward; a gap needs off,
    // then on. With on at 1200 and off at 1300, the swap makes the rail dead from 1200 to 1300.
    const RouteBeacon* on = lastBeacon(s, BEACON_POWER_RAIL, off->at - 1e-6);
    if (on != nullptr && on->data == POWERRAIL_ON) {
        c.what += "; with the beacon at " + metresText(on->at) +
                  " switching it on, the two look the wrong way round";
        // The beacons are remembered by where they are written, because pointers into this
        // scenario would not lead into the copy that is changed.
        const sim::SourcePos onAt = on->where, offAt = off->where;
        c.fixes.push_back({"the two swapped (rail = \"off\" at " + valueText(on->at) + ", rail = \"on\" at " +
                               valueText(off->at) + ")",
                           [onAt, offAt](Scenario& x) {
                               RouteBeacon* first = writtenBeacon(x, onAt);
                               RouteBeacon* second = writtenBeacon(x, offAt);
                               // Both must be found before either is changed, so that the pair is
                               // never left half swapped.
                               if (first == nullptr || second == nullptr) return;
                               first->data = POWERRAIL_OFF;
                               second->data = POWERRAIL_ON;
                           }});
    }
    c.lookAt = "switch the rail on again after the gap with a power_rail beacon (rail = \"on\")";
    return c;
}

/// The driver action that fired at `time` (s of run time), of `kind`.
const DriverAction* actionAt(const Scenario& s, const Trial& t, ActionKind kind, double time) {
    // The first action of the kind is the fallback when no time matches, as for an action
    // triggered by position. The result is null only when the scenario has no action of that kind.
    const DriverAction* first = nullptr;
    for (const DriverAction& a : s.actions) {
        if (a.kind != kind) continue;
        if (first == nullptr) first = &a;
        // The run sees an action at a frame, not at its written instant, so times are compared
        // with a small margin.
        if (a.trigger.kind == TriggerKind::Time && std::fabs(a.trigger.value - time) < 0.011) return &a;
        if (a.trigger.kind == TriggerKind::AfterStop) {
            for (const StopResult& st : t.run.stops) {
                // An action tied to a stop has no time of its own: it is counted from when the
                // doors closed there. With the doors closed at 95.0 s and a value of 20, it is
                // expected at 115.0 s. A stop not served has no such moment and is passed over.
                if (st.stop.name == a.trigger.stop && st.served &&
                    std::fabs(st.doorsClose + a.trigger.value - time) < 0.051)
                    return &a;
            }
        }
    }
    return first;
}

Cause atoStart(const Scenario& s, const Trial& t, const sim::AtoStartFailure& f) {
    Cause c;
    const DriverAction* a = actionAt(s, t, ActionKind::AtoStart, f.time);
    if (a != nullptr) c.where = a->triggerPos;
    const std::string start = "the ATO start at " + secondsText(f.time);
    const std::string result = ", so it does not complete and the train does not leave";
    // The index stands for the action in the copy a fix changes. It is 0 when no action was found,
    // so it may be used only after `a` has been checked, as the doors-open case does.
    const size_t ai = a != nullptr ? static_cast<size_t>(a - s.actions.data()) : 0;
    switch (f.refusal) {
        case ATO_START_DOORS_OPEN: {
            // When the doors close after the press, the start can come a little after.
            double closed = -1.0;
            // The earliest timed door closing after the press is wanted; -1 stands for none found.
            // Closings with another kind of trigger are not considered, as their time is not
            // written in the scenario.
            for (const DriverAction& d : s.actions) {
                if (d.kind == ActionKind::DoorsClose && d.trigger.kind == TriggerKind::Time &&
                    d.trigger.value > f.time && (closed < 0.0 || d.trigger.value < closed))
                    closed = d.trigger.value;
            }
            c.what = start + " comes while the doors are open" +
                     (closed >= 0.0 ? " (they close at " + secondsText(closed) + ")" : std::string()) +
                     ", and the ATO starts only with the doors closed" + result;
            // Only a start triggered by time can be moved by changing its value to a time. With
            // the doors closing at 30 s it is tried at 32 s.
            if (closed >= 0.0 && a != nullptr && a->trigger.kind == TriggerKind::Time) {
                const double later = closed + 2.0;
                c.fixes.push_back({"time = " + valueText(later),
                                   [ai, later](Scenario& x) { x.actions[ai].trigger.value = later; }});
            }
            c.lookAt = "close the doors before the start (a [[driver]] action with doors = \"close\")";
            break;
        }
        case ATO_START_NOT_IDLE: {
            int ups = 0;
            // Counts single presses with a written time before the start. Presses made as a key
            // held down, or triggered otherwise, are not in the number the message gives.
            for (const DriverAction& d : s.actions) {
                if (d.kind == ActionKind::Key && d.value == KEY_MODE_UP &&
                    d.trigger.kind == TriggerKind::Time && d.trigger.value < f.time)
                    ++ups;
            }
            c.what = start + " finds the ATO not engaged: the mode selector went up " + std::to_string(ups) +
                     (ups == 1 ? " time" : " times") +
                     " before it, and after the master switch it takes three steps (cab on, ATC, ATO)" +
                     result;
            // One added press can help only when exactly one of the three steps is missing. It
            // goes in a second before the start, so a start earlier than 1 s is left alone: its
            // press would fall before time 0.
            if (a != nullptr && f.time >= 1.0 && ups == 2) {
                const double when = f.time - 1.0;
                c.fixes.push_back(
                    {"a [[driver]] action with key = \"mode_up\" at time = " + valueText(when) + " before it",
                     [when](Scenario& x) {
                         DriverAction up;
                         up.trigger = {TriggerKind::Time, when, ""};
                         up.kind = ActionKind::Key;
                         up.value = KEY_MODE_UP;
                         x.actions.push_back(up);
                     }});
            }
            c.lookAt = "engage the ATO with the mode selector (key = \"mode_up\" after ATC) before the start";
            break;
        }
        case ATO_START_LOW_ADVANCE:
            // A negative advance speed means the ATC has no speed at all, which is a matter of
            // missing beacons or signals. An advance speed that exists but is too low is blamed on
            // the section's own field below.
            if (f.advance < 0.0f) return noAtcSpeed(s, f.position, noAtcForStart(f.time));
            if (const RouteBeacon* b = lastBeacon(s, BEACON_ATC_SECTION, f.position)) {
                c.where = b->fields[3];
                c.what = start + " comes where " + f.why + result;
                c.lookAt = "give this section an advance speed above 15 km/h";
            } else {
                return noAtcSpeed(s, f.position, noAtcForStart(f.time));
            }
            break;
        case ATO_START_NOT_PERMITTED:
            if (const RouteBeacon* b = lastBeacon(s, BEACON_ATO_PERMISSION, f.position))
                c.where = b->fields[0];
            c.what = start + " comes where " + f.why + result;
            c.lookAt = "permit the ATO here (an ATO permission beacon with data 1)";
            break;
        default:
            c.what = atoStartFailureWords(f) + result;
            c.lookAt = "look at the cab's state before the start in the report's event list";
            break;
    }
    return c;
}

/// The brake action of a hand-driven approach to the stop `k`: the last brake the driver applies
/// by position after the stop before it, which brings the train to its stand.
const DriverAction* brakePoint(const Scenario& s, size_t k) {
    // The stretch runs from the stop before, or from the train's start for the first stop. Its
    // beginning is left out and the stop itself counts, so a brake applied right at the previous
    // stop does not belong to this approach.
    const double from = k > 0 ? s.stops[k - 1].at : s.run.startPosition;
    const DriverAction* last = nullptr;
    for (const DriverAction& a : s.actions) {
        if (a.kind == ActionKind::Brake && a.trigger.kind == TriggerKind::Position &&
            a.trigger.value > from && a.trigger.value <= s.stops[k].at &&
            (last == nullptr || a.trigger.value >= last->trigger.value))
            last = &a;
    }
    // If the last brake action is a release, with value 0, it did not bring the train to a stand
    // and there is no brake point to move. With brake 5 at 1800 m and brake 0 at 1950 m the result
    // is null, not the action at 1800 m.
    return last != nullptr && last->value > 0 ? last : nullptr;
}

size_t stopIndex(const Scenario& s, const std::string& name) {
    for (size_t i = 0; i < s.stops.size(); ++i) {
        if (s.stops[i].name == name) return i;
    }
    return kNoStop;
}

void brakePointFixes(const Scenario& s, const Trial& t, size_t k, Cause& c);

/// A stand within reach of its stop, outside the tolerance: the tolerance, the train, the
/// stopping point or the driver's brake point.
Cause stopMissed(const Scenario& s, const Trial& t, size_t k) {
    // Causes are tested from the most certain on: a tolerance of zero, a hand-applied brake, the
    // train's own braking under TASC, the stopping point's aim. What fits none of them is told
    // with the stop's place and no fix.
    Cause c;
    c.stop = k;
    const StopResult& r = t.run.stops[k];
    const StopPoint& p = s.stops[k];
    const std::string stands = "the train stops " + sim::againstPoint(r.error) + " " + p.name +
                               ", outside its " + sim::fixed(p.tolerance, 2) +
                               " m tolerance, so the doors stay shut";
    if (p.tolerance <= 0.0) {
        c.lookAt =
            "give the stop a tolerance the train can keep (0.35 to 1 m is usual), and look at what brings "
            "the train " +
            sim::againstPoint(r.error) + " it";
        c.where = p.tolerancePos;
        c.what =
            "a tolerance of 0 m asks the train to stop exactly on its point, which no train does: " + stands;
        for (const double tol : {0.5, 1.0}) {
            // Only a tolerance that covers the present miss is worth a run: a miss of 0.3 m gives
            // 0.5 and then 1, a miss of 0.6 m gives 1 alone.
            if (tol >= std::fabs(r.error))
                c.fixes.push_back({"tolerance = " + valueText(tol), [p, tol](Scenario& x) {
                                       if (StopPoint* st = writtenStop(x, p)) st->tolerance = tol;
                                   }});
        }
        return c;
    }
    // The stopping point TASC took, when it aims outside the tolerance, before what TASC makes of it.
    const RouteBeacon* b = lastBeacon(s, BEACON_STOPPING_POINT, p.at, [&](const RouteBeacon& x) {
        // A stopping point meant for another train length is passed over, so the one found is the
        // last that this train takes.
        return stoppingPointApplies(decodeStoppingPoint(x.data), s.train.spec.cars);
    });
    // The aim is the beacon's place plus its distance. A beacon at 1500 m with distance 480 aims
    // at 1980 m, which is 20 m off a stop at 2000 m and so elsewhere for a tolerance of 0.5 m.
    const bool aimedElsewhere =
        b != nullptr && std::fabs(b->at + decodeStoppingPoint(b->data).distance - p.at) > p.tolerance;
    // The driver is taken as the cause only when TASC did not brake at any time in the run;
    // otherwise the two cannot be told apart here.
    if (const DriverAction* a = brakePoint(s, k); a != nullptr && t.summary.tascBrake.count == 0) {
        c.where = a->triggerPos;
        c.what = "the driver brakes at " + metresText(a->trigger.value) + " (brake " +
                 std::to_string(a->value) + ") and " + stands;
        c.lookAt =
            "a hand-driven stop moves about as far as its brake point does, and more at speed: move "
            "this brake point, or brake in two steps";
        brakePointFixes(s, t, k, c);
        return c;
    }
    if (t.summary.tascBrake.count > 0 && std::fabs(r.error) < 5.0 && !aimedElsewhere) {
        const VehicleSpec& v = s.train.spec;
        c.where = keyPlace(s, "train.cancel_notch", s.train.where);
        c.what =
            "TASC brings this train (cancel notch " + std::to_string(v.cancelNotch) +
            ", lowest brake notch " +
            (s.train.brakeDeceleration.empty() ? std::string("?") : valueText(s.train.brakeDeceleration[0])) +
            " km/h/s) to a stand " + sim::againstPoint(r.error) + " " + p.name + ", outside its " +
            sim::fixed(p.tolerance, 2) + " m tolerance, so the doors stay shut";
        // At most two higher cancel notches are tried, and none above the train's highest brake
        // notch: from cancel notch 1 with 7 brake notches, these are 2 and 3.
        for (int32_t n = v.cancelNotch + 1; n <= std::min(v.brakeNotches, v.cancelNotch + 2); ++n)
            c.fixes.push_back(
                {"cancel_notch = " + std::to_string(n), [n](Scenario& x) { x.train.spec.cancelNotch = n; }});
        // A wider tolerance comes last, so it is offered only when no cancel notch works. It is
        // the miss plus 0.25 m, rounded up to a tenth: a miss of 0.62 m gives 0.87 and so 0.9.
        c.fixes.push_back({"tolerance = " + valueText(std::ceil((std::fabs(r.error) + 0.25) * 10.0) / 10.0) +
                               " for " + p.name,
                           [p, tol = std::ceil((std::fabs(r.error) + 0.25) * 10.0) / 10.0](Scenario& x) {
                               if (StopPoint* st = writtenStop(x, p)) st->tolerance = tol;
                           }});
        c.lookAt =
            "what decides how close TASC stops is the cancel notch, the lowest brake notch's deceleration "
            "and the frame time, against the stop's tolerance";
        return c;
    }
    // TASC aimed elsewhere: the stopping point the train took.
    if (b != nullptr) {
        const StoppingPoint sp = decodeStoppingPoint(b->data);
        c.where = b->fields[2];
        c.what = "this stopping point aims TASC at " + metresText(b->at + sp.distance) + ": " + stands;
        // The distance that would aim the beacon at the stop. It must be a whole number from 0 to
        // 9999 to be written in the field: a stop 480 m beyond the beacon gives distance = 480,
        // one 480.5 m beyond gives no fix.
        const double wanted = p.at - b->at;
        if (wanted >= 0.0 && wanted <= 9999.0 && wanted == std::floor(wanted))
            c.fixes.push_back(beaconField(*b, "distance", static_cast<int32_t>(wanted)));
        c.lookAt = "aim the stopping point at the stop";
        return c;
    }
    c.where = p.where;
    c.what = stands;
    c.lookAt = "look at how the train is brought to this stop";
    return c;
}

/// The brake point of a hand-driven stop moved until the train stops within the tolerance.
void brakePointFixes(const Scenario& s, const Trial& t, size_t k, Cause& c) {
    const DriverAction* a = brakePoint(s, k);
    // The same conditions under which stopMissed calls this. Without a brake point, or with TASC
    // braking too, moving the action would not move the stop predictably.
    if (a == nullptr || t.summary.tascBrake.count != 0) return;
    const size_t ai = static_cast<size_t>(a - s.actions.data());
    const double tolerance = s.stops[k].tolerance;
    // Where the train stops with the brake point at `at`; NaN where it does not stand near the stop.
    const auto stopsAt = [&](double at) {
        // Every call runs the whole scenario again. The search makes at most 25 such runs: 5 in
        // the secant and 20 in the close look after it.
        Scenario trial = s;
        trial.actions[ai].trigger.value = at;
        const Trial r = runTrial(trial);
        // A run in which the stop was not reached has no error to steer by; NaN tells the search
        // so.
        const bool near = r.ran && k < r.run.stops.size() && r.run.stops[k].reached;
        return near ? r.run.stops[k].error : std::numeric_limits<double>::quiet_NaN();
    };
    const auto offer = [&](double at) {
        c.fixes.push_back(
            {"at = " + valueText(at), [ai, at](Scenario& x) { x.actions[ai].trigger.value = at; }});
    };
    const auto tenth = [](double v) { return std::round(v * 10.0) / 10.0; };
    // The stop moves about as the brake point does: a secant on the two last tries, the brake
    // point kept to a tenth of a metre as an author writes it.
    double x0 = a->trigger.value, e0 = t.run.stops[k].error;
    // The first try shifts the brake point by the whole miss: braking at 1900 m and stopping 3.2 m
    // too far gives 1896.8 m.
    double x1 = tenth(x0 - e0);
    for (int i = 0; i < kBrakePointTries; ++i) {
        const double e1 = stopsAt(x1);
        // The try that failed is dropped before x0 is moved on, so the close look below still
        // starts from the last point with a known result.
        if (std::isnan(e1)) break;
        if (std::fabs(e1) <= tolerance) return offer(x1);
        // The slope is how far the brake point moved for each metre the stop moved. If 1900 gave
        // 3.2 and 1896.8 gives 0.8, it is 3.2 / 2.4, about 1.33, and the next try is 1896.8 -
        // 1.07, rounded to 1895.7. When the two errors are all but equal, 1 is used to keep from
        // dividing by nearly zero.
        const double slope = std::fabs(e1 - e0) > 1e-6 ? (x1 - x0) / (e1 - e0) : 1.0;
        x0 = x1;
        e0 = e1;
        x1 = tenth(x1 - e1 * slope);
    }
    // A frame's run makes the stop jump: look a metre either side of the last try.
    for (int d = 1; d <= 10; ++d) {
        // The nearest places are tried first, 0.1 m before and after, then 0.2 m, out to 1 m. The
        // search ends at the first that stops within the tolerance, so it adds one fix at most;
        // with none, the cause keeps an empty list.
        for (const double at : {tenth(x0 - d / 10.0), tenth(x0 + d / 10.0)}) {
            const double e = stopsAt(at);
            if (!std::isnan(e) && std::fabs(e) <= tolerance) return offer(at);
        }
    }
}

/// The run's duration ends it with the train still on its way.
Cause durationShort(const Scenario& s, const Trial& t, size_t k) {
    Cause c;
    // The outcome of a longer run is told for the run as a whole, not for the stop named in the
    // message.
    c.stop = kNoStop;
    c.where = keyPlace(s, "run.duration", SourcePos{});
    const StopPoint& p = s.stops[k];
    c.what = "the run's duration (" + secondsText(s.run.duration) + ") ends it with the train running at " +
             metresText(t.run.endPosition) + ", " + sim::againstPoint(t.run.endPosition - p.at) + " " +
             p.name;
    // How long the run takes, from a run with room to finish.
    Scenario longer = s;
    // Four times the written duration, held to the longest run the simulator takes at its default
    // frame time: 300 s becomes 1200 s if that limit allows it.
    longer.run.duration = std::min(s.run.duration * 4.0, sim::longestRunDuration(sim::SimOptions{}.frameMs));
    const Trial full = runTrial(longer);
    // When the run is done: it ends at its last stop, or (going on past it) as long after it as
    // one that ends there.
    std::optional<double> done;
    // Two ways to know when the run is done. If it ended at its last stop, its own length counts.
    // If it went on past a last stop it served, the time is taken from the doors closing there,
    // with the run-on constant turned from milliseconds into seconds.
    if (full.ran && full.run.end == sim::RunEnd::LastStop) {
        done = full.summary.runTime;
    } else if (full.ran && !full.run.stops.empty() && full.run.stops.back().served) {
        done = full.run.stops.back().doorsClose + sim::kRunOnAfterLastStopMs / 1000.0;
    }
    // When even the long run does not finish, no duration can be worked out and none is offered.
    if (done) {
        // Half a minute to spare, then up to the next full ten seconds: a run done at 412.3 s
        // gives 442.3 and so duration = 450.
        const double needed = std::ceil((*done + 30.0) / 10.0) * 10.0;
        c.fixes.push_back(
            {"duration = " + valueText(needed), [needed](Scenario& x) { x.run.duration = needed; }});
    }
    c.lookAt = "give the run a longer duration";
    return c;
}

/// TASC brings the train to a stand away from the stop it makes for: the stopping point it took.
Cause tascElsewhere(const Scenario& s, const Stand& st) {
    Cause c;
    const size_t k = stopIndex(s, st.stop);
    c.stop = k;
    // The search goes back from where the train stands, not from the stop, because a beacon beyond
    // the stand has not been passed and cannot have aimed this one.
    const RouteBeacon* b = lastBeacon(s, BEACON_STOPPING_POINT, st.position, [&](const RouteBeacon& x) {
        return stoppingPointApplies(decodeStoppingPoint(x.data), s.train.spec.cars);
    });
    const std::string stood = "the train stands at " + metresText(st.position) + ", " +
                              sim::againstPoint(st.stopError) + " " + st.stop + ", from " +
                              secondsText(st.from);
    // Without a stopping point or a stop of that name, there is nothing to aim and nothing to aim
    // at, so no change is offered.
    if (b == nullptr || k == kNoStop) {
        c.what = "TASC brings the train to a stand where no stop is: " + stood;
        c.lookAt = "look at the stopping-point beacons before it";
        return c;
    }
    const StoppingPoint sp = decodeStoppingPoint(b->data);
    c.where = b->fields[2];
    c.what = "this stopping point aims TASC at " + metresText(b->at + sp.distance) +
             ", where no stop is: " + stood;
    // Either the distance is changed or the beacon is moved. For a beacon at 1500 m with distance
    // 450 and a stop at 2000 m, the tries are distance = 500, then the beacon at 1550 m. The move
    // does not need a whole number, so it is there even when the first is not.
    const double wanted = s.stops[k].at - b->at;
    if (wanted >= 0.0 && wanted <= 9999.0 && wanted == std::floor(wanted))
        c.fixes.push_back(beaconField(*b, "distance", static_cast<int32_t>(wanted)));
    const double placed = s.stops[k].at - sp.distance;
    c.fixes.push_back(beaconMoved(*b, placed, "the beacon placed at = " + valueText(placed)));
    c.lookAt = "aim the stopping point at " + st.stop;
    return c;
}

Cause standCause(const Scenario& s, const Trial& t, const Stand& st) {
    // What holds the train is asked first, as ATC and power-rail causes apply wherever it stands.
    // The cases that break go on to the checks below: a missed stop, the cab, the reverser, and at
    // last the driver's actions.
    switch (st.hold.kind) {
        case HoldKind::AtcEmergency:
            return noAtcSpeed(s, st.position, atcEmergencyFrom(st.from));
        case HoldKind::Atc:
            return atcStand(s, st);
        case HoldKind::NoTraction:
            return deadRail(s, st);
        case HoldKind::Tasc:
            // Under TASC, a stand inside the capture window counts as an attempt at the stop and
            // is left to stopMissed. One outside it is a matter of where TASC was aimed.
            if (!st.stop.empty() && std::fabs(st.stopError) > sim::kStopCaptureWindow)
                return tascElsewhere(s, st);
            break;
        default:
            break;
    }
    if (!st.stop.empty() && std::fabs(st.stopError) <= sim::kStopCaptureWindow) {
        const size_t k = stopIndex(s, st.stop);
        // The stop's index in the scenario is used for the run's results too, so both lists must
        // have the same order. The bounds check covers a run with fewer results.
        if (k != kNoStop && k < t.run.stops.size() && t.run.stops[k].reached && !t.run.stops[k].served)
            return stopMissed(s, t, k);
    }
    Cause c;
    c.what = "the train stands at " + metresText(st.position) + " from " + secondsText(st.from) +
             ", held by " + sim::holdWords(st.hold);
    // A key pressed once and a key held down both count as the driver working the master switch.
    const bool masterSwitch = std::any_of(s.actions.begin(), s.actions.end(), [](const DriverAction& a) {
        return (a.kind == ActionKind::Key || a.kind == ActionKind::KeyDown) && a.value == KEY_MASTER_SWITCH;
    });
    if (st.hold.kind == HoldKind::CabOff && !masterSwitch) {
        c.what += ": no [[driver]] action brings the cab up";
        c.lookAt =
            "add [[driver]] actions with key = \"master_switch\", then key = \"mode_up\" (cab on, ATC, ATO)";
        return c;
    }
    const bool reverserSet = std::any_of(s.actions.begin(), s.actions.end(), [](const DriverAction& a) {
        return a.kind == ActionKind::Reverser && a.value != 0;
    });
    if (st.hold.kind == HoldKind::ReverserNeutral && !reverserSet) {
        c.what += ": no [[driver]] action puts the reverser forward";
        // Before the cab comes up, as a driver sets it.
        double first = 0.5;
        // `first` ends as the earliest timed action, but no later than 0.5 s. With the first
        // action at 1 s the reverser is set at 0.5 s; with one at 0.2 s it is set at 0, so as not
        // to come after it.
        for (const DriverAction& a : s.actions) {
            if (a.trigger.kind == TriggerKind::Time) first = std::min(first, a.trigger.value);
        }
        const double when = first >= 0.5 ? 0.5 : 0.0;
        c.fixes.push_back(
            {"a [[driver]] action with reverser = 1 at time = " + valueText(when), [when](Scenario& x) {
                 DriverAction forward;
                 forward.trigger = {TriggerKind::Time, when, ""};
                 forward.kind = ActionKind::Reverser;
                 forward.value = 1;
                 x.actions.push_back(forward);
             }});
        c.lookAt = "add a [[driver]] action with reverser = 1 before the start";
        return c;
    }
    // The driver's action last before it, or last while it lasts when the train never left.
    const double until = st.atStart ? st.from + st.seconds : st.from;
    const DriverAction* last = nullptr;
    for (const DriverAction& a : s.actions) {
        const bool before = (a.trigger.kind == TriggerKind::Time && a.trigger.value <= until) ||
                            (a.trigger.kind == TriggerKind::Position && a.trigger.value <= st.position);
        // The match latest in the list's order is kept, not the latest in time. Actions triggered
        // after a stop match neither test and are not pointed to.
        if (before) last = &a;
    }
    if (last != nullptr) c.where = last->triggerPos;
    c.lookAt = st.atStart ? "look at what the driver does to start the train"
                          : "look at what the driver does before then";
    return c;
}

/// A stop the train runs through: under the ATO, no stopping point for this train before it.
Cause ranThrough(const Scenario& s, const Trial& t, size_t k) {
    Cause c;
    c.stop = k;
    const StopPoint& p = s.stops[k];
    if (sim::behindStart(p, s.run.startPosition)) {
        // Behind the start: the train never comes to it; start it where the line begins.
        c.where = p.atPos;
        // In the reading's words, which say the same.
        c.what = "the stop " + p.name + " at " + metres(p.at) + " lies behind the train's start at " +
                 metres(s.run.startPosition) + ": the train never reaches it";
        // The beginning of the line is taken as the smallest position among the stop, the beacons
        // and the signal sections. With a stop at 200 m, a start at 500 m and a beacon at 0, the
        // fix is start_position = 0.
        double begins = p.at;
        for (const RouteBeacon& b : s.beacons)
            begins = std::min(begins, b.at);
        for (const sim::SignalSection& sec : s.signals)
            begins = std::min(begins, sec.from);
        // The new start must lie before the stop by more than its tolerance. Otherwise the train
        // would start at the stop, and still not be seen coming to a stand there.
        if (begins < p.at - p.tolerance)
            c.fixes.push_back({"[run] start_position = " + valueText(begins),
                               [begins](Scenario& x) { x.run.startPosition = begins; }});
        c.lookAt = "move the stop, or the start ([run] start_position)";
        return c;
    }
    if (const std::string starts = startsAtWords(s, k); !starts.empty()) {
        // At the start: the run never sees the train come to a stand there.
        c.where = p.atPos;
        c.what = starts;
        c.fixes.push_back(stopLeftOut(s, k));
        c.lookAt = kOriginAdvice;
        return c;
    }
    c.where = p.where;
    c.what = "the train runs through " + p.name + " without standing within " +
             sim::fixed(sim::kStopCaptureWindow, 0) + " m of it";
    c.lookAt = "look at the stopping-point beacon before it, or the driver's brake point";
    const double from = k > 0 ? s.stops[k - 1].at : s.run.startPosition;
    const RouteBeacon* aimed = lastBeacon(s, BEACON_STOPPING_POINT, p.at, [&](const RouteBeacon& x) {
        // Beacons before the previous stop are left out, since one of those was passed on the way
        // to that stop and says nothing about the aim at this one.
        return x.at >= from && stoppingPointApplies(decodeStoppingPoint(x.data), s.train.spec.cars);
    });
    if (aimed != nullptr) {
        // TASC took a stopping point, and it aims away from the stop.
        const StoppingPoint sp = decodeStoppingPoint(aimed->data);
        const double target = aimed->at + sp.distance;
        // The aim is right, so the beacon is not to blame; the general words set above stand,
        // without a fix.
        if (std::fabs(target - p.at) <= p.tolerance) return c;
        c.where = aimed->fields[2];
        c.what = "this stopping point aims TASC at " + metresText(target) + ", " +
                 sim::againstPoint(target - p.at) + " " + p.name + ": " + c.what;
        const double wanted = p.at - aimed->at;
        if (wanted >= 0.0 && wanted <= 9999.0 && wanted == std::floor(wanted))
            c.fixes.push_back(beaconField(*aimed, "distance", static_cast<int32_t>(wanted)));
        c.lookAt = "aim the stopping point at " + p.name;
        return c;
    }
    // When no ATO start was completed, a missing stopping point does not explain the miss, and the
    // advice stays general.
    if (t.run.atoStartsCompleted == 0) return c;
    c.what += ": under the ATO only TASC stops the train, and no stopping-point beacon for this " +
              std::to_string(s.train.spec.cars) + "-car train lies between " + metresText(from) + " and it";
    // The new beacon goes 500 m before the stop, but not before the previous one. For a stop at
    // 2000 m after one at 1200 m it lies at 1500 m with distance 500; after one at 1700 m, at 1700
    // m with distance 300.
    const double place = std::max(from, p.at - 500.0);
    const double distance = std::round(p.at - place);
    if (distance >= 0.0 && distance <= 9999.0) c.fixes.push_back(stoppingPointAdded(place, distance));
    return c;
}

/// A stop beyond [run] end_position: the run ends before the train gets there, in the reading's words.
Cause beyondEnd(const Scenario& s, size_t k) {
    Cause c;
    c.stop = k;
    c.where = s.stops[k].atPos;
    c.what = beyondEndWords(s, k);
    c.fixes.push_back(endPositionPastStops(s));
    c.lookAt = "move [run] end_position past it";
    return c;
}

Cause causeOf(const Scenario& s, const Trial& t, const Failure& f) {
    // A stop beyond the end position is checked before the kind of failure is looked at: the run
    // ends before the train can get there, so tracing beacons or brake points would name the wrong
    // cause.
    if ((f.kind == Failure::Kind::Stop || f.kind == Failure::Kind::LastStand) &&
        !beyondEndWords(s, f.index).empty())
        return beyondEnd(s, f.index);
    // What f.index counts depends on the kind: failed ATO starts, emergency brakings, unplanned
    // stands, or stops. It must be used with the list of its own case.
    switch (f.kind) {
        case Failure::Kind::AtoStart:
            return atoStart(s, t, t.run.atoStartFailures[f.index]);
        case Failure::Kind::Emergency: {
            const sim::EmergencyApplication& e = t.summary.emergencyBrakes[f.index];
            // This tests whether the text begins with "ATC: ". Other emergency brakings are
            // reported with their cause as given and no fix.
            if (e.cause.rfind("ATC: ", 0) == 0) return noAtcSpeed(s, e.position, atcEmergencyFrom(e.time));
            Cause c;
            c.what = "the emergency brake at " + metresText(e.position) + ", " + secondsText(e.time) + ": " +
                     e.cause;
            c.lookAt = "look at the report's event list around then";
            return c;
        }
        case Failure::Kind::Stand:
            return standCause(s, t, t.run.unplannedStands[f.index]);
        case Failure::Kind::Stop: {
            const StopResult& r = t.run.stops[f.index];
            if (r.reached) {
                return stopMissed(s, t, f.index);
            }
            return ranThrough(s, t, f.index);
        }
        case Failure::Kind::LastStand:
            // The value is taken without a check, so a failure of this kind must come with a last
            // stand recorded for its stop.
            return standCause(s, t, *t.run.stops[f.index].lastStand);
        case Failure::Kind::Duration:
            return durationShort(s, t, f.index);
    }
    return {};
}

/// Whether the failure `f` of `before` is gone from `after`: the run passes, or goes wrong only
/// further on.
bool gone(const Trial& before, const Failure& f, const Trial& after) {
    if (!after.ran) return false;
    if (after.passed()) return true;
    const std::optional<Failure> g = after.firstFailure();
    // What is left are failed expectations with no place on the route. The change counts as a help
    // only if there are fewer of them than before.
    if (!g) return after.failed.size() < before.failed.size();
    // The first failure must now lie more than 1 m further on. After a failure at 1500 m, one at
    // 1500.6 m is taken as the same failure, slightly shifted, and one at 1700 m as a new one.
    return g->position > f.position + 1.0;
}

}  // namespace

std::optional<UnitSlip> suspectUnitSlip(const Scenario& s) {
    // The scale of the line: the farthest stop or beacon.
    double far = 0.0;
    for (const StopPoint& p : s.stops)
        far = std::max(far, p.at);
    for (const RouteBeacon& b : s.beacons)
        far = std::max(far, b.at);
    // On a line shorter than 1000 m a small number is an ordinary position in metres, so nothing
    // is suspected.
    if (far < 1000.0) return std::nullopt;
    for (size_t i = 0; i < s.stops.size(); ++i) {
        const double at = s.stops[i].at;
        // The place read as kilometres, turned into metres and rounded to a centimetre to clear
        // away what the multiplication leaves: 1.61235 becomes 1612.35.
        const double meant = std::round(at * 1000.0 * 100.0) / 100.0;
        // A stop the train starts at is its origin, whatever its place.
        if (!startsAtWords(s, i).empty()) continue;
        // The reading as kilometres must also make sense on this line: ahead of the train's start
        // and at most 1000 m beyond the farthest point. With the farthest at 12000 m, a stop at
        // 12.5 would mean 12500 m and is suspected; one at 14.5 is not. The first such stop is
        // returned.
        if (at > 0.0 && at < 100.0 && meant > s.run.startPosition && meant <= far + 1000.0)
            return UnitSlip{i, meant};
    }
    return std::nullopt;
}

Scenario mendUnitSlip(const Scenario& s, const UnitSlip& slip) {
    Scenario m = s;
    m.stops[slip.stop].at = slip.meant;
    // The mended stop usually moves down the list, and other code here reads the stops as being in
    // position order. After the sort slip.stop no longer stands for the same stop, so a caller
    // must find it again.
    std::stable_sort(m.stops.begin(), m.stops.end(),
                     [](const StopPoint& a, const StopPoint& b) { return a.at < b.at; });
    return m;
}

Diagnostic unitSlipFinding(const Scenario& s, const UnitSlip& slip, const Trial& run, const Trial& mended,
                           bool withRunFixes) {
    const StopPoint& p = s.stops[slip.stop];
    Diagnostic d;
    d.where = p.atPos;
    // If the run passes as it is written, the small number may be meant, so the finding only
    // warns.
    d.severity = run.passed() ? Severity::Warning : Severity::Error;
    d.message = "at = " + valueText(p.at) + " for the stop " + p.name +
                " reads as metres, but the rest of the line is in metres up to thousands: it looks like "
                "kilometres (" +
                valueText(slip.meant) + " m)";
    if (!mended.ran) {
        d.message += "; give the stop's place in metres";
        return d;
    }
    // The stop in the mended run, where it now stands in position order.
    size_t k = kNoStop;
    // The index from before the mending is of no use after the sort, so the stop is found by its
    // name; with two stops of one name the later one is taken.
    for (size_t i = 0; i < mended.run.stops.size(); ++i) {
        if (mended.run.stops[i].stop.name == p.name) k = i;
    }
    const std::string with = "with at = " + valueText(slip.meant) +
                             (withRunFixes ? ", and the changes the run's findings offer," : "");
    // Changing the unit alone did not get the train to serve the stop, so the message says so
    // instead of telling an outcome at the stop.
    if (k == kNoStop || !mended.run.stops[k].served) {
        d.message += "; " + with + " the train still does not serve " + p.name +
                     ": give the stop's place in metres, and look at how the train is brought to it (the "
                     "stopping point before it, or the driver's brake point)";
        return d;
    }
    d.message += ": " + with + " " + cameTo(mended, k, "the run then fails on ");
    return d;
}

std::vector<Diagnostic> runFindings(const Scenario& s, const Trial& run, std::vector<Fix>* offered) {
    std::vector<Diagnostic> out;
    if (!run.ran) return out;
    // Works on copies that move forward together: `current` holds the scenario with the fixes
    // found so far and `t` is its run. The caller's scenario and run stay as they were.
    Scenario current = s;
    Trial t = run;
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::optional<Failure> f = t.firstFailure();
        // No failure has a place, so nothing can be traced or tried. Each failed expectation is
        // reported and the rounds end; a run that passed has none, and adds nothing.
        if (!f) {
            // A failure with no place on the route: an [expect] bound the run did not keep.
            for (const sim::Expectation& e : t.failed)
                out.push_back({Severity::Error,
                               {},
                               "when the train runs: expectation " + e.name + " fails: " + e.text,
                               {}});
            break;
        }
        const Cause c = causeOf(current, t, *f);
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Diagnostic& d) {
            return d.where.line == c.where.line && d.where.column == c.where.column && c.where.line != 0;
        });
        // The same place coming up again means the rounds go in a circle, with a fix leading back
        // to a cause already reported. Causes with no place are not compared, and for those the
        // limit on rounds ends the loop.
        if (seen) break;
        std::string message = "when the train runs: " + c.what;
        std::optional<Trial> fixed;
        for (const Fix& fix : c.fixes) {
            // Each fix starts from a fresh copy, so one that did not help leaves nothing behind
            // for the next.
            Scenario trial = current;
            fix.apply(trial);
            Trial r = runTrial(trial);
            if (!gone(t, *f, r)) continue;
            // The message is made before `current` is replaced, since stopAfter needs both the
            // scenario before the fix and the one after it to find the stop again.
            message += ": with " + fix.text + " " +
                       cameTo(r, stopAfter(current, c.stop, trial),
                              "that failure is gone, and the run then fails on ");
            current = std::move(trial);
            fixed = std::move(r);
            // A caller that passes no list just gets the findings. The fixes are added in the
            // order they were made, and each was tried on top of those before it.
            if (offered != nullptr) offered->push_back(fix);
            break;
        }
        if (!fixed) {
            message += noFixHelps(c.fixes, c.lookAt);
        }
        out.push_back({c.severity, c.where, std::move(message), {}});
        // Without a fix, another round would meet the same failure in the same run, and what lies
        // further on cannot be judged.
        if (!fixed) break;
        t = std::move(*fixed);
    }
    return out;
}

}  // namespace railcab::check
