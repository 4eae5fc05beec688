// The doors opening and closing at a station stop.
#include "cab/doors.h"

namespace railcab {

void doorOpen(PluginState& s) {
    s.PlayCLICK3 = 1;
    // At a platform ATC takes charge wherever it is switched on, ending any intervention.
    if (s.atcState != ATC_DISABLED) {
        s.trainSystem = SYSTEM_ATC;
        s.atcState = ATC_NORMAL;
    }
    if (s.TBCState == TBC_ACTIVE) {
        s.TBCState = TBC_STOW;
        s.PlayDROP = 1;
    }
    // The stopping point counts as reached.
    if (s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE) s.tascDistance = -1.0f;
    s.trainDoorsOpen = 1;
    if (s.CountdownLightState == CountdownLight_Off) s.CountdownLightState = CountdownLight_Normal;
    if (s.Destination_AnnounceState == Destination_Announce_Trigger && s.AnnounceDestination == 1.0f &&
        s.AtOriginStation == 0.0f && s.CABState == CAB_ON) {
        // Away from the origin: the destination is announced shortly after the doors open.
        s.DestinationDelay = 2000;
        s.Destination_AnnounceState = Destination_Announce_Wait;
    } else if (s.AtOriginStation == 1.0f && s.CABState == CAB_ON) {
        s.PA_StationState = PA_Station_Wait;
    }
}

void doorClose(PluginState& s) {
    // TASC lets the train run 10 m off the stopping point before it looks for the next one.
    if (s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE) {
        s.tascState = TASC_IGNORE;
        s.tascDistance = 10.0f;
    }
    s.trainDoorsOpen = 0;
    s.PlayCLICK3 = 1;
    s.ATOREADYState = ATOREADY;
    if (s.Destination_AnnounceState == Destination_Announce_Done) {
        s.Destination_AnnounceState = Destination_Announce_Trigger;
        s.AnnounceDestination = 1.0f;
    }
}

}  // namespace railcab
