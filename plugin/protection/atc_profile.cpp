// The ATC speed profile: signal and route speeds, their merge, and the braking curve.
#include "protection/atc_profile.h"

#include <algorithm>
#include <cmath>

namespace railcab {

AspectSpeeds signalAspectSpeeds(int32_t aspect, int32_t atoState) {
    // Under the ATO the caution aspect ends at 0 within its own section, so the ATO stops there.
    if (aspect == 103 && atoState != ATO_DISABLED) return kAspect103WithAto;
    for (const AspectRow& row : kSignalAspects) {
        if (row.aspect == aspect) return row.speeds;
    }
    return kUnknownAspect;
}

void setSignal(PluginState& s, int32_t aspect) {
    const AspectSpeeds v = signalAspectSpeeds(aspect, s.atoState);
    UpdateAtcSignalSpeed(s, v.start, v.end, v.advance, v.advanceTwo);
}

void UpdateAtcSignalSpeed(PluginState& s, float previous, float next, float advance, float advanceTwo) {
    s.atcSignalPreviousSpeed = previous;
    s.atcSignalNextSpeed = next;
    s.atcSignalAdvanceSpeed = advance;
    s.atcSignalAdvanceTwoSpeed = advanceTwo;
    UpdateAtcSpeeds(s);
}

void UpdateAtcRouteSpeed(PluginState& s, float previous, float next, float advance) {
    s.atcRoutePreviousSpeed = previous;
    s.atcRouteNextSpeed = next;
    s.atcRouteAdvanceSpeed = advance;
    UpdateAtcSpeeds(s);
}

void UpdateAtcSpeeds(PluginState& s) {
    // The lower of the two sources wins; -1 (no speed) from either wins too.
    float p = std::min(s.atcRoutePreviousSpeed, s.atcSignalPreviousSpeed);
    float n = std::min(s.atcRouteNextSpeed, s.atcSignalNextSpeed);
    float a = std::min(s.atcRouteAdvanceSpeed, s.atcSignalAdvanceSpeed);
    const float oldCurve = s.atcCurrentSpeed;
    // A new profile starts from the speed the old curve had brought the train down to, so a
    // change inside a section never lifts the supervision above what the driver was held to.
    if (p >= oldCurve && (n > a || p > n)) p = std::min(p, std::max(oldCurve, std::min(n, a)));
    if (n > p) n = p;
    if (a > n) a = n;
    s.atcPreviousSpeed = p;
    s.atcNextSpeed = n;
    s.atcAdvanceSpeed = a;
    s.atcAdvanceWarning = (n > a || p > n || n <= 0.0f) ? 1 : 0;
    UpdateAtcCurrentSpeed(s);
    // The speed-change chimes are for a driver driving by hand under ATC.
    if (s.trainSystem == SYSTEM_ATC && s.atoState == ATO_DISABLED) {
        if (s.atcCurrentSpeed > oldCurve) {
            s.playUP = 1;
        } else if (s.atcCurrentSpeed > a) {
            s.playDOWN = 1;
        }
    }
}

void UpdateAtcCurrentSpeed(PluginState& s) { s.atcCurrentSpeed = atcBrakingCurve(s); }

float atcBrakingCurve(const PluginState& s) { return atcBrakingCurveFrom(s, atcBrakingCurveSquare(s)); }

CurveSquare atcBrakingCurveSquare(const PluginState& s) {
    if (!(s.atcRemainingSectionLength > 0.0f)) return CurveSquare{0.0, false};
    // Constant deceleration from the start speed to the end speed over the section.
    const float start = s.atcPreviousSpeed;
    const float end = s.atcNextSpeed;
    const float p = start > 0.0f ? start : 0.0f;
    const float n = end > 0.0f ? end : 0.0f;
    const float decel = (p * p - n * n) / (s.atcTotalSectionLength * 7.2f);
    const double square = static_cast<double>(decel) * static_cast<double>(7.2f) *
                              static_cast<double>(s.atcRemainingSectionLength) +
                          static_cast<double>(end) * static_cast<double>(end);
    return CurveSquare{square, true};
}

float atcBrakingCurveFrom(const PluginState& s, CurveSquare q) {
    const float start = s.atcPreviousSpeed;
    float v = s.atcNextSpeed;
    if (q.inSection) [[likely]] {
        // A section the route gave a negative length has no curve; hold the curve at 0 rather
        // than let a NaN switch supervision off.
        v = q.square >= 0.0 ? static_cast<float>(std::sqrt(q.square)) : 0.0f;
    }
    if (v > start) v = start;
    if (v < 0.0f) v = 0.0f;
    return v;
}

}  // namespace railcab
