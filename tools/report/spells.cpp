// The spells of the report's event list: a condition that holds over consecutive frames (a brake
// intervention of the ATC or TASC, an emergency brake, a hold, a traction cut, the vigilance alarm,
// an announcement on the PA lamp, a radio message), each opened, followed and closed by the same
// steps from one rule of a table, so a new kind of spell is one rule.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/constants.h"
#include "report/report.h"
#include "sim/stands.h"

namespace railcab::sim {

namespace {

/// A lamp that blinks (the PA and radio lamps, 600 ms on and 600 ms off) is one spell while its
/// dark phases are shorter than this.
constexpr double kBlinkGap = 1.0;

using Spell = ReportData::Spell;

/// What the rules of the spells see of one frame.
struct SpellFrame {
    const FrameView& f;
    const FrameRecord& r;
    const SlotArray& panel;
    double now;  ///< s of run time
    int32_t emergencyNotch;
    bool atcSrv;                     ///< the ATC brakes (its service brake lamp)
    bool tascSrv;                    ///< TASC brakes (its service brake lamp)
    bool emergency;                  ///< the returned brake at the emergency notch
    const char* sound;               ///< the announcement a sound has just named, or nullptr
    double automaticAnnouncementAt;  ///< s: the last automatic announcement beacon
    bool& stationAnnouncementArmed;  ///< a station announcement beacon waits for the doors
};

/// One kind of spell: when it holds, what the list says as it begins, what it keeps while it
/// lasts, and what it adds once it is over. A null step does nothing.
struct SpellRule {
    const char* kind;  ///< an id of kEventKinds
    bool blinks;       ///< one spell across dark phases shorter than kBlinkGap
    bool (*holds)(const SpellFrame& s);
    std::string (*opening)(const SpellFrame& s);
    /// On every frame it holds, the frame it begins (`opened`) included.
    void (*keep)(Spell& sp, const SpellFrame& s, bool opened);
    /// On every frame it is on, before it may end: a better name for it, known a little late.
    void (*retell)(ReportEvent& e, const SpellFrame& s);
    /// The words it ends with, when it ends within the run.
    std::string (*closing)(const Spell& sp);
    /// What it is told as before its opening words, once it is over, in the run or at its end.
    std::string (*heldAs)(const Spell& sp);
    /// On every frame it goes on: it goes on for another reason, told as a spell of its own.
    bool (*renews)(const Spell& sp, const SpellFrame& s);
};

std::string notchRange(const char* prefix, int32_t low, int32_t high) {
    const std::string a = prefix + std::to_string(low);
    return low == high ? a : a + " to " + prefix + std::to_string(high);
}

std::string lasting(double s) { return fixed(s, 1) + " s"; }

/// The brake notches a spell held, lowest and highest.
void keepNotches(Spell& sp, const SpellFrame& s, bool opened) {
    const int32_t brake = s.r.handles.brake;
    if (opened) sp.lowNotch = sp.highNotch = brake;
    sp.lowNotch = std::min(sp.lowNotch, brake);
    sp.highNotch = std::max(sp.highNotch, brake);
}

std::string notchesHeld(const Spell& sp) { return ", " + notchRange("B", sp.lowNotch, sp.highNotch); }

/// km/h over the ATC's braking curve; NaN where no curve applies.
double overCurve(const FrameRecord& r) {
    return static_cast<double>(r.speed) - static_cast<double>(r.atcCurve);
}

bool atcBrakes(const SpellFrame& s) { return s.atcSrv; }

std::string atcOpening(const SpellFrame& s) {
    std::string text = "ATC brake";
    const double over = overCurve(s.r);
    if (!std::isnan(over)) {
        text += " at " + fixed(static_cast<double>(s.r.speed), 1) + " km/h against the braking curve's " +
                fixed(static_cast<double>(s.r.atcCurve), 1) + ": " + fixed(over, 1) + " km/h over";
    }
    return text;
}

void atcKeep(Spell& sp, const SpellFrame& s, bool opened) {
    const double over = overCurve(s.r);
    if (opened) {
        sp.maxOver = std::isnan(over) ? -1e9 : over;
    } else if (!std::isnan(over)) {
        sp.maxOver = std::max(sp.maxOver, over);
    }
    keepNotches(sp, s, opened);
}

std::string atcClosing(const Spell& sp) {
    return (sp.maxOver > -1e8 ? ", at most " + fixed(sp.maxOver, 1) + " over" : "") + notchesHeld(sp);
}

bool tascBrakes(const SpellFrame& s) { return s.tascSrv; }

std::string tascOpening(const SpellFrame& s) {
    return "TASC brake from " + fixed(static_cast<double>(s.r.speed), 1) + " km/h";
}

bool emergencyBrakes(const SpellFrame& s) { return s.emergency; }

std::string emergencyOpening(const SpellFrame& s) {
    const char* why = s.panel[PANEL_LAMP_ATC_EMG] != 0 ? "the ATC has no start speed (ATC emergency lamp)"
                      : s.r.driverBrake >= s.emergencyNotch ? "the driver's emergency brake"
                      : s.panel[PANEL_LAMP_EB] != 0         ? "with the vigilance alarm"
                                                            : "by the plug-in";
    return std::string("emergency brake at ") + fixed(static_cast<double>(s.r.speed), 1) + " km/h: " + why;
}

/// A hold: the plug-in's brake above the driver's that is neither ATC's nor TASC's.
bool holds(const SpellFrame& s) {
    return s.r.handles.brake > s.r.driverBrake && !s.atcSrv && !s.tascSrv && !s.emergency;
}

/// What holds it, as a stand names it.
Hold holdNow(const SpellFrame& s) {
    const FrameRecord& r = s.r;
    return whatHolds(
        {r.handles, r.driverPower, r.driverBrake, r.doorsOpen, s.panel, s.f.internal, s.emergencyNotch});
}

std::string holdOpening(const SpellFrame& s) {
    return " above the driver's B" + std::to_string(s.r.driverBrake) + ": " + holdWords(holdNow(s));
}

void holdKeep(Spell& sp, const SpellFrame& s, bool opened) {
    keepNotches(sp, s, opened);
    if (opened) sp.cause = static_cast<int32_t>(holdNow(s).kind);
}

/// The cab comes on, the doors close, the ATO engages: the hold goes on for another reason. A
/// brake of no cause named (the frame an ATO start is pressed, say) goes on with the hold.
bool holdRenews(const Spell& sp, const SpellFrame& s) {
    const HoldKind now = holdNow(s).kind;
    return now != HoldKind::Brake && static_cast<int32_t>(now) != sp.cause;
}

/// A hold is told by the notches it held, which are known once it is over.
std::string holdHeldAs(const Spell& sp) {
    return "brake held at " + notchRange("B", sp.lowNotch, sp.highNotch);
}

bool tractionCut(const SpellFrame& s) {
    return s.r.handles.power < s.r.driverPower && s.r.handles.brake <= s.r.driverBrake;
}

std::string tractionCutOpening(const SpellFrame& s) {
    return "traction cut at " + fixed(static_cast<double>(s.r.speed), 1) + " km/h: the driver's P" +
           std::to_string(s.r.driverPower) + ", the train got P" + std::to_string(s.r.handles.power);
}

bool vigilanceAlarm(const SpellFrame& s) { return s.panel[PANEL_LAMP_EB] != 0; }

std::string vigilanceOpening(const SpellFrame&) { return "vigilance alarm"; }

bool paLit(const SpellFrame& s) { return s.panel[PANEL_LAMP_PA] != 0; }

/// The announcement the PA lamp shows: the one a sound names, else the one a beacon just made or
/// armed for the doors.
std::string announcementOpening(const SpellFrame& s) {
    const bool station = s.stationAnnouncementArmed && s.r.doorsOpen;
    const char* what = s.sound                                   ? s.sound
                       : s.now - s.automaticAnnouncementAt < 1.0 ? "automatic announcement"
                       : station                                 ? "station announcement"
                                                                 : "announcement";
    if (!s.sound && station) s.stationAnnouncementArmed = false;
    return what;
}

/// The lamp may light a frame or a dark blink phase before the sound that names it starts.
void announcementRetell(ReportEvent& e, const SpellFrame& s) {
    if (s.sound && s.now - e.time < 1.0) e.text = s.sound;
}

bool radioLit(const SpellFrame& s) { return s.panel[PANEL_LAMP_RADIO] != 0; }

std::string radioOpening(const SpellFrame&) { return "radio message"; }

/// In the order the spells of one frame are listed.
constexpr SpellRule kSpellRules[] = {
    {"atc_brake", false, atcBrakes, atcOpening, atcKeep, nullptr, atcClosing, nullptr, nullptr},
    {"tasc_brake", false, tascBrakes, tascOpening, keepNotches, nullptr, notchesHeld, nullptr, nullptr},
    {"emergency", false, emergencyBrakes, emergencyOpening, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"hold", false, holds, holdOpening, holdKeep, nullptr, nullptr, holdHeldAs, holdRenews},
    {"traction_cut", false, tractionCut, tractionCutOpening, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"vigilance", false, vigilanceAlarm, vigilanceOpening, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"announcement", true, paLit, announcementOpening, nullptr, announcementRetell, nullptr, nullptr,
     nullptr},
    {"radio", true, radioLit, radioOpening, nullptr, nullptr, nullptr, nullptr, nullptr},
};
static_assert(std::size(kSpellRules) == ReportData::kSpellKinds);

void openSpell(std::vector<ReportEvent>& spells, Spell& sp, const SpellRule& rule, const SpellFrame& s) {
    const double nan = std::nan("");
    sp.on = true;
    sp.entry = spells.size();
    sp.offSince = -1.0;
    spells.push_back({rule.kind, s.now, s.r.position, nan, nan, rule.opening(s)});
}

/// Ends the spell at `until`; its entry's text is what it was told as.
ReportEvent& closeSpell(std::vector<ReportEvent>& spells, Spell& sp, const SpellRule& rule, double until,
                        double untilPosition) {
    sp.on = false;
    ReportEvent& e = spells[sp.entry];
    e.until = until;
    e.untilPosition = untilPosition;
    if (rule.heldAs) e.text = rule.heldAs(sp) + e.text;
    return e;
}

/// One frame of one kind of spell: it begins, goes on, goes dark for a blink, or ends.
void follow(std::vector<ReportEvent>& spells, Spell& sp, const SpellRule& rule, const SpellFrame& s) {
    if (sp.on && rule.retell) rule.retell(spells[sp.entry], s);
    const bool on = rule.holds(s);
    const bool ends =
        !on && sp.on && (!rule.blinks || (sp.offSince >= 0.0 && s.now - sp.offSince > kBlinkGap));
    if (on && sp.on && rule.renews && rule.renews(sp, s)) {
        ReportEvent& e = closeSpell(spells, sp, rule, s.now, s.r.position);
        e.text += (rule.closing ? rule.closing(sp) : "") + ", " + lasting(e.until - e.time);
    }
    if (on) {
        const bool opened = !sp.on;
        if (opened) openSpell(spells, sp, rule, s);
        sp.offSince = -1.0;
        if (rule.keep) rule.keep(sp, s, opened);
    } else if (ends) {
        const bool dark = rule.blinks;
        ReportEvent& e =
            closeSpell(spells, sp, rule, dark ? sp.offSince : s.now, dark ? sp.offPosition : s.r.position);
        e.text += (rule.closing ? rule.closing(sp) : "") + ", " + lasting(e.until - e.time);
    } else if (sp.on && sp.offSince < 0.0) {
        sp.offSince = s.now;
        sp.offPosition = s.r.position;
    }
}

}  // namespace

/// The announcement sounds name the announcement the PA lamp shows.
void ReportData::noteAnnouncementSounds(const FrameView& f, double now) {
    for (const SlotChange& c : f.soundChanges) {
        if (c.value != SOUND_CMD_PLAY_ONCE) continue;
        if (c.slot == SOUND_ORIGIN1) announcementSound_ = "origin announcement";
        if (c.slot == SOUND_DEST1 || c.slot == SOUND_DEST1_2 || c.slot == SOUND_DEST2)
            announcementSound_ = "destination announcement";
        if (c.slot == SOUND_ORIGIN1 || c.slot == SOUND_DEST1 || c.slot == SOUND_DEST1_2 ||
            c.slot == SOUND_DEST2)
            announcementSoundAt_ = now;
    }
}

void ReportData::followSpells(const FrameView& f, double now) {
    noteAnnouncementSounds(f, now);
    const FrameRecord& r = f.record;
    const SpellFrame s{f,
                       r,
                       f.panel,
                       now,
                       start.emergencyNotch,
                       f.panel[PANEL_LAMP_ATC_SRV] != 0,
                       f.panel[PANEL_LAMP_TASC_SRV] != 0,
                       r.handles.brake >= start.emergencyNotch,
                       now - announcementSoundAt_ <= kBlinkGap ? announcementSound_ : nullptr,
                       automaticAnnouncementAt_,
                       stationAnnouncementArmed_};
    for (size_t k = 0; k < kSpellKinds; ++k)
        follow(spells, spellsOn_[k], kSpellRules[k], s);
}

/// The spells still on when the run ended; a blinking lamp dark at the end ended when it went dark.
void ReportData::endSpells() {
    for (size_t k = 0; k < kSpellKinds; ++k) {
        Spell& sp = spellsOn_[k];
        const SpellRule& rule = kSpellRules[k];
        if (!sp.on) continue;
        if (rule.blinks) {
            const bool dark = sp.offSince >= 0.0;
            ReportEvent& e = closeSpell(spells, sp, rule, dark ? sp.offSince : runEnd,
                                        dark ? sp.offPosition : endPosition);
            e.text += ", " + lasting(e.until - e.time);
        } else {
            ReportEvent& e = closeSpell(spells, sp, rule, runEnd, endPosition);
            e.text += ", " + lasting(runEnd - e.time) + ", still on at the end of the run";
        }
    }
}

}  // namespace railcab::sim
