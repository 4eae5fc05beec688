// The protection lamps and displays, drawn from the states and handles as the frame left them.
#include "protection/indications.h"

#include "core/numeric.h"

namespace railcab {

void runProtectionIndicationsStage(PluginState& s, Frame& f) {
    int32_t* panel = f.panel;
    const Handles& h = f.handles;
    lightIf(panel, PANEL_LAMP_SN_POWER, s.atsSnState != ATS_SN_DISABLED);
    lightIf(panel, PANEL_LAMP_SN, s.trainSystem == SYSTEM_ATS_SN && s.atsSnState == ATS_SN_NORMAL);
    lightIf(panel, PANEL_LAMP_P_POWER, s.atsPState != ATS_P_DISABLED);
    lightIf(panel, PANEL_LAMP_ATC_POWER, s.atcState != ATC_DISABLED);
    panel[PANEL_DISPLAY_SYSTEM] = satAdd(s.trainSystem, 1);
    panel[PANEL_DISPLAY_TASC] = s.tascEnabled != 0 ? 2 : 1;
    // On vehicles whose protection starts at notch 2, notch 1 is a holding brake that lights both
    // the brake and the powering lamp while the reverser is set.
    const bool holdingNotch = h.reverser != 0 && s.trainCancelNotch == 2 && h.brake == 1;
    const bool serviceBrake = s.trainCancelNotch <= h.brake && h.brake < s.trainEmergencyNotch;
    lightIf(panel, PANEL_LAMP_BUREEKI, serviceBrake || holdingNotch);
    const bool powering = h.reverser != 0 && h.power != 0 && h.brake == 0;
    lightIf(panel, PANEL_LAMP_RIKKOU, powering || holdingNotch);
    panel[PANEL_TRUE] = 1;
}

}  // namespace railcab
