// What a run came to.
#include "results/summary.h"

#include "output/files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/constants.h"
#include "core/state.h"
#include "version.h"

namespace railcab::sim {

namespace {

/// A lamp or condition on this frame: a new spell when it comes on, and the frame's time in it.
/// True on the frame a spell begins.
bool spell(Spells& sp, bool& on, bool now, double dt) {
    // Only the change from off to on counts, while every lit frame adds its time, the first
    // included. With dt 0.02, a lamp lit for three frames in a row gives count 1 and 0.06 s. The
    // caller keeps one `on` flag per lamp and must call on every frame, dark ones too, or two
    // spells would merge into one.
    const bool begins = now && !on;
    if (begins) ++sp.count;
    if (now) sp.seconds += dt;
    on = now;
    return begins;
}

/// What asked for an emergency brake that begins on this frame.
std::string emergencyCause(const FrameView& f, int32_t emergencyNotch) {
    // The first test that matches names the cause, so their order is a ranking: ATC lamp, driver,
    // ATO lamp, standstill hold, then the internal states. `s` can be null, which is why the last
    // two tests check it before reading a state.
    const PluginState* s = f.internal;
    if (f.panel[PANEL_LAMP_ATC_EMG] != 0)
        return "ATC: it has no speed for the train (" + noAtcSpeedWhy(s) + ")";
    // The driver's own handle is compared here, not the returned brake in `handles.brake`, which
    // the plug-in may have set higher.
    if (f.record.driverBrake >= emergencyNotch) return "the driver's emergency brake";
    if (f.panel[PANEL_LAMP_ATO] == PANEL_ATO_RED) return "the ATO: the ATC has no speed for the train";
    // frame() asks for a cause only when the ATC emergency lamp is lit or the returned brake is at
    // or above the emergency notch. The lamp has returned above, so a brake equal to kHoldingNotch
    // here means the emergency notch is no higher than the holding notch. The speed must be within
    // 0.5 of zero in either direction.
    if (f.record.handles.brake == kHoldingNotch && std::fabs(f.record.speed) <= 0.5f) {
        // A train of one or two service notches: the plug-in's standstill hold is its emergency brake.
        return "a standstill hold of the plug-in (brake notch " + std::to_string(kHoldingNotch) +
               "), at or beyond this train's emergency notch " + std::to_string(emergencyNotch);
    }
    if (s != nullptr && s->atoState == ATO_IDLE)
        return "the ATO's hold: the ATO was idle while the train moved";
    if (s != nullptr && s->TBCState == TBC_STOW && s->atoState == ATO_DISABLED)
        return "the cab's hold: the controller was stowed while the train moved";
    // Reached when no test above matched, including when there is no internal state to look at.
    return "the plug-in";
}

}  // namespace

// Must come before the first frame(): it sets the frame length that every spell adds, 20 ms giving
// 0.02 s, and the start time and emergency notch that frame() reads. The totals are not reset, so
// one object gathers one run.
void SummaryFigures::begin(const RunStart& start) {
    start_ = start;
    dt_ = start.frameMs / 1000.0;
}

/// The train against the braking curve the ATC compares it with (not the cab's display, which
/// shows the advance speed), and the spells of the brake and alarm lamps.
void SummaryFigures::frame(const FrameView& f) {
    const SlotArray& panel = f.panel;
    const FrameRecord& r = f.record;
    const double signedSpeed = static_cast<double>(r.speed);
    const double speed = std::fabs(signedSpeed);
    // Top speed is a magnitude, so a train rolling back at 3 km/h counts as 3.
    if (speed > maxSpeed) maxSpeed = speed;
    const double curve = static_cast<double>(r.atcCurve);
    // NaN stands for a frame without a known curve. Such a frame leaves the curve figures alone,
    // and `curveKnown` stays false if no frame had one.
    if (!std::isnan(curve)) {
        // As the ATC compares them: the signed speed, so a train rolling back is never over.
        const double over = signedSpeed - curve;
        // The maximum starts at minus infinity, so the first frame with a curve always sets it,
        // even below the curve: 60 against 65 gives -5. A later 66.5 against 65 gives 1.5 and
        // replaces it with its time and place. Of equal values the earliest is kept.
        if (over > maxOverCurve) {
            maxOverCurve = over;
            maxOverCurveTime = seconds(r.time);
            maxOverCurvePosition = r.position;
        }
        curveKnown = true;
        // Running exactly at the curve is not time over it.
        if (over > 0.0) timeOverCurve += dt_;
    }
    // spell() has to stay on the left of the &&: it must run on every frame to keep the count and
    // seconds right, also once the list is full. The list therefore stops at kMaxListed entries
    // while the count goes on. The stored curve may be NaN.
    if (spell(atcBrake, atcSrv_, panel[PANEL_LAMP_ATC_SRV] != 0, dt_) && atcInterventions.size() < kMaxListed)
        atcInterventions.push_back({seconds(r.time), r.position, signedSpeed, curve});
    spell(tascBrake, tascSrv_, panel[PANEL_LAMP_TASC_SRV] != 0, dt_);
    // From any cause: the returned brake at the emergency notch, or the ATC's emergency lamp, lit
    // also where a cab hold has put a lower notch over the ATC's emergency brake.
    const bool emergency = r.handles.brake >= start_.emergencyNotch || panel[PANEL_LAMP_ATC_EMG] != 0;
    // As above, the spell is updated before the size test. The cause is worked out only on the
    // frame the spell begins, so a brake that stays on while its reason changes remains one
    // application with its first cause.
    if (spell(emergencyBrake, emergency_, emergency, dt_) && emergencyBrakes.size() < kMaxListed)
        emergencyBrakes.push_back(
            {seconds(r.time), r.position, signedSpeed, emergencyCause(f, start_.emergencyNotch)});
    spell(vigilanceAlarm, eb_, panel[PANEL_LAMP_EB] != 0, dt_);
}

// True for an empty list, so a summary whose expectations have not been checked yet counts as met.
bool Summary::met() const {
    return std::all_of(expectations.begin(), expectations.end(), [](const Expectation& e) { return e.met; });
}

// Joins what the run itself counted with what the observer gathered frame by frame. `expectations`
// is left empty here, so it has to be filled before met() or the writers can say anything about
// them.
Summary summarize(const Scenario& scenario, const RunResult& run, const SummaryFigures& figures,
                  const std::string& pluginPath) {
    Summary s;
    s.title = scenario.title;
    s.scenarioPath = scenario.path;
    s.pluginPath = pluginPath;
    s.railcabVersion = kVersion;
    s.frameMs = run.frameMs;
    s.distance = run.distance;
    s.endPosition = run.endPosition;
    s.endSpeed = run.endSpeed;
    s.stops = run.stops;
    s.atoStartsCompleted = run.atoStartsCompleted;
    s.atoStartsTimedOut = run.atoStartsTimedOut;
    s.end = run.end;
    s.endReason = run.endReason;
    s.unplannedStands = run.unplannedStands;
    s.unplannedStandCount = run.unplannedStandCount;
    s.warnings = run.warnings;
    // The cast comes first so that the product is formed in floating point and cannot overflow an
    // integer on a long run. 15000 frames of 20 ms give 300 s.
    s.runTime = static_cast<double>(run.frameCount) * run.frameMs / 1000.0;
    s.maxSpeed = figures.maxSpeed;
    s.curveKnown = figures.curveKnown;
    s.curveFollowed = run.shadowFollowed;
    // The observer's maximum is negative for a train that stayed under the curve and minus
    // infinity when no curve was known. Neither is copied, so the summary keeps its default 0 and
    // readers test `maxOverCurve > 0.0` for "was over".
    if (figures.curveKnown && figures.maxOverCurve > 0.0) {
        s.maxOverCurve = figures.maxOverCurve;
        s.maxOverCurveTime = figures.maxOverCurveTime;
        s.maxOverCurvePosition = figures.maxOverCurvePosition;
    }
    s.timeOverCurve = figures.timeOverCurve;
    s.atcBrake = figures.atcBrake;
    s.atcInterventions = figures.atcInterventions;
    s.tascBrake = figures.tascBrake;
    s.emergencyBrake = figures.emergencyBrake;
    s.emergencyBrakes = figures.emergencyBrakes;
    s.vigilanceAlarm = figures.vigilanceAlarm;
    return s;
}

namespace {

/// A number, or null where it is not known.
std::string numberOrNull(double v, int decimals) { return std::isnan(v) ? "null" : fixed(v, decimals); }

// The object is left open after the duration, so the caller can add a list to it. Each caller must
// write the closing brace itself.
void spellsJson(std::ostream& out, const char* name, const Spells& sp) {
    out << "  " << jsonString(name) << ": {\"count\": " << sp.count
        << ", \"duration_s\": " << fixed(sp.seconds, 2);
}

const char* endName(RunEnd e) {
    switch (e) {
        case RunEnd::Duration:
            return "duration";
        case RunEnd::LastStop:
            return "last_stop";
        case RunEnd::LastStopPassed:
            return "last_stop_passed";
        case RunEnd::EndPosition:
            return "end_position";
        case RunEnd::StandLimit:
            return "stand_limit";
    }
    // The switch has no default label; this return covers a value outside the enumerators.
    return "duration";
}

// Written on one line without indent or newline, because it is used both nested inside a stop's
// object and as an item of the unplanned stands array.
void standJson(std::ostream& out, const Stand& st) {
    out << "{\"at_m\": " << fixed(st.position, 2) << ", \"from_s\": " << fixed(st.from, 2)
        << ", \"duration_s\": " << fixed(st.seconds, 2)
        << ", \"at_start\": " << (st.atStart ? "true" : "false")
        << ", \"held_by\": " << jsonString(holdName(st.hold.kind))
        << ", \"held_by_text\": " << jsonString(holdWords(st.hold));
    // The stop's name and the error against it go together: a stand with no stop name has neither
    // key.
    if (!st.stop.empty())
        out << ", \"stop\": " << jsonString(st.stop) << ", \"stop_error_m\": " << fixed(st.stopError, 2);
    out << "}";
}

/// One stop's object; what did not happen (no stand, no doors) is left out.
void stopJson(std::ostream& out, const StopResult& st) {
    out << "    {\"name\": " << jsonString(st.stop.name) << ", \"at_m\": " << fixed(st.stop.at, 2)
        << ", \"tolerance_m\": " << knownJson(st.stop.tolerance, 2)
        << ", \"verdict\": " << jsonString(verdictName(st.verdict))
        << ", \"served\": " << (st.served ? "true" : "false")
        << ", \"reached\": " << (st.reached ? "true" : "false");
    if (st.reached) {
        out << ", \"stop_error_m\": " << knownJson(st.error, 3)
            << ", \"arrival_s\": " << fixed(st.arrival, 2);
        // The timetable arrival is optional and is read only when set. Positive means late: an
        // arrival at 125.4 s against 120 s gives 5.40.
        if (st.stop.arrive) out << ", \"arrival_error_s\": " << fixed(st.arrival - *st.stop.arrive, 2);
    }
    if (st.served) {
        out << ", \"doors_open_s\": " << fixed(st.doorsOpen, 2);
        // A closing time of zero or less is taken as doors that did not close within the run, and
        // the key is left out.
        if (st.doorsClose > 0.0) out << ", \"doors_close_s\": " << fixed(st.doorsClose, 2);
    }
    out << ", \"stands\": " << st.stands;
    if (st.lastStand) {
        out << ", \"last_stood\": ";
        standJson(out, *st.lastStand);
    }
    out << "}";
}

/// `items` as a JSON array, one per line under `indent`, each written by `write`.
template <typename T, typename Write>
void arrayJson(std::ostream& out, const std::vector<T>& items, const char* indent, Write write) {
    // An empty list comes out as `[]` on the same line. Otherwise each item starts on a new line,
    // with the comma written before every item but the first, so none trails.
    out << "[";
    for (size_t i = 0; i < items.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n") << indent;
        write(items[i]);
    }
    // The closing bracket sits two columns left of the items: an indent of four spaces puts it at
    // two. `indent` must be at least two characters long, or the unsigned subtraction would wrap
    // to a huge length.
    if (!items.empty()) out << "\n" << std::string(std::char_traits<char>::length(indent) - 2, ' ');
    out << "]";
}

}  // namespace

const char* verdictName(StopVerdict v) {
    switch (v) {
        case StopVerdict::Served:
            return "served";
        case StopVerdict::StoodOutside:
            return "stood_outside";
        case StopVerdict::RanThrough:
            return "ran_through";
        case StopVerdict::NotReached:
            return "not_reached";
        case StopVerdict::BehindStart:
            return "behind_start";
    }
    return "not_reached";
}

// The JSON is put together by hand, so each piece carries its own comma and newline, and moving or
// adding a key means checking the separators around it. Strings go through jsonString.
void writeSummaryJson(const Summary& s, std::ostream& out) {
    out << "{\n";
    out << "  \"title\": " << jsonString(s.title) << ",\n";
    out << "  \"scenario\": " << jsonString(s.scenarioPath) << ",\n";
    out << "  \"plugin\": " << jsonString(s.pluginPath) << ",\n";
    out << "  \"railcab_version\": " << jsonString(s.railcabVersion) << ",\n";
    out << "  \"frame_ms\": " << s.frameMs << ",\n";
    out << "  \"run_time_s\": " << fixed(s.runTime, 2) << ",\n";
    out << "  \"distance_m\": " << fixed(s.distance, 2) << ",\n";
    out << "  \"max_speed_kmh\": " << fixed(s.maxSpeed, 2) << ",\n";
    // `end` carries the reason as free text; `end_kind` is the fixed word from endName, for
    // programs to compare.
    out << "  \"end\": " << jsonString(s.endReason) << ",\n";
    out << "  \"end_kind\": " << jsonString(endName(s.end)) << ",\n";
    out << "  \"stops\": [";
    for (size_t i = 0; i < s.stops.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n");
        stopJson(out, s.stops[i]);
    }
    out << (s.stops.empty() ? "],\n" : "\n  ],\n");
    // Separates "never over" from "over at 0 s": without an excess the time and place are null,
    // while `max_over_kmh` is still written as 0.00.
    const bool over = s.curveKnown && s.maxOverCurve > 0.0;
    out << "  \"atc_braking_curve\": {\"supervised\": " << (s.curveKnown ? "true" : "false")
        << ", \"max_over_kmh\": " << fixed(s.maxOverCurve, 2)
        << ", \"max_over_at_s\": " << (over ? fixed(s.maxOverCurveTime, 2) : "null")
        << ", \"max_over_at_m\": " << (over ? fixed(s.maxOverCurvePosition, 2) : "null")
        << ", \"time_over_s\": " << fixed(s.timeOverCurve, 2) << "},\n";
    spellsJson(out, "atc_brake", s.atcBrake);
    out << ", \"interventions\": ";
    arrayJson(out, s.atcInterventions, "    ", [&](const AtcIntervention& a) {
        // With a NaN curve the difference is NaN as well, so `curve_kmh` and `over_kmh` become
        // null together.
        out << "{\"at_s\": " << fixed(a.time, 2) << ", \"at_m\": " << fixed(a.position, 2)
            << ", \"speed_kmh\": " << fixed(a.speed, 2) << ", \"curve_kmh\": " << numberOrNull(a.curve, 2)
            << ", \"over_kmh\": " << numberOrNull(a.speed - a.curve, 2) << "}";
    });
    out << "},\n";
    spellsJson(out, "tasc_brake", s.tascBrake);
    out << "},\n";
    spellsJson(out, "emergency_brake", s.emergencyBrake);
    out << ", \"applications\": ";
    arrayJson(out, s.emergencyBrakes, "    ", [&](const EmergencyApplication& e) {
        out << "{\"at_s\": " << fixed(e.time, 2) << ", \"at_m\": " << fixed(e.position, 2)
            << ", \"speed_kmh\": " << fixed(e.speed, 2) << ", \"cause\": " << jsonString(e.cause) << "}";
    });
    out << "},\n";
    spellsJson(out, "vigilance_alarm", s.vigilanceAlarm);
    out << "},\n";
    // A negative count stands for a figure that is not known and is written as null.
    const auto count = [](int n) { return n < 0 ? std::string("null") : std::to_string(n); };
    out << "  \"ato_starts\": {\"completed\": " << count(s.atoStartsCompleted)
        << ", \"timed_out\": " << count(s.atoStartsTimedOut) << "},\n";
    out << "  \"unplanned_stands\": {\"count\": " << s.unplannedStandCount << ", \"stands\": ";
    arrayJson(out, s.unplannedStands, "    ", [&](const Stand& st) { standJson(out, st); });
    out << "},\n";
    out << "  \"warnings\": [";
    for (size_t i = 0; i < s.warnings.size(); ++i)
        out << (i == 0 ? "" : ", ") << jsonString(s.warnings[i]);
    out << "],\n";
    // met() is worked out from the list at this moment. With no expectations it gives true beside
    // an empty `checks` array.
    out << "  \"expectations\": {\"met\": " << (s.met() ? "true" : "false") << ", \"checks\": ";
    arrayJson(out, s.expectations, "    ", [&](const Expectation& e) {
        out << "{\"name\": " << jsonString(e.name) << ", \"met\": " << (e.met ? "true" : "false")
            << ", \"text\": " << jsonString(e.text) << "}";
    });
    out << "}\n}\n";
}

namespace {

/// Interventions and emergency brakes shown one by one in the terminal; summary.json lists more.
constexpr size_t kMaxPrinted = 10;

// `printed` is the number of lines actually shown, `count` the full total. A count of 37 with 10
// printed gives "27 more"; when all were shown nothing is written.
void printMore(std::ostream& out, int count, size_t printed) {
    if (count > static_cast<int>(printed))
        out << "    ... and " << count - static_cast<int>(printed) << " more (summary.json lists the first "
            << kMaxListed << ")\n";
}

/// "stop NAME at X m: ..." as the terminal shows it: one verdict a stop.
void printStop(std::ostream& out, const Summary& s, const StopResult& st) {
    out << "  stop " << output::printable(st.stop.name) << " at " << fixed(st.stop.at, 1) << " m: ";
    // Three verdicts complete their line and return. Served and StoodOutside leave the switch for
    // the shared text below, which needs an arrival and an error.
    switch (st.verdict) {
        case StopVerdict::RanThrough:
            out << "ran through: the train did not stand within " << fixed(kStopCaptureWindow, 0)
                << " m of it" << (st.ranThroughWhy.empty() ? "" : "; " + st.ranThroughWhy) << "\n";
            return;
        case StopVerdict::BehindStart:
            out << kBehindStartWords << "\n";
            return;
        case StopVerdict::NotReached:
            out << "not reached";
            if (const std::string where = notReachedWords(s, st); !where.empty()) {
                out << "; " << where;
            } else {
                out << "; the train never stood";
            }
            out << "\n";
            return;
        case StopVerdict::Served:
        case StopVerdict::StoodOutside:
            break;
    }
    // Must come before the text below, which would otherwise put NaN into the distance from the
    // point.
    if (std::isnan(st.error)) {
        // A recorded session's stop: where the doors opened, against no point the session knows.
        out << "the doors opened at " << fixed(st.doorsOpen, 1) << " s; the stopping point and its tolerance "
            << "are not known\n";
        return;
    }
    out << "stopped " << againstPoint(st.error) << " the point at " << fixed(st.arrival, 1) << " s";
    if (st.stop.arrive) out << " (" << fixed(st.arrival - *st.stop.arrive, 1) << " s against the timetable)";
    // The wording follows the verdict already reached in `served`; the error is not compared with
    // the tolerance again here.
    out << (st.served ? ", within" : ", OUTSIDE") << " the " << fixed(st.stop.tolerance, 2) << " m tolerance";
    if (st.served) {
        out << "; doors " << fixed(st.doorsOpen, 1) << "-" << fixed(st.doorsClose, 1) << " s";
    } else {
        out << ", so the doors stayed shut";
        if (!st.stoodBy.empty()) out << "; " << st.stoodBy << " brought the train to that stand";
    }
    if (st.stands > 1) out << " (" << st.stands << " stands)";
    out << "\n";
}

// `curveKnown` is tested first because the maximum is 0 both for a train without a curve and for
// one that stayed under it.
void printCurve(const Summary& s, std::ostream& out) {
    if (!s.curveKnown) {
        out << "  no ATC braking curve supervised the train\n";
    } else if (s.maxOverCurve > 0.0) {
        out << "  highest speed over the ATC braking curve: " << fixed(s.maxOverCurve, 2) << " km/h at "
            << fixed(s.maxOverCurveTime, 1) << " s, " << fixed(s.maxOverCurvePosition, 1) << " m ("
            << fixed(s.timeOverCurve, 1) << " s over it in all)\n";
    } else {
        out << "  the train kept under the ATC braking curve\n";
    }
}

void printInterventions(const Summary& s, std::ostream& out) {
    out << "  ATC brake interventions: " << s.atcBrake.count << " (" << fixed(s.atcBrake.seconds, 1)
        << " s)\n";
    // Two limits apply: the stored list may be shorter than kMaxPrinted, and no more than
    // kMaxPrinted are shown.
    for (size_t i = 0; i < s.atcInterventions.size() && i < kMaxPrinted; ++i) {
        const AtcIntervention& a = s.atcInterventions[i];
        out << "    at " << fixed(a.position, 1) << " m, " << fixed(a.time, 1) << " s: " << fixed(a.speed, 1)
            << " km/h";
        // An intervention that began without a known curve is shown by place, time and speed
        // alone.
        if (!std::isnan(a.curve)) {
            out << " against the curve's " << fixed(a.curve, 1) << " km/h (" << fixed(a.speed - a.curve, 2)
                << " over)";
        }
        out << "\n";
    }
    // Passes the lines really printed, not the length of the stored list, so that entries held in
    // the list but not shown are counted among the rest.
    printMore(out, s.atcBrake.count, std::min(s.atcInterventions.size(), kMaxPrinted));
}

void printEmergencies(const Summary& s, std::ostream& out) {
    out << "  emergency brakes: " << s.emergencyBrake.count << " (" << fixed(s.emergencyBrake.seconds, 1)
        << " s)\n";
    for (size_t i = 0; i < s.emergencyBrakes.size() && i < kMaxPrinted; ++i) {
        const EmergencyApplication& e = s.emergencyBrakes[i];
        out << "    at " << fixed(e.position, 1) << " m, " << fixed(e.time, 1) << " s, " << fixed(e.speed, 1)
            << " km/h: " << e.cause << "\n";
    }
    printMore(out, s.emergencyBrake.count, std::min(s.emergencyBrakes.size(), kMaxPrinted));
}

}  // namespace

void printSummary(const Summary& s, std::ostream& out) {
    // A scenario without a title is headed by its path.
    out << output::printable(s.title.empty() ? s.scenarioPath : s.title) << "\n";
    out << "  run time " << fixed(s.runTime, 1) << " s, " << fixed(s.distance, 1) << " m, top speed "
        << fixed(s.maxSpeed, 1) << " km/h (" << s.endReason << ")\n";
    for (const StopResult& st : s.stops)
        printStop(out, s, st);
    for (size_t i = 0; i < s.unplannedStands.size() && i < kMaxPrinted; ++i)
        out << "  " << standWords(s.unplannedStands[i]) << "\n";
    printMore(out, s.unplannedStandCount, std::min(s.unplannedStands.size(), kMaxPrinted));
    printCurve(s, out);
    printInterventions(s, out);
    out << "  TASC brake applications: " << s.tascBrake.count << " (" << fixed(s.tascBrake.seconds, 1)
        << " s)\n";
    printEmergencies(s, out);
    out << "  vigilance alarms: " << s.vigilanceAlarm.count << " (" << fixed(s.vigilanceAlarm.seconds, 1)
        << " s)\n";
    // When both counts are negative, which the JSON writes as null, the sum is not positive and
    // the line is left out, as it is for a run with no ATO starts.
    if (s.atoStartsCompleted + s.atoStartsTimedOut > 0) {
        out << "  ATO starts: " << s.atoStartsCompleted << " completed";
        if (s.atoStartsTimedOut > 0) out << ", " << s.atoStartsTimedOut << " did not complete";
        out << "\n";
    }
    printFailedExpectations(s, out);
}

std::string notReachedWords(const Summary& s, const StopResult& st) {
    // The running train is tested before the last stand, since both can hold at once and only the
    // first explains the end. Offsets are position minus stop, so ending at 1180 m before a stop
    // at 1250 m passes -70 to againstPoint.
    if (s.end == RunEnd::Duration && s.endSpeed != 0.0) {
        return "the run's duration ended it at " + fixed(s.runTime, 1) + " s with the train running at " +
               fixed(std::fabs(s.endSpeed), 1) + " km/h at " + fixed(s.endPosition, 2) + " m (" +
               againstPoint(s.endPosition - st.stop.at) + " it)";
    }
    if (const auto& last = st.lastStand) {
        return "the train last stood at " + fixed(last->position, 2) + " m (" +
               againstPoint(last->position - st.stop.at) + " it) from " + fixed(last->from, 1) + " s for " +
               fixed(last->seconds, 1) + " s, held by " + holdWords(last->hold);
    }
    // The empty string tells printStop to write its own words, that the train never stood.
    return "";
}

void printFailedExpectations(const Summary& s, std::ostream& out) {
    size_t failed = 0;
    for (const Expectation& e : s.expectations) {
        if (e.met) continue;
        out << "  expectation failed: " << output::printable(e.name) << ": " << output::printable(e.text)
            << "\n";
        ++failed;
    }
    // Without this return a run with no expectations would be reported as "passed: 0 of 0".
    // Nothing has been printed by this point in that case, as the loop had no items.
    if (s.expectations.empty()) return;
    if (failed == 0) {
        out << "  passed: " << s.expectations.size() << " of " << s.expectations.size()
            << " expectations met\n";
    } else {
        out << "  FAILED: " << failed << " of " << s.expectations.size() << " expectations not met\n";
    }
}

}  // namespace railcab::sim
