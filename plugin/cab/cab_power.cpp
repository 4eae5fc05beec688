// Cab activation, and the cab's services: CCTV, air conditioning, cab light, direction, traction.
#include "cab/cab_power.h"

#include "core/numeric.h"

namespace railcab {

void runCabActivationStage(PluginState& s, Frame& f) {
    lightIf(f.panel, PANEL_MASTER, s.CABState == CAB_OFF);
    if (s.CABState == CAB_OFF) [[unlikely]] {
        f.handles.power = 0;
        f.handles.brake = kHoldingNotch;
        s.CABLIGHT_AutoState = CABLIGHT_AUTO_ON;
    } else if (s.CABState == CAB_ON) [[likely]] {
        s.CABLIGHT_AutoState = CABLIGHT_AUTO_OFF;
    }
}

namespace {

void runAirConditioning(PluginState& s, Frame& f) {
    if (s.ACState == AC_POWERING) [[unlikely]] {
        if (s.ACPOWERUPTIME <= 0) {
            s.ACState = AC_ON;
        } else {
            s.ACPOWERUPTIME = satSub(s.ACPOWERUPTIME, f.dt);
        }
    } else {
        s.ACPOWERUPTIME = 9423;
    }
    if (s.ACState == AC_ON) f.sound[SOUND_AC_LOOP] = SOUND_CMD_CONTINUOUS;
    if (s.ACState != AC_OFF && (s.AC_SWITCHState == AC_SWITCH_OFF || s.CABState == CAB_OFF)) [[unlikely]] {
        s.ACState = AC_OFF;
        s.playAC_OFF = 1;
        f.sound[SOUND_AC_ON] = SOUND_CMD_STOP;
    } else if (s.ACState == AC_OFF && s.AC_SWITCHState == AC_SWITCH_ON && s.CABState == CAB_ON) [[unlikely]] {
        s.ACState = AC_POWERING;
        s.playAC_ON = 1;
        f.sound[SOUND_AC_OFF] = SOUND_CMD_STOP;
    }
}

}  // namespace

void runCabServicesStage(PluginState& s, Frame& f) {
    lightIf(f.panel, PANEL_CCTV_SCREEN, s.CCTVState == CCTV_ON_Tube);
    lightIf(f.panel, PANEL_CCTV_SCREEN2, s.CCTVState == CCTV_ON_Surface);
    runAirConditioning(s, f);
    // The lamp shows what the light relay held at the start of the frame: one frame late.
    lightIf(f.panel, PANEL_CABLIGHT, s.CABLIGHTState == CABLIGHT_ON);
    if (s.CABLIGHT_SWITCHState == CABLIGHT_SWITCHON || s.CABLIGHT_AutoState == CABLIGHT_AUTO_ON)
        [[unlikely]] {
        s.CABLIGHTState = CABLIGHT_ON;
    } else if (s.CABLIGHT_SWITCHState == CABLIGHT_SWITCHOFF && s.CABLIGHT_AutoState == CABLIGHT_AUTO_OFF)
        [[likely]] {
        s.CABLIGHTState = CABLIGHT_OFF;
    }
    lightIf(f.panel, PANEL_DIRECTION, s.DirectionSetting == Direction_F);
    // In a gap of the power rail a slow train loses traction; a fast one coasts over the gap
    // with traction until it slows. Once lost, traction comes back only with a live rail.
    if (s.TRACTIONState == TRACTION_ON) [[likely]] {
        if (s.POWERRRAILState == POWERRAIL_OFF && f.speed < 30.0f) [[unlikely]]
            s.TRACTIONState = TRACTION_OFF;
    } else if (s.TRACTIONState == TRACTION_OFF && s.POWERRRAILState == POWERRAIL_ON) {
        s.TRACTIONState = TRACTION_ON;
    }
    if (s.TRACTIONState == TRACTION_OFF) f.handles.power = 0;
}

}  // namespace railcab
