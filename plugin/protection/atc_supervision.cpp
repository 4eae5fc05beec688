// ATC supervision: the protection stage while ATC is in charge.
#include "protection/atc_supervision.h"

#include <algorithm>

#include "core/numeric.h"
#include "protection/atc_profile.h"

namespace railcab {

namespace {

/// The state change of one frame: enter braking past the margin, release 1 km/h under the curve.
void updateAtcState(PluginState& s, float speed) {
    const double curve = static_cast<double>(s.atcCurrentSpeed);
    const double v = static_cast<double>(speed);
    if (s.atcState == ATC_NORMAL) [[likely]] {
        // Where the signal itself ends at 0 the train is let only 0.1 km/h over the curve.
        if (v > curve + 5.0 || (s.atcSignalNextSpeed == 0.0f && v > curve + 0.1)) [[unlikely]] {
            s.atcState = ATC_BRAKE;
            if (s.atoState == ATO_DISABLED) {
                s.playOVERSPEED = 1;
            } else {
                s.playCLICKONCE = 1;
            }
        }
    } else if (s.atcState == ATC_BRAKE) {
        if (curve - 1.0 > v) {
            s.atcState = ATC_NORMAL;
            if (s.atoState != ATO_DISABLED) s.playCLICKONCE = 1;
        }
    }
}

/// One notch more for every further 0.25 km/h over the curve, from the cancel notch up to the
/// highest service notch.
int32_t atcBrakeNotch(const PluginState& s, float speed) {
    const float scaled = -4.0f * (speed - s.atcCurrentSpeed);
    // No speed known: the strongest demand.
    const int32_t k = floorToInt32(static_cast<double>(scaled), kInt32Min);
    int32_t notch = satSub(satSub(s.trainCancelNotch, k), 1);
    if (notch < s.trainCancelNotch) {
        notch = s.trainCancelNotch;
    } else if (notch > s.trainServiceNotch) {
        notch = s.trainServiceNotch;
    }
    return notch;
}

}  // namespace

void runAtcStage(PluginState& s, Frame& f, CurveSquare curve) {
    if (s.atcPreviousSpeed < 0.0f) {
        // No start speed given: the train may not move at all.
        f.handles.brake = s.trainEmergencyNotch;
        f.panel[PANEL_LAMP_ATC_EMG] = 1;
        s.atcCurrentSpeed = 0.0f;
    } else {
        s.atcCurrentSpeed = atcBrakingCurveFrom(s, curve);
        if (s.atcCurrentSpeed == 0.0f && f.speed < 0.0f) {
            // Rolling back where no speed is allowed: hold with full service brake.
            f.handles.brake = std::max(f.handles.brake, s.trainServiceNotch);
            f.panel[PANEL_LAMP_ATC_SRV] = 1;
            s.atcCurrentSpeed = 0.0f;
        } else {
            updateAtcState(s, f.speed);
            if (s.atcState == ATC_BRAKE) {
                f.handles.brake = std::max(f.handles.brake, atcBrakeNotch(s, f.speed));
                f.panel[PANEL_LAMP_ATC_SRV] = 1;
            }
            f.panel[PANEL_LAMP_ATC_SPEED] = floorToInt32(static_cast<double>(s.atcAdvanceSpeed), -1);
        }
    }
    f.panel[PANEL_LAMP_ATC] = 1;
    if (s.atcNextSpeed < 0.0f && s.atcPreviousSpeed > 0.0f) {
        f.panel[PANEL_LAMP_ATC_P] = 1;
    } else if (s.atcAdvanceWarning != 0 && s.atcNextSpeed >= 0.0f) {
        f.panel[PANEL_LAMP_ATC_ADVANCE] = 1;
    }
}

}  // namespace railcab
