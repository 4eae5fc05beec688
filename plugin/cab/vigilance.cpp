// The vigilance alarm at standstill, the doors-open hold and the stowed-controller hold.
#include "cab/vigilance.h"

#include "core/numeric.h"

namespace railcab {

void runVigilanceStage(PluginState& s, Frame& f) {
    // A driver standing in a live cab must touch a handle or the controller key once a minute.
    if (s.atoState == ATO_DISABLED && s.CABState == CAB_ON && f.speed == 0.0f) [[unlikely]] {
        if (s.ebCountdown <= 0) {
            f.panel[PANEL_LAMP_EB] = 1;
            f.sound[SOUND_EB] = SOUND_CMD_CONTINUOUS;
        }
        s.ebCountdown = satSub(s.ebCountdown, f.dt);
    } else {
        s.ebCountdown = kVigilanceTimeoutMs;
    }
}

void runDoorsOpenHold(PluginState& s, Frame& f) {
    if (s.trainDoorsOpen != 0) [[unlikely]] {
        f.handles.power = 0;
        f.handles.brake = kHoldingNotch;
        if (s.atoState != ATO_DISABLED) {
            s.tascEnabled = 0;
            s.atoState = ATO_IDLE;
        }
    }
}

void runTbcStowedHold(PluginState& s, Frame& f) {
    // With the controller stowed nobody is driving: hold the train, and stop it if it moves.
    if (s.TBCState == TBC_STOW && s.atoState == ATO_DISABLED) [[unlikely]] {
        f.handles.power = 0;
        f.handles.brake = f.speed > 0.5f ? s.trainEmergencyNotch : kHoldingNotch;
    }
}

}  // namespace railcab
