// ATO: driving the train under ATC towards the profile's target speed.
#include "protection/ato.h"

#include "core/numeric.h"

namespace railcab {

namespace {

inline void dropPower(PluginState& s) {
    s.atoPowerNotch = 0;
    s.atoPowerNotchCountdown = 0;
}

/// The speed the ATO drives towards: the braking curve, or the advance speed (but not below
/// 25 km/h) when a lower speed is announced ahead.
float targetSpeed(const PluginState& s) {
    if (s.atcAdvanceWarning == 0) return s.atcCurrentSpeed;
    float t = s.atcAdvanceSpeed;
    if (t < 25.0f) t = 25.0f;
    if (t > s.atcCurrentSpeed) t = s.atcCurrentSpeed;
    return t;
}

/// Powering towards the target: the wanted notch shrinks as the speed nears it, and the ATO
/// climbs to it one notch per 400 ms.
void accelerate(PluginState& s, Frame& f, float target) {
    const float speed = f.speed;
    int32_t n = satAdd(floorToInt32(static_cast<double>(target - speed) * 0.5, kInt32Min), 1);
    if (n < 0) {
        n = 0;
    } else if (n > s.trainPowerNotches) {
        n = s.trainPowerNotches;
    }
    // Creeping up to a very low target gets no more than a notch or three.
    if (target <= 1.0f && n > 1) {
        n = 1;
        s.playCLICKONCE = 1;
    } else if (target <= 2.0f && n > 2) {
        n = 2;
        s.playCLICKONCE = 1;
    } else if (target <= 3.0f && n > 3) {
        n = 3;
        s.playCLICKONCE = 1;
    }
    if (s.atoPowerNotch < n) {
        s.atoPowerNotchCountdown = satAdd(s.atoPowerNotchCountdown, f.dt);
        if (s.atoPowerNotchCountdown > 399) {
            s.atoPowerNotch = satAdd(s.atoPowerNotch, 1);
            s.atoPowerNotchCountdown = 0;
        }
    } else {
        s.atoPowerNotch = n;
        s.atoPowerNotchCountdown = 0;
    }
    if (f.handles.power < s.atoPowerNotch) f.handles.power = s.atoPowerNotch;
    if (static_cast<double>(speed) > static_cast<double>(target) + 1.0) {
        s.atoState = ATO_CRUISE;
        s.playCLICKONCE = 1;
    }
    f.panel[PANEL_LAMP_ATO] = PANEL_ATO_WHITE;
}

void driveUnderAtc(PluginState& s, Frame& f) {
    if (s.atcPreviousSpeed < 0.0f) {
        dropPower(s);
        f.panel[PANEL_LAMP_ATO] = PANEL_ATO_RED;
        f.handles.brake = s.trainEmergencyNotch;
        return;
    }
    float target = targetSpeed(s);
    bool tascHolds = false;
    if (s.tascEnabled != 0 && s.tascState == TASC_PATTERN) {
        // Follow the stopping pattern 1 km/h under it, so TASC need not brake on the run-in.
        if (s.tascDistance > 0.0f) {
            if (target > s.tascSpeed - 1.0f) target = s.tascSpeed - 1.0f;
        } else {
            tascHolds = true;
        }
    } else if (s.tascEnabled != 0 && s.tascState == TASC_BRAKE) {
        tascHolds = true;
    }
    if (f.handles.reverser != 1 || f.handles.brake != 0 || s.trainDoorsOpen != 0 || tascHolds ||
        s.atoState == ATO_IDLE) {
        dropPower(s);
        f.panel[PANEL_LAMP_ATO] = PANEL_ATO_ORANGE;
        return;
    }
    if (s.atoState == ATO_ACCELERATE) {
        accelerate(s, f, target);
        return;
    }
    // Coasting: power again once the speed has fallen 3 km/h under the target.
    dropPower(s);
    if (static_cast<double>(f.speed) < static_cast<double>(target) - 3.0) {
        s.atoState = ATO_ACCELERATE;
        s.playCLICKONCE = 1;
    }
    f.panel[PANEL_LAMP_ATO] = PANEL_ATO_BLUE;
}

}  // namespace

void runAtoStage(PluginState& s, Frame& f) {
    if (s.atoState == ATO_DISABLED) [[likely]] {
        dropPower(s);
        f.panel[PANEL_DISPLAY_ATO] = PANEL_ATO_WHITE;
    } else if (s.trainSystem != SYSTEM_ATC || s.atoAvailable == 0) {
        // Engaged without ATC, or where the line forbids it: the ATO may not let the train run.
        dropPower(s);
        f.handles.brake = s.trainEmergencyNotch;
        f.panel[PANEL_LAMP_ATO] = PANEL_ATO_RED;
        f.panel[PANEL_DISPLAY_ATO] = PANEL_ATO_ORANGE;
    } else {
        driveUnderAtc(s, f);
        f.panel[PANEL_DISPLAY_ATO] = PANEL_ATO_RED;
    }
    // Standstill holds of an engaged ATO, assigned over every brake set before.
    if (s.atoState == ATO_IDLE) {
        f.handles.brake = f.speed > 0.5f ? s.trainEmergencyNotch : kHoldingNotch;
    }
    if (s.atoState == ATO_CRUISE && f.speed < 0.3f) [[unlikely]]
        f.handles.brake = 1;
}

}  // namespace railcab
