// Trackside beacons: what each type means and how its data packs its fields into decimal digits.
#include "trackside/beacon.h"

#include "protection/atc_profile.h"

namespace railcab {

namespace {

// Applies one beacon to the train's state. setBeaconData switches on the type and either stores
// the data as it came or passes it to a helper, which splits it into fields with the decoders of
// beacon.h. The results are left in PluginState, mostly as armed states, lengths and distances for
// later frames to work on. A type without a case changes nothing.
void stoppingPoint(PluginState& s, int32_t data) {
    // 4100350 decodes to 4 to 10 cars and 350 m, so an 8-car train takes it and a 2-car train
    // leaves its state untouched.
    const StoppingPoint p = decodeStoppingPoint(data);
    if (!stoppingPointApplies(p, s.trainCars)) return;
    // Only TASC_NORMAL changes state here. In any other state the beacon still renews the
    // distance.
    if (s.tascState == TASC_NORMAL) s.tascState = TASC_PATTERN;
    s.tascDistance = static_cast<float>(p.distance);
}

void atcSection(PluginState& s, int32_t data) {
    const AtcSectionValues v = atcSectionValues(decodeAtcSection(data));
    s.atcTotalSectionLength = v.length;
    s.atcRemainingSectionLength = s.atcTotalSectionLength;
    // The signal speeds move one section on with the train.
    s.atcSignalPreviousSpeed = s.atcSignalNextSpeed;
    // Each speed is copied on before the next line overwrites it. In the reverse order the
    // advance-two speed would end up in all three fields.
    s.atcSignalNextSpeed = s.atcSignalAdvanceSpeed;
    s.atcSignalAdvanceSpeed = s.atcSignalAdvanceTwoSpeed;
    UpdateAtcRouteSpeed(s, v.start, v.end, v.advance);
}

void announcement(PluginState& s, int32_t data) {
    const Announcement a = decodeAnnouncement(data);
    // Stored for every kind, even one without a role or an announcement that is then dropped.
    s.Announcetype = static_cast<float>(a.kind);
    switch (a.kind) {
        case ANNOUNCE_AUTOMATIC:
        case ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS:
            // Dropped while the driver speaks or another announcement runs.
            if (s.PAState == PA_OFF) {
                s.AnnounceLength = a.length;
                s.PAState = PA_AUTO;
                s.AnnounceDestination = 0.0f;
                if (a.kind == ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS) s.Destination_AnnounceEnabled = 0.0f;
            }
            break;
        case ANNOUNCE_STATION:
            // Arms whatever PAState is. The length waits in StationLength, so an announcement now
            // running keeps its own AnnounceLength.
            s.PA_StationState = PA_Station_Arm;
            s.StationLength = a.length;
            break;
        case ANNOUNCE_RADIO:
            if (s.RadioState == RADIO_STANDBY) {
                s.RadioState = RADIO_BROADCAST;
                s.RadioLength = a.length;
            }
            break;
        default:
            break;
    }
}

}  // namespace

void setBeaconData(PluginState& s, const BeaconData& beacon) {
    const int32_t data = beacon.data;
    switch (beacon.type) {
        case BEACON_CCTV:
            s.CCTVState = data;
            break;
        case BEACON_ORIGIN_COUNTDOWN:
            if (data == 0) {
                s.AtOriginStation = 0.0f;
            } else if (data == 1) {
                s.Countdown = 20000;
                s.CountdownLightState = CountdownLight_Off;
            }
            break;
        case BEACON_POWER_RAIL:
            s.POWERRRAILState = data;
            break;
        case BEACON_ATO_PERMISSION:
            s.atoAvailable = data;
            // Withdrawing the permission disables the countdown light; granting it again does not
            // bring the light back.
            if (s.atoAvailable == 0 && s.CountdownLightState != CountdownLight_Disabled) {
                s.CountdownLightState = CountdownLight_Disabled;
            }
            break;
        case BEACON_STOPPING_POINT:
            stoppingPoint(s, data);
            break;
        case BEACON_ATC_SECTION:
            atcSection(s, data);
            break;
        case BEACON_WHISTLE:
            s.WHISTLEState = data;
            break;
        case BEACON_ANNOUNCEMENT:
            announcement(s, data);
            break;
        default:
            break;
    }
}

}  // namespace railcab
