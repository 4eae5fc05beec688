// What a run came to.
#include "sim/summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "host/constants.h"
#include "version.h"

namespace railcab::sim {

// Collects a run's figures frame by frame, joins them with the run's result in a Summary, and
// writes that as JSON or as terminal text. SummaryFigures::begin has to come before the first
// frame, because frame() relies on the frame time, start clock and emergency notch it stores.
// summarize then copies the figures and the result together, and both writers only read what it
// made. Fractional numbers in either output pass through appendFixed, whose conversion does not
// depend on the locale, so the decimal sign is a point everywhere.
void appendFixed(std::string& out, double value, int decimals) {
    // Room for the largest double in full, with the decimals a report or trace ever asks for.
    char buf[kFixedMaxChars];
    // Keeps the digits within what the buffer is sized for: -1 becomes 0, and anything above
    // kFixedMaxDecimals is cut to it.
    const int digits = std::clamp(decimals, 0, kFixedMaxDecimals);
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    // After a failed conversion the buffer's content is unspecified, so the range is made empty
    // and nothing is appended.
    const char* end = r.ec == std::errc{} ? r.ptr : buf;
    const char* begin = buf;
    if (end - begin > 1 && *begin == '-') {
        // A tiny negative rounds to zero: show it without the sign.
        bool allZero = true;
        for (const char* c = begin + 1; c != end && allZero; ++c)
            allZero = *c == '0' || *c == '.';
        // With two decimals, -0.004 converts to "-0.00" and comes out as "0.00", while "-0.01"
        // keeps its sign because of the 1.
        if (allZero) ++begin;
    }
    out.append(begin, end);
}

std::string fixed(double value, int decimals) {
    std::string s;
    appendFixed(s, value, decimals);
    return s;
}

namespace {

/// The escape a character needs inside a JSON string, or nullptr for none.
const char* jsonEscape(char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        // JSON would allow these three characters as they are. Written as escapes they parse back
        // to the same text, and the string holds no HTML markup characters.
        case '<':
            return "\\u003c";
        case '>':
            return "\\u003e";
        case '&':
            return "\\u0026";
        default:
            return nullptr;
    }
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed; without the cast, the bytes of UTF-8 text from 0x80 up could
        // be negative and pass the control character test below. As it is, they are copied
        // unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (const char* escaped = jsonEscape(c)) {
            out += escaped;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {

/// A lamp or condition on this frame: a new spell when it comes on, and the frame's time in it.
void spell(Spells& sp, bool& on, bool now, double dt) {
    // Counts only the change from off to on, so "on" must still hold the previous frame's state
    // here and is updated last. Off, on, on, off, on at 0.02 s a frame gives a count of 2 and 0.06
    // s.
    if (now && !on) ++sp.count;
    if (now) sp.seconds += dt;
    on = now;
}

}  // namespace

void SummaryFigures::begin(const RunStart& start) {
    // Figures already gathered are not cleared here, so one object serves one run.
    start_ = start;
    dt_ = start.frameMs / 1000.0;
}

/// The ATC display against the train's speed, and the spells of the brake and alarm lamps.
void SummaryFigures::frame(const FrameView& f) {
    const SlotArray& panel = f.panel;
    // The magnitude is used, so running backward counts towards the top speed as well.
    const double speed = std::fabs(static_cast<double>(f.record.speed));
    if (speed > maxSpeed) maxSpeed = speed;
    // The display shows a speed only while ATC supervises with a profile (-1 shows none).
    if (panel[PANEL_LAMP_ATC] != 0 && panel[PANEL_LAMP_ATC_SPEED] > 0) {
        const double over = speed - panel[PANEL_LAMP_ATC_SPEED];
        // The first frame with a display is taken whatever its value, so the maximum can be
        // negative: 40 km/h under a display of 45 gives -5, and a later 44 raises it to -1.
        if (!atcDisplayShown || over > maxOverAtcDisplay) {
            maxOverAtcDisplay = over;
            // The host clock need not start at 0, so the start time is taken off to give seconds
            // of run time.
            maxOverAtcDisplayTime = (f.record.time - start_.startTime) / 1000.0;
            maxOverAtcDisplayPosition = f.record.position;
        }
        // Set after the comparison above, which needs to know whether an earlier frame had a
        // display.
        atcDisplayShown = true;
        if (over > 0.0) timeOverAtcDisplay += dt_;
    }
    spell(atcBrake, atcSrv_, panel[PANEL_LAMP_ATC_SRV] != 0, dt_);
    spell(tascBrake, tascSrv_, panel[PANEL_LAMP_TASC_SRV] != 0, dt_);
    // Judged by the returned brake notch, not by a lamp as the other three are, so it counts
    // whatever caused the emergency brake.
    spell(emergencyBrake, emergency_, f.record.handles.brake >= start_.emergencyNotch, dt_);
    spell(vigilanceAlarm, eb_, panel[PANEL_LAMP_EB] != 0, dt_);
}

Summary summarize(const Scenario& scenario, const RunResult& run, const SummaryFigures& figures,
                  const std::string& pluginPath) {
    Summary s;
    s.title = scenario.title;
    s.scenarioPath = scenario.path;
    s.pluginPath = pluginPath;
    s.railcabVersion = kVersion;
    s.frameMs = run.frameMs;
    s.distance = run.distance;
    s.stops = run.stops;
    s.atoStartsCompleted = run.atoStartsCompleted;
    s.atoStartsTimedOut = run.atoStartsTimedOut;
    s.endReason = run.endReason;
    s.warnings = run.warnings;
    // Run time comes from the number of frames, not from a clock: 500 frames of 20 ms make 10 s.
    // The count is widened to double before multiplying, so a long run cannot overflow an integer.
    s.runTime = static_cast<double>(run.frameCount) * run.frameMs / 1000.0;
    s.maxSpeed = figures.maxSpeed;
    s.atcDisplayShown = figures.atcDisplayShown;
    // Reads 0 when no speed was ever displayed; atcDisplayShown tells that apart from a real 0.
    s.maxOverAtcDisplay = figures.atcDisplayShown ? figures.maxOverAtcDisplay : 0.0;
    s.maxOverAtcDisplayTime = figures.maxOverAtcDisplayTime;
    s.maxOverAtcDisplayPosition = figures.maxOverAtcDisplayPosition;
    s.timeOverAtcDisplay = figures.timeOverAtcDisplay;
    s.atcBrake = figures.atcBrake;
    s.tascBrake = figures.tascBrake;
    s.emergencyBrake = figures.emergencyBrake;
    s.vigilanceAlarm = figures.vigilanceAlarm;
    return s;
}

namespace {

// "last" drops the comma after the object. Whoever places an entry at the end of the enclosing
// object must pass true, or the JSON becomes invalid.
void spellsJson(std::ostream& out, const char* name, const Spells& sp, bool last = false) {
    out << "  " << jsonString(name) << ": {\"count\": " << sp.count
        << ", \"duration_s\": " << fixed(sp.seconds, 2) << "}" << (last ? "\n" : ",\n");
}

/// One stop's object; what did not happen (no stand, no doors) is left out.
void stopJson(std::ostream& out, const StopResult& st) {
    out << "    {\"name\": " << jsonString(st.stop.name) << ", \"at_m\": " << fixed(st.stop.at, 2)
        << ", \"tolerance_m\": " << fixed(st.stop.tolerance, 2)
        << ", \"served\": " << (st.served ? "true" : "false")
        << ", \"reached\": " << (st.reached ? "true" : "false");
    // Error and arrival describe a stand, so they are written only if there was one. A reader of
    // the JSON must expect these keys to be absent.
    if (st.reached) {
        out << ", \"stop_error_m\": " << fixed(st.error, 3) << ", \"arrival_s\": " << fixed(st.arrival, 2);
        // Positive means late: arriving at 125 s against a timetable of 120 s gives 5.00. Stops
        // without a timetable time have no such key.
        if (st.stop.arrive) out << ", \"arrival_error_s\": " << fixed(st.arrival - *st.stop.arrive, 2);
    }
    if (st.served) {
        out << ", \"doors_open_s\": " << fixed(st.doorsOpen, 2);
        // 0 stands for doors that have not closed, as when the run ends first, and the key is then
        // left out.
        if (st.doorsClose > 0.0) out << ", \"doors_close_s\": " << fixed(st.doorsClose, 2);
    }
    out << ", \"stands\": " << st.stands << "}";
}

}  // namespace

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
    out << "  \"end\": " << jsonString(s.endReason) << ",\n";
    out << "  \"stops\": [";
    for (size_t i = 0; i < s.stops.size(); ++i) {
        // The separator goes before each element, so no comma trails after the last one. With no
        // stops the array closes at once as [].
        out << (i == 0 ? "\n" : ",\n");
        stopJson(out, s.stops[i]);
    }
    out << (s.stops.empty() ? "],\n" : "\n  ],\n");
    out << "  \"atc_speed_display\": {\"shown\": " << (s.atcDisplayShown ? "true" : "false")
        << ", \"max_over_kmh\": " << fixed(s.maxOverAtcDisplay, 2)
        << ", \"max_over_at_s\": " << fixed(s.maxOverAtcDisplayTime, 2)
        << ", \"max_over_at_m\": " << fixed(s.maxOverAtcDisplayPosition, 2)
        << ", \"time_over_s\": " << fixed(s.timeOverAtcDisplay, 2) << "},\n";
    spellsJson(out, "atc_brake", s.atcBrake);
    spellsJson(out, "tasc_brake", s.tascBrake);
    spellsJson(out, "emergency_brake", s.emergencyBrake);
    spellsJson(out, "vigilance_alarm", s.vigilanceAlarm);
    out << "  \"ato_starts\": {\"completed\": " << s.atoStartsCompleted
        << ", \"timed_out\": " << s.atoStartsTimedOut << "},\n";
    out << "  \"warnings\": [";
    for (size_t i = 0; i < s.warnings.size(); ++i)
        out << (i == 0 ? "" : ", ") << jsonString(s.warnings[i]);
    out << "]\n}\n";
}

namespace {

/// "stop NAME at X m: stopped ..." as the terminal shows it.
void printStop(std::ostream& out, const StopResult& st) {
    out << "  stop " << st.stop.name << " at " << fixed(st.stop.at, 1) << " m: ";
    // The verdict is not consulted, so the words are the same whatever kept the train from
    // standing here.
    if (!st.reached) {
        out << "not reached\n";
        return;
    }
    // The distance is printed without its sign, which the words carry: an error of 0.44 reads
    // "0.44 m past".
    out << "stopped " << fixed(std::fabs(st.error), 2) << " m " << (st.error > 0 ? "past" : "short of")
        << " the point at " << fixed(st.arrival, 1) << " s";
    if (st.stop.arrive) out << " (" << fixed(st.arrival - *st.stop.arrive, 1) << " s against the timetable)";
    out << (st.served ? ", within" : ", OUTSIDE") << " the " << fixed(st.stop.tolerance, 2) << " m tolerance";
    if (st.served) out << "; doors " << fixed(st.doorsOpen, 1) << "-" << fixed(st.doorsClose, 1) << " s";
    out << "\n";
}

}  // namespace

void printSummary(const Summary& s, std::ostream& out) {
    // An untitled scenario is headed by its path, so the printout still says which one was run.
    out << (s.title.empty() ? s.scenarioPath : s.title) << "\n";
    out << "  run time " << fixed(s.runTime, 1) << " s, " << fixed(s.distance, 1) << " m, top speed "
        << fixed(s.maxSpeed, 1) << " km/h (" << s.endReason << ")\n";
    for (const StopResult& st : s.stops)
        printStop(out, st);
    // The flag decides, not the value, since a highest difference of 0 or below is still a valid
    // result.
    if (s.atcDisplayShown) {
        out << "  highest speed over the ATC speed display: " << fixed(s.maxOverAtcDisplay, 1) << " km/h at "
            << fixed(s.maxOverAtcDisplayTime, 1) << " s, " << fixed(s.maxOverAtcDisplayPosition, 1) << " m ("
            << fixed(s.timeOverAtcDisplay, 1) << " s above it in all)\n";
    } else {
        out << "  the ATC speed display showed no speed\n";
    }
    const auto line = [&](const char* what, const Spells& sp) {
        out << "  " << what << ": " << sp.count << " (" << fixed(sp.seconds, 1) << " s)\n";
    };
    line("ATC brake interventions", s.atcBrake);
    line("TASC brake applications", s.tascBrake);
    line("emergency brakes", s.emergencyBrake);
    line("vigilance alarms", s.vigilanceAlarm);
    // A recorded session carries -1 in both counts; their sum of -2 hides the line just as two
    // zeros do.
    if (s.atoStartsCompleted + s.atoStartsTimedOut > 0) {
        out << "  ATO starts: " << s.atoStartsCompleted << " completed";
        if (s.atoStartsTimedOut > 0) out << ", " << s.atoStartsTimedOut << " did not complete";
        out << "\n";
    }
    for (const std::string& w : s.warnings)
        out << "  warning: " << w << "\n";
}

}  // namespace railcab::sim
