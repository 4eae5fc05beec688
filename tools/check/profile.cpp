// The ATC route speed along the line, from the plug-in's own profile functions: the section
// beacons and the signal aspects go in as the train meets them, with the distance run in between
// taken off the section, and the braking curve worked out where the train passes each one.
#include "check/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/state.h"
#include "protection/atc_profile.h"
#include "scenario/scenario.h"
#include "trackside/beacon.h"

namespace railcab::check {

namespace {

using sim::RouteBeacon;
using sim::Scenario;
using sim::SignalSection;

std::string speed(float v) {
    if (v < 0.0f) return "none";
    char buf[48];
    const double d = static_cast<double>(v);
    std::snprintf(buf, sizeof buf, d == std::floor(d) ? "%.0f km/h" : "%.1f km/h", d);
    return buf;
}

bool outOfReach(float length) { return length >= kDistanceOutOfReach; }

/// The ATC stage's own work on the curve before a beacon or signal reaches the train: the curve
/// where the train now is, or 0 while the profile has no start speed.
void curveHere(PluginState& s) {
    if (s.atcPreviousSpeed < 0.0f) {
        s.atcCurrentSpeed = 0.0f;
    } else {
        UpdateAtcCurrentSpeed(s);
    }
}

/// Walks the route as the train would meet it and keeps the rows and the findings.
class ProfileWalk {
public:
    explicit ProfileWalk(const Scenario& s) : s_(s), end_(routeEnd(s)) {
        for (const RouteBeacon& b : s.beacons) {
            if (b.type == BEACON_ATC_SECTION && b.at >= s.run.startPosition) sections_.push_back(&b);
        }
    }

    RouteProfile run();

private:
    void enterRoute();
    void passSection(const RouteBeacon& b);
    void passSignal(const SignalSection& sec);
    void moveTo(double x);
    void addRow(double at, const std::string& why);
    std::string whyHere() const;
    void checkStart();
    void checkStandAtSectionEnd(double sectionEnd, double next);
    void closeRows();
    /// A finding whose change is tried when the scenario is run.
    void offer(Proposal p) {
        out_.findings.push_back({p.severity, p.where, p.message(), {}});
        out_.proposals.push_back(std::move(p));
    }

