// Which protection system is in charge: Initialize, and the rules while no system is in charge.
#include "protection/modes.h"

namespace railcab {

void initialize(PluginState& s, int32_t mode) {
    if (s.trainInitialized == 0) {
        if (mode == 1) {
            s.atsSnState = ATS_SN_DISABLED;
            s.atsPState = ATS_P_DISABLED;
            s.atcState = ATC_DISABLED;
            s.tascEnabled = 0;
            s.tascState = TASC_NORMAL;
            s.atoState = ATO_DISABLED;
            s.trainSystem = SYSTEM_NONE;
        } else {
            s.atsSnState = ATS_SN_NORMAL;
            s.atsPState = ATS_P_NORMAL;
            s.atcState = ATC_NORMAL;
            if (s.tascEnabled != 0) s.tascState = TASC_NORMAL;
            if (s.atoState != ATO_DISABLED) s.atoState = ATO_CRUISE;
            if (s.trainSystem == SYSTEM_NONE) s.trainSystem = SYSTEM_ATS_SN;
        }
        s.trainInitialized = 1;
    }
    s.tascDistance = kDistanceOutOfReach;
    s.ebCountdown = kVigilanceTimeoutMs;
}

void runNoSystemCheck(PluginState& s, Frame& f) {
    // Powering beyond notch 1 without a protection system sounds the alarm for as long as it lasts.
    if (s.trainPowerNotch > 1) f.sound[SOUND_ALARM] = SOUND_CMD_CONTINUOUS;
}

void runSpeedCutAndReverserHold(PluginState& s, Frame& f) {
    if (s.trainSystem == SYSTEM_NONE) [[unlikely]] {
        if (s.atcState == ATC_DISABLED && (f.speed > 14.0f || f.speed < -14.0f)) f.handles.power = 0;
    } else if (s.trainReverserPos == -1) [[unlikely]] {
        // Backward under a protection system holds the train, replacing even an emergency brake.
        f.handles.power = 0;
        f.handles.brake = kHoldingNotch;
    }
}

}  // namespace railcab
