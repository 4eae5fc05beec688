// Passenger announcements: PA and radio lamps, station, origin and destination announcements.
#include "announcements/announcements.h"

#include "core/numeric.h"

namespace railcab {

namespace {

/// An announcement of the station, origin or destination machine cuts a running one short.
void startAutomaticAnnouncement(PluginState& s, int32_t length) {
    s.AnnounceLength = length;
    s.PAState = PA_AUTO;
}

void runAutomaticTimer(PluginState& s, int32_t dt) {
    if (s.PAState != PA_AUTO) return;
    if (s.AnnounceLength > 0) {
        s.AnnounceLength = satSub(s.AnnounceLength, dt);
        return;
    }
    s.PAState = PA_OFF;
    s.AnnounceLength = satSub(s.AnnounceLength, dt);
    // The destination follows 4000 ms after the announcement that cued it.
    if (s.Destination_AnnounceState == Destination_Announce_Cue) {
        s.Destination_AnnounceState = Destination_Announce_Arm;
        s.DestinationDelay = 4000;
    }
    if (s.Destination_AnnounceState == Destination_Announce_Trigger) {
        s.Destination_AnnounceState = Destination_Announce_Done;
    }
}

void runStationDelay(PluginState& s, int32_t dt) {
    if (s.PA_StationState != PA_Station_Wait) [[likely]] {
        s.StationDoorDelay = 1900;
        return;
    }
    if (s.StationDoorDelay > 0) {
        s.StationDoorDelay = satSub(s.StationDoorDelay, dt);
        return;
    }
    s.StationDoorDelay = satSub(s.StationDoorDelay, dt);
    s.PA_StationState = PA_Station_Trigger;
    s.Destination_AnnounceState = Destination_Announce_Cue;
    // With the driver on the PA the waiting announcement is used up without being made.
    if (s.PAState == PA_ON) return;
    if (s.AtOriginStation == 0.0f) {
        startAutomaticAnnouncement(s, s.StationLength);
    } else {
        startAutomaticAnnouncement(s, s.OriginLength);
        s.AnnounceOrigin = 1.0f;
    }
}

void runRadioTimer(PluginState& s, int32_t dt) {
    if (s.RadioState != RADIO_BROADCAST) return;
    if (s.RadioLength <= 0) s.RadioState = RADIO_STANDBY;
    s.RadioLength = satSub(s.RadioLength, dt);
}

void runDestinationDelay(PluginState& s, int32_t dt) {
    if (s.Destination_AnnounceEnabled != 1.0f) [[likely]]
        return;
    if (s.Destination_AnnounceState == Destination_Announce_Arm) {
        s.Destination_AnnounceState = Destination_Announce_Wait;
    }
    if (s.Destination_AnnounceState != Destination_Announce_Wait) return;
    if (s.DestinationDelay > 0) {
        s.DestinationDelay = satSub(s.DestinationDelay, dt);
        return;
    }
    s.DestinationDelay = satSub(s.DestinationDelay, dt);
    s.Destination_AnnounceState = Destination_Announce_Trigger;
    if (s.PAState == PA_ON) return;
    startAutomaticAnnouncement(s, s.DestinationLength);
    if (s.AnnounceDestination == 1.0f) s.PlayDestination = 1.0f;
}

}  // namespace

void runAnnouncementStage(PluginState& s, Frame& f) {
    int32_t* panel = f.panel;
    int32_t* sound = f.sound;
    const bool cabOn = s.CABState == CAB_ON;
    // The blink phase is worked out only while a lamp may blink.
    const bool blink = (s.PAState == PA_AUTO || s.RadioState == RADIO_BROADCAST) && blinkLit(f.time);
    // An automatic announcement blinks the PA lamp; the driver's PA lights it steadily.
    lightIf(panel, PANEL_LAMP_PA, ((s.PAState == PA_AUTO && blink) || (s.PAState == PA_ON && cabOn)));
    lightIf(panel, PANEL_LAMP_RADIO, (s.RadioState == RADIO_BROADCAST && cabOn && blink));
    runAutomaticTimer(s, f.dt);
    if (s.PAState == PA_ON) [[unlikely]] {
        // The driver speaking silences the recorded announcements.
        sound[SOUND_DEST1] = SOUND_CMD_STOP;
        sound[SOUND_DEST1_2] = SOUND_CMD_STOP;
        sound[SOUND_DEST2] = SOUND_CMD_STOP;
        sound[SOUND_ORIGIN1] = SOUND_CMD_STOP;
    }
    if (s.PA_StationState == PA_Station_Arm && s.trainDoorsOpen == 1) s.PA_StationState = PA_Station_Wait;
    runStationDelay(s, f.dt);
    runRadioTimer(s, f.dt);
    runDestinationDelay(s, f.dt);
    if (s.TrainDestination == kDestination10) {
        panel[PANEL_DESTINATIONBLIND] = 1;
        s.DestinationLength = kDestinationAnnouncementLength;
        if (s.PlayDestination == 1.0f) {
            s.AnnounceLength = s.DestinationLength;
            s.PlayDEST1 = 1;
            s.PlayDestination = 0.0f;
        }
    }
    s.OriginLength = kOriginAnnouncementLength;
    if (s.AnnounceOrigin == 1.0f) [[unlikely]] {
        s.AnnounceLength = s.OriginLength;
        s.AnnounceDestination = 1.0f;
        s.Destination_AnnounceState = Destination_Announce_Cue;
        s.PAState = PA_AUTO;
        s.PlayORIGIN1 = 1;
        s.AnnounceOrigin = 0.0f;
    }
}

}  // namespace railcab