    const Scenario& s_;
    const RouteEnd end_;
    std::vector<const RouteBeacon*> sections_;
    size_t nextSection_ = 0;
    size_t nextSignal_ = 0;
    PluginState st_{};
    double position_ = 0.0;
    const RouteBeacon* sectionBeacon_ = nullptr;  ///< the beacon of the section the train is in
    double sectionStart_ = 0.0;
    const SignalSection* lastSignal_ = nullptr;
    bool lowered_ = false;      ///< the last section beacon's start speed was lowered by the old curve
    float unlowered_ = 0.0f;    ///< what it would have been
    float oldCurve_ = 0.0f;     ///< the curve where it was passed
    float signalCurve_ = 0.0f;  ///< the curve where the last signal was met
    RouteProfile out_;
};

RouteProfile ProfileWalk::run() {
    enterRoute();
    checkStart();
    // Under the ATO the caution aspect ends at 0 within its own section; the signals met on the
    // way find the ATO engaged, the one at the start does not.
    if (drivesByAto(s_)) st_.atoState = ATO_IDLE;
    const std::vector<SignalSection>& signals = s_.signals;
    const std::optional<double> limit = end_.at;
    while (nextSection_ < sections_.size() || nextSignal_ < signals.size()) {
        const bool sectionNext =
            nextSection_ < sections_.size() &&
            (nextSignal_ >= signals.size() || sections_[nextSection_]->at <= signals[nextSignal_].from);
        const double x = sectionNext ? sections_[nextSection_]->at : signals[nextSignal_].from;
        if (limit && x > *limit) break;
        moveTo(x);
        lowered_ = false;
        // A beacon and a section start at one spot reach the plug-in beacon first.
        while (nextSection_ < sections_.size() && sections_[nextSection_]->at == x)
            passSection(*sections_[nextSection_++]);
        while (nextSignal_ < signals.size() && signals[nextSignal_].from == x)
            passSignal(signals[nextSignal_++]);
        addRow(x, whyHere());
    }
    if (limit) moveTo(*limit);
    closeRows();
    return std::move(out_);
}

/// The train put on the route: the signal of the section it stands in, then the beacons under its
/// front; everything behind it is never passed.
void ProfileWalk::enterRoute() {
    const double start = s_.run.startPosition;
    position_ = start;
    const std::vector<SignalSection>& signals = s_.signals;
    while (nextSignal_ < signals.size() && signals[nextSignal_].from <= start)
        ++nextSignal_;
    if (nextSignal_ > 0) passSignal(signals[nextSignal_ - 1]);
    while (nextSection_ < sections_.size() && sections_[nextSection_]->at <= start)
        passSection(*sections_[nextSection_++]);
    addRow(start, whyHere());
}

void ProfileWalk::passSection(const RouteBeacon& b) {
    curveHere(st_);
    const float before = st_.atcCurrentSpeed;
    const float previousStart = st_.atcPreviousSpeed;
    const bool first = sectionBeacon_ == nullptr;
    const RouteBeacon* previous = sectionBeacon_;
    setBeaconData(st_, BeaconData{b.type, 0, 0.0f, b.data});
    sectionBeacon_ = &b;
    sectionStart_ = b.at;
    const float merged = std::min(st_.atcRoutePreviousSpeed, st_.atcSignalPreviousSpeed);
    lowered_ = merged >= 0.0f && st_.atcPreviousSpeed < merged - 0.5f;
    unlowered_ = merged;
    oldCurve_ = before;
    if (!lowered_) return;
    const float n = std::min(st_.atcRouteNextSpeed, st_.atcSignalNextSpeed);
    const float a = std::min(st_.atcRouteAdvanceSpeed, st_.atcSignalAdvanceSpeed);
    const std::string falls =
        n > a ? "its advance speed " + speed(a) + " lies below its end speed " + speed(n)
              : "its end speed " + speed(n) + " lies below its start speed " + speed(merged);
    // A section never rises within itself (its end is held to its start), so ending the previous
    // section higher helps only where that section started high enough.
    const bool raisePrevious = !first && previousStart >= merged;
    const std::string curve =
        first ? "there is no section before this one, so the ATC's curve stands at " + speed(before) +
                    " where it is passed"
              : "the previous section's braking curve stands at " + speed(before) + " here";
    const std::string constant = "make this section constant (start, end and advance " + speed(merged) +
                                 ") and put the fall in the section after it";
    Proposal p{Severity::Warning, b.fields[1],
               "this ATC section asks " + speed(merged) + " from " + metres(b.at) + ", but the train gets " +
                   speed(st_.atcPreviousSpeed) + " for the whole section: " + curve +
                   ", and a section whose speed falls (" + falls +
                   ") starts from the speed the old curve had brought the train down to, or "
                   "from the lower of its end "
                   "and advance speeds where that is higher",
               ". To give the train " + speed(merged) + ", " +
                   (raisePrevious ? "let the previous section end at " + speed(merged) + ", or " : "") +
                   constant};
    if (raisePrevious && previous != nullptr) {
        Fix f = beaconField(*previous, "end", static_cast<int32_t>(std::lround(merged)));
        f.text = "the previous section's " + f.text + " (line " + std::to_string(previous->where.line) + ")";
        p.fixes.push_back(std::move(f));
    }
    p.lookAt = "to give the train " + speed(merged) + ", " + constant;
    offer(std::move(p));
}

void ProfileWalk::passSignal(const SignalSection& sec) {
    curveHere(st_);
    signalCurve_ = st_.atcCurrentSpeed;
    setSignal(st_, sec.aspect);
    lastSignal_ = &sec;
}

/// The train runs on to `x`: the distance comes off the section, and where the section ends
/// before `x` a row says what holds beyond it.
void ProfileWalk::moveTo(double x) {
    const double sectionEnd = position_ + static_cast<double>(st_.atcRemainingSectionLength);
    const bool endsBefore = !outOfReach(st_.atcTotalSectionLength) && st_.atcRemainingSectionLength > 0.0f &&
                            sectionEnd < x && st_.atcPreviousSpeed >= 0.0f;
    if (endsBefore) {
        st_.atcRemainingSectionLength -= static_cast<float>(sectionEnd - position_);
        position_ = sectionEnd;
        curveHere(st_);
        addRow(sectionEnd, st_.atcNextSpeed > 0.0f
                               ? "past the section's end: its end speed"
                               : "past the section's end, which gives no end speed: the ATC holds the train "
                                 "at a stand");
        checkStandAtSectionEnd(sectionEnd, x);
    }
    st_.atcRemainingSectionLength -= static_cast<float>(x - position_);
    position_ = x;
}

void ProfileWalk::addRow(double at, const std::string& why) {
    curveHere(st_);
    ProfileRow row;
    row.from = at;
    row.asked = st_.atcRoutePreviousSpeed;
    row.applied = st_.atcPreviousSpeed < 0.0f ? -1.0f : st_.atcCurrentSpeed;
    row.why = why;
    // Rows of one place: the last one holds.
    if (!out_.rows.empty() && out_.rows.back().from == at) out_.rows.pop_back();
    out_.rows.push_back(row);
}

std::string ProfileWalk::whyHere() const {
    const float routeP = st_.atcRoutePreviousSpeed;
    const float signalP = st_.atcSignalPreviousSpeed;
    const std::string aspect = lastSignal_ != nullptr ? "aspect " + std::to_string(lastSignal_->aspect) : "";
    if (st_.atcPreviousSpeed < 0.0f) {
        std::string why = "no speed: ";
        if (routeP < 0.0f && signalP < 0.0f) {
            why += "no ATC section beacon and no signal speed yet";
        } else if (routeP < 0.0f) {
            why += "no ATC section beacon yet";
        } else {
            why +=
                lastSignal_ == nullptr ? "no signal section yet" : "the signal (" + aspect + ") gives none";
        }
        return why + "; under ATC the emergency brake holds the train";
    }
    std::string why;
    const float merged = std::min(routeP, signalP);
    if (lowered_) {
        why = "lowered from " + speed(unlowered_) + " by the previous section's braking curve (" +
              speed(oldCurve_) + " here)";
    } else if (st_.atcPreviousSpeed < merged - 0.5f) {
        // A signal met inside a section starts the new profile from the curve in force there.
        why = "lowered from " + speed(merged) + " by the braking curve in force (" + speed(signalCurve_) +
              " here)";
    } else if (signalP < routeP) {
        why = "the signal (" + aspect + ") allows " + speed(signalP);
    } else {
        why = "route speed";
    }
    const float n = st_.atcNextSpeed;
    if (!outOfReach(st_.atcTotalSectionLength) && st_.atcRemainingSectionLength > 0.0f &&
        n < st_.atcCurrentSpeed - 0.05f) {
        const double sectionEnd = position_ + static_cast<double>(st_.atcRemainingSectionLength);
        why += n > 0.0f ? ", falling to " + speed(n) + " at " + metres(sectionEnd)
                        : ", braking to a stand at " + metres(sectionEnd);
    }
    return why;
}

/// With no speed where the train starts, the ATC holds the emergency brake as soon as it is in
/// charge, and the train never reaches the beacon or signal that would give one.
void ProfileWalk::checkStart() {
    if (st_.atcPreviousSpeed >= 0.0f) return;
    const double start = s_.run.startPosition;
    const std::string after = "after the train's start at " + metres(start) +
                              ": until the train passes it the ATC has no speed, and once in charge it holds "
                              "the emergency brake, so the train cannot get there under ATC";
    if (st_.atcRoutePreviousSpeed < 0.0f) {
        if (nextSection_ < sections_.size()) {
            const RouteBeacon& first = *sections_[nextSection_];
            Proposal p{Severity::Warning, first.atPos,
                       "the first ATC section beacon lies at " + metres(first.at) + ", " + after,
                       "; place one at or before " + metres(start)};
            p.fixes.push_back(beaconMoved(first, start, "at = " + valueText(start)));
            p.lookAt = "look at where the ATC is to take charge of the train";
            offer(std::move(p));
        } else {
            out_.findings.push_back(
                {Severity::Warning,
                 {},
                 "the route has no ATC section beacon at or after the start: under ATC the "
                 "train has no speed and the emergency brake holds it; place an atc_section "
                 "beacon at or before the start at " +
                     metres(start),
                 {}});
        }
    }
    if (st_.atcSignalPreviousSpeed < 0.0f) {
        if (lastSignal_ != nullptr) {
            out_.findings.push_back({Severity::Warning,
                                     lastSignal_->aspectPos,
                                     "aspect " + std::to_string(lastSignal_->aspect) +
                                         " at the start gives no signal speed: under ATC the emergency brake "
                                         "holds the train until a signal section gives one",
                                     {}});
        } else if (!s_.signals.empty()) {
            const SignalSection& first = s_.signals.front();
            Proposal p{Severity::Warning, first.fromPos,
                       "the first signal section starts at " + metres(first.from) + ", " + after,
                       "; let a [[route.section]] start at or before " + metres(start)};
            p.fixes.push_back(
                {"from = " + valueText(start), [start](Scenario& x) { x.signals[0].from = start; }});
            p.lookAt = "look at the signal the train starts under";
            offer(std::move(p));
        } else {
            Proposal p{Severity::Warning,
                       {},
                       "the route has no [[route.section]]: without a signal aspect the ATC has "
                       "no signal speed, and under ATC the emergency brake holds the train",
                       "; add one from the start, e.g. from = " + decimal(start) + " with aspect = 110"};
            p.fixes.push_back({"a [[route.section]] from = " + valueText(start) + " with aspect = 110",
                               [start](Scenario& x) {
                                   // The route has none: this one is all of them.
                                   x.signals.assign(1, sim::SignalSection{start, 110, {}, {}, {}});
                               }});
            p.lookAt = "look at the signal the train starts under";
            offer(std::move(p));
        }
    }
}

/// A section with no end speed brakes the train to a stand at its end: short of the next section
/// beacon, or of the end of the run, the train stays there.
void ProfileWalk::checkStandAtSectionEnd(double sectionEnd, double next) {
    if (sectionBeacon_ == nullptr || st_.atcRouteNextSpeed >= 0.0f || next - sectionEnd < 1.0) return;
    const bool toNextSection = nextSection_ < sections_.size() && sections_[nextSection_]->at == next;
    const double length = next - sectionStart_;
    const std::string nextThing = toNextSection ? "the next section beacon at " + metres(next)
                                  : end_.at && next == *end_.at
                                      ? end_.what
                                      : "the next signal section at " + metres(next);
    std::string fix = "give it an end speed";
    Proposal p{Severity::Warning, sectionBeacon_->fields[2],
               "this ATC section ends at " + metres(sectionEnd) +
                   " with no end speed, so the ATC brakes the train to a stand there, " +
                   metres(next - sectionEnd) + " short of " + nextThing,
               ""};
    if (toNextSection) {
        const int32_t nextStart = decodeAtcSection(sections_[nextSection_]->data).start;
        if (nextStart > 0) p.fixes.push_back(beaconField(*sectionBeacon_, "end", nextStart));
    }
    if (toNextSection && length <= 999.0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", std::ceil(length));
        fix += ", or length " + std::string(buf) + " to reach it";
        p.fixes.push_back(beaconField(*sectionBeacon_, "length", static_cast<int32_t>(std::ceil(length))));
    }
    p.untried = ": " + fix;
    p.lookAt = "look at the speed the train is to have where the section ends";
    out_.findings.push_back({p.severity, p.where, p.message(), {}});
    out_.proposals.push_back(std::move(p));
}

void ProfileWalk::closeRows() {
    std::vector<ProfileRow>& rows = out_.rows;
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        rows[i].to = rows[i + 1].from;
    if (!rows.empty() && end_.at && *end_.at > rows.back().from) rows.back().to = *end_.at;
}

}  // namespace

RouteEnd routeEnd(const Scenario& s) {
    if (s.run.endPosition) return {*s.run.endPosition, "the end position " + metres(*s.run.endPosition)};
    if (s.run.endAtLastStop && !s.stops.empty())
        return {s.stops.back().at,
                "the last stop, " + s.stops.back().name + " at " + metres(s.stops.back().at)};
    return {};
}

bool drivesByAto(const Scenario& s) {
    return std::any_of(s.actions.begin(), s.actions.end(), [](const sim::DriverAction& a) {
        const bool button = (a.kind == sim::ActionKind::Key || a.kind == sim::ActionKind::KeyDown) &&
                            (a.value == KEY_ATO_START_1 || a.value == KEY_ATO_START_2);
        return a.kind == sim::ActionKind::AtoStart || button;
    });
}

RouteProfile routeProfile(const Scenario& s) { return ProfileWalk(s).run(); }

std::string profileTable(const RouteProfile& profile) {
    std::string out = "    from m      to m  asked km/h  applied km/h  why\n";
    for (const ProfileRow& r : profile.rows) {
        char line[128];
        char to[32] = "end";
        if (r.to) std::snprintf(to, sizeof to, "%.1f", *r.to);
        char asked[32] = "-";
        if (r.asked >= 0.0f) std::snprintf(asked, sizeof asked, "%.0f", static_cast<double>(r.asked));
        char applied[32] = "none";
        if (r.applied >= 0.0f) std::snprintf(applied, sizeof applied, "%.1f", static_cast<double>(r.applied));
        std::snprintf(line, sizeof line, "%10.1f %9s %11s %13s  ", r.from, to, asked, applied);
        out += line + r.why + "\n";
    }
    return out;
}

}  // namespace railcab::check
