// What holds a standing train.
#include "sim/stands.h"

#include <cmath>
#include <limits>

#include "core/constants.h"
#include "sim/text.h"

namespace railcab::sim {

namespace {

// Works out, from one frame of a standing train, what keeps it there, and puts the answer into
// words. whatHolds tests the causes in a fixed order and returns at the first that fits, so each
// test relies on the ones before it having failed; cabHold and noPower are two of its stages. The
// Hold it returns carries a number whose meaning depends on the kind, and sometimes a cause.
// holdWords turns that into a phrase, and standWords adds place and time. NaN stands for "no
// number", since 0 is a real speed or distance.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

/// The cab's holds and the ATO's standstill hold, which the plug-in assigns over every brake.
bool cabHold(const HoldView& v, Hold& hold) {
    // Without the in-process copy (null) the last three tests cannot match, so only the doors and
    // the master switch, both read from the frame itself, are recognised.
    const PluginState* s = v.internal;
    if (v.doorsOpen) {
        hold = {HoldKind::Doors, kNone};
    } else if (v.panel[PANEL_MASTER] != 0) {
        hold = {HoldKind::CabOff, kNone};
    } else if (s != nullptr && s->trainSystem != SYSTEM_NONE && s->trainReverserPos == -1) {
        hold = {HoldKind::ReverserBackward, kNone};
    } else if (s != nullptr && s->TBCState == TBC_STOW && s->atoState == ATO_DISABLED) {
        // A stowed controller counts only with the ATO disabled; with the ATO idle, the next
        // branch names the ATO instead.
        hold = {HoldKind::ControllerStowed, kNone};
    } else if (s != nullptr && s->atoState == ATO_IDLE) {
        hold = {HoldKind::AtoIdle, kNone};
    } else {
        // hold stays as it was, and whatHolds goes on to the brake lamps.
        return false;
    }
    return true;
}

/// Nothing brakes: why no power moves the train.
Hold noPower(const HoldView& v) {
    // whatHolds comes here last, so the returned brake is not above 0 and neither service brake
    // lamp is lit.
    const PluginState* s = v.internal;
    if (v.returned.reverser == 0) return {HoldKind::ReverserNeutral, kNone};
    // The notch did reach the train, so only the running resistance is left to blame.
    if (v.returned.power > 0) return {HoldKind::TooWeak, static_cast<double>(v.returned.power)};
    if (s != nullptr && s->TRACTIONState == TRACTION_OFF) return {HoldKind::NoTraction, kNone};
    // ATO_IDLE never gets this far, as cabHold has already claimed it.
    if (s != nullptr && s->atoState != ATO_DISABLED) return {HoldKind::AtoNoPower, kNone};
    // The driver asks for power but none was returned: driver notch 3 against a returned 0 gives
    // PowerCut with value 3.
    if (v.driverPower > 0) return {HoldKind::PowerCut, static_cast<double>(v.driverPower)};
    return {HoldKind::NoPower, kNone};
}

/// Why the ATC's braking curve allows no speed where the train stands, where the route says.
std::string atcStandCause(const PluginState& s) {
    // Only a limit of exactly 0 is explained. For other speeds the cause stays empty, and
    // holdWords then adds no "since".
    if (s.atcCurrentSpeed != 0.0f) return "";
    if (s.atcRoutePreviousSpeed == 0.0f) return "the ATC section it is in starts at 0 km/h";
    if (s.atcRouteNextSpeed < 0.0f && s.atcRemainingSectionLength <= 0.0f)
        return "the ATC section it is in has ended, and it gives no end speed";
    return "";
}

}  // namespace

std::string noAtcSpeedWhy(const PluginState* s) {
    // A negative speed means none was given, while 0 counts as given. Route 45 with signal -1
    // blames the signal; route -1 blames the beacon whatever the signal says. A null state also
    // ends at the beacon wording.
    if (s != nullptr && s->atcRoutePreviousSpeed >= 0.0f && s->atcSignalPreviousSpeed < 0.0f)
        return "the signal section it is in gives no signal speed";
    return "no ATC section beacon has given one";
}

Hold whatHolds(const HoldView& v) {
    const PluginState* s = v.internal;
    // Tested before the notch, because a brake at the emergency notch would otherwise be reported
    // as plain Emergency, without its cause.
    if (v.panel[PANEL_LAMP_ATC_EMG] != 0) return {HoldKind::AtcEmergency, kNone, noAtcSpeedWhy(s)};
    // emergencyNotch has to be filled in by the caller: left at its default of 0, even a released
    // brake would match.
    if (v.returned.brake >= v.emergencyNotch) return {HoldKind::Emergency, kNone};
    Hold hold;
    if (cabHold(v, hold)) return hold;
    if (v.panel[PANEL_LAMP_ATC_SRV] != 0) {
        if (s == nullptr) return {HoldKind::Atc, kNone};
        return {HoldKind::Atc, static_cast<double>(s->atcCurrentSpeed), atcStandCause(*s)};
    }
    // The distance keeps its sign, which holdWords needs to choose between "ahead" and "behind".
    if (v.panel[PANEL_LAMP_TASC_SRV] != 0)
        return {HoldKind::Tasc, s != nullptr ? static_cast<double>(s->tascDistance) : kNone};
    // The driver is named only when the returned notch is exactly his own. Driver 4 and returned 4
    // is DriverBrake; driver 4 and returned 6 falls through to Brake with value 6.
    if (v.driverBrake > 0 && v.returned.brake == v.driverBrake)
        return {HoldKind::DriverBrake, static_cast<double>(v.driverBrake)};
    if (v.returned.brake > 0) return {HoldKind::Brake, static_cast<double>(v.returned.brake)};
    return noPower(v);
}

const char* holdName(HoldKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added later.
    switch (kind) {
        case HoldKind::AtcEmergency:
            return "atc_emergency";
        case HoldKind::Emergency:
            return "emergency";
        case HoldKind::Doors:
            return "doors";
        case HoldKind::CabOff:
            return "cab_off";
        case HoldKind::ReverserBackward:
            return "reverser_backward";
        case HoldKind::ControllerStowed:
            return "controller_stowed";
        case HoldKind::AtoIdle:
            return "ato_idle";
        case HoldKind::Atc:
            return "atc";
        case HoldKind::Tasc:
            return "tasc";
        case HoldKind::DriverBrake:
            return "driver_brake";
        case HoldKind::Brake:
            return "brake";
        case HoldKind::ReverserNeutral:
            return "reverser_neutral";
        case HoldKind::NoTraction:
            return "no_traction";
        case HoldKind::AtoNoPower:
            return "ato_no_power";
        case HoldKind::NoPower:
            return "no_power";
        case HoldKind::PowerCut:
            return "power_cut";
        case HoldKind::TooWeak:
            return "too_weak";
    }
    return "unknown";
}

std::string holdWords(const Hold& h) {
    if (!h.cause.empty()) {
        // The buttons were pressed, so "until they are pressed" would name a symptom.
        if (h.kind == HoldKind::AtoIdle) return "the ATO's hold: the ATO stayed idle, since " + h.cause;
        if (h.kind == HoldKind::ControllerStowed)
            return "the cab's hold: the controller is stowed, since " + h.cause;
        if (h.kind == HoldKind::AtcEmergency)
            return "the ATC emergency brake: the ATC has no speed for the train (" + h.cause + ")";
        // Calls itself with the cause emptied, so the switch below supplies the first half. Atc at
        // 0 with a cause reads "ATC braking: its braking curve allows 0.0 km/h here, since ...".
        return holdWords({h.kind, h.value, ""}) + ", since " + h.cause;
    }
    const bool known = !std::isnan(h.value);
    // The NaN test comes first because converting NaN to int is undefined.
    const std::string notch = known ? std::to_string(static_cast<int>(h.value)) : std::string("?");
    switch (h.kind) {
        case HoldKind::AtcEmergency:
            // The cause handed in must not be empty: the second call then returns from the branch
            // above, where an empty one would recurse without end.
            return holdWords({h.kind, h.value, noAtcSpeedWhy(nullptr)});
        case HoldKind::Emergency:
            return "the emergency brake";
        case HoldKind::Doors:
            return "the doors, open";
        case HoldKind::CabOff:
            return "the cab's hold: the cab is off (master switch, then mode_up)";
        case HoldKind::ReverserBackward:
            return "the reverser hold: the reverser is backward under a protection system";
        case HoldKind::ControllerStowed:
            return "the cab's hold: the controller is stowed (the controller key takes it, with the brake "
                   "beyond notch 2)";
        case HoldKind::AtoIdle:
            return "the ATO's hold: the ATO is idle until both start buttons are pressed (ato_start)";
        case HoldKind::Atc:
            return known ? "ATC braking: its braking curve allows " + fixed(h.value, 1) + " km/h here"
                         : std::string("ATC braking");
        case HoldKind::Tasc:
            if (!known) return "TASC braking";
            // TASC's own distance, counted from its beacon, which may differ from the route's.
            return "TASC braking (TASC puts its stopping point " + fixed(std::fabs(h.value), 2) +
                   (h.value >= 0.0 ? " m ahead)" : " m behind)");
        case HoldKind::DriverBrake:
            return "the driver's brake (notch " + notch + ")";
        case HoldKind::Brake:
            return "brake notch " + notch + " from the plug-in";
        case HoldKind::ReverserNeutral:
            return "the reverser in neutral";
        case HoldKind::NoTraction:
            return "no traction: the power rail is dead here";
        case HoldKind::AtoNoPower:
            return "the ATO gives no power";
        case HoldKind::NoPower:
            return "no power from the driver";
        case HoldKind::PowerCut:
            return "the driver's power (notch " + notch + ") did not reach the train";
        case HoldKind::TooWeak:
            return "power notch " + notch + " does not overcome the running resistance";
    }
    return "unknown";
}

std::string againstPoint(double error) {
    const std::string metres = fixed(std::fabs(error), 2);
    // Compares the rounded text, not the number, so an error of -0.004 reads "right at" and not
    // "0.00 m short of".
    if (metres == "0.00") return "right at";
    return metres + (error > 0.0 ? " m past" : " m short of");
}

std::string standWords(const Stand& st) {
    std::string text = "the train stood " + fixed(st.seconds, 1) + " s ";
    if (st.atStart) {
        text += "at its start (" + fixed(st.position, 2) + " m) and never moved";
    } else {
        text += "at " + fixed(st.position, 2) + " m where no stop is";
        // The stop is empty once the train is past the last one; the sentence then gives the
        // position alone.
        if (!st.stop.empty()) text += ", " + againstPoint(st.stopError) + " " + st.stop;
    }
    text += ", from " + fixed(st.from, 1) + " s; held by " + holdWords(st.hold);
    return text;
}

}  // namespace railcab::sim
