// The plug-in's whole state: every variable the train keeps between calls, with its load-time value.
#pragma once

#include <cstdint>

#include "constants.h"

namespace railcab {

/// Everything the plug-in remembers. One instance per loaded library (the export layer owns it);
/// tests make as many fresh ones as they like. Only Initialize resets anything, and only the
/// protection and automation part; the rest lives until the library is unloaded.
struct PluginState {
    // Vehicle and driver.
    int32_t trainCars = 8;            ///< cars in the train
    int32_t trainPowerNotches = 0;    ///< highest power notch
    int32_t trainCancelNotch = 0;     ///< lowest brake notch applied by protection and automation
    int32_t trainServiceNotch = 0;    ///< highest service brake notch
    int32_t trainEmergencyNotch = 0;  ///< emergency brake notch (service + 1)
    int32_t trainPowerNotch = 0;      ///< driver's power notch
    int32_t trainBrakeNotch = 0;      ///< driver's brake notch
    int32_t trainReverserPos = 0;     ///< driver's reverser: -1 backward, 0 neutral, 1 forward
    uint8_t trainDoorsOpen = 0;       ///< 1 while the doors are open
    int32_t lastTime = 0;             ///< time of the previous frame, ms

    // Protection selection.
    uint8_t trainInitialized = 0;        ///< the first Initialize has run
    int32_t trainSystem = SYSTEM_NONE;   ///< protection system in charge (SYSTEM_*)
    int32_t atsSnState = ATS_SN_NORMAL;  ///< ATS-SN on or off
    int32_t atsPState = ATS_P_DISABLED;  ///< ATS-P on or off

    // ATC speed profile and supervision.
    int32_t atcState = ATC_DISABLED;                    ///< ATC_*
    float atcRoutePreviousSpeed = -1.0f;                ///< route speed at the section start, km/h
    float atcRouteNextSpeed = -1.0f;                    ///< route speed from the section end, km/h
    float atcRouteAdvanceSpeed = -1.0f;                 ///< route speed from the advance point, km/h
    float atcSignalPreviousSpeed = -1.0f;               ///< signal speed at the section start, km/h
    float atcSignalNextSpeed = -1.0f;                   ///< signal speed from the section end, km/h
    float atcSignalAdvanceSpeed = -1.0f;                ///< signal speed from the advance point, km/h
    float atcSignalAdvanceTwoSpeed = -1.0f;             ///< signal speed from the advance-two point, km/h
    float atcPreviousSpeed = -1.0f;                     ///< merged start speed: where the curve begins, km/h
    float atcNextSpeed = -1.0f;                         ///< merged end speed: where the curve ends, km/h
    float atcAdvanceSpeed = -1.0f;                      ///< merged advance speed, shown on the display, km/h
    float atcCurrentSpeed = 0.0f;                       ///< braking-curve speed in force, km/h
    float atcTotalSectionLength = kDistanceOutOfReach;  ///< length of the current section, m
    float atcRemainingSectionLength = kDistanceOutOfReach;  ///< distance left in the section, m
    uint8_t atcAdvanceWarning = 0;                          ///< a lower speed is announced ahead

    // TASC and ATO.
    uint8_t tascEnabled = 1;                   ///< TASC switched on
    int32_t tascState = TASC_NORMAL;           ///< TASC_*
    float tascDistance = kDistanceOutOfReach;  ///< distance to the stopping point, m
    float tascSpeed = 0.0f;                    ///< TASC pattern speed, km/h
    int32_t atoState = ATO_DISABLED;           ///< ATO_*
    int32_t atoAvailable = 1;                  ///< ATO permitted on this stretch
    int32_t atoPowerNotch = 0;                 ///< power notch the ATO gives
    int32_t atoPowerNotchCountdown = 0;        ///< time gathered towards the next notch climb, ms
    int32_t ATOREADYState = ATOREADY;          ///< ATO start sequence (ATOREADY, ATOSTART_*)
    int32_t ATOSTARTERTIMER = 5000;            ///< ATO start timer, ms

    // Cab equipment.
    int32_t CABState = CAB_OFF;                         ///< cab activated
    int32_t MASTERSWITCHState = MASTERSWITCH_OUT;       ///< master switch
    int32_t DirectionSetting = Direction_R;             ///< direction selected at the cab
    int32_t CABLIGHT_SWITCHState = CABLIGHT_SWITCHOFF;  ///< cab light switch
    int32_t CABLIGHT_AutoState = CABLIGHT_AUTO_OFF;     ///< cab light demanded because the cab is off
    int32_t CABLIGHTState = CABLIGHT_OFF;               ///< cab light lit
    int32_t ACState = AC_OFF;                           ///< air conditioning (AC_*)
    int32_t AC_SWITCHState = AC_SWITCH_OFF;             ///< air-conditioning switch
    int32_t ACPOWERUPTIME = 9423;                       ///< air-conditioning power-up timer, ms
    int32_t CCTVState = CCTV_OFF;                       ///< CCTV picture chosen by beacon
    int32_t POWERRRAILState = POWERRAIL_ON;             ///< the power rail is live where the train is
    int32_t TRACTIONState = TRACTION_ON;                ///< the train has traction supply
    int32_t TBCState = TBC_STOW;                        ///< traction/brake controller stowed or active
    int32_t WHISTLEState = 0;                           ///< 1 lets the horn sound the whistle
    int32_t ebCountdown = kVigilanceTimeoutMs;          ///< vigilance timer, ms
    int32_t Countdown = 15000;                          ///< departure countdown, ms
    int32_t CountdownLightState = CountdownLight_Off;   ///< CountdownLight_*
    int32_t TrainHoldLit = TrainHeld_OFF;               ///< train-held demand left by the last frame

    // Announcements.
    int32_t PAState = PA_OFF;                       ///< public address (PA_*)
    int32_t AnnounceLength = 0;                     ///< time left of the running announcement, ms
    float Announcetype = 0.0f;                      ///< kind of the last announcement beacon
    int32_t PA_StationState = PA_Station_Disabled;  ///< station announcement (PA_Station_*)
    int32_t StationDoorDelay = 1900;                ///< door opening to station announcement, ms
    int32_t StationLength = 0;                      ///< length of the station announcement, ms
    int32_t RadioState = RADIO_STANDBY;             ///< RADIO_*
    int32_t RadioLength = 0;                        ///< time left of the radio message, ms
    int32_t Destination_AnnounceState = Destination_Announce_Disabled;  ///< Destination_Announce_*
    int32_t DestinationDelay = 4000;           ///< delay before the destination announcement, ms
    float Destination_AnnounceEnabled = 0.0f;  ///< 1.0 while destination announcements run
    int32_t TrainDestination = 0;              ///< destination code (0 none, 10)
    int32_t DestinationLength = 0;             ///< length of the destination announcement, ms
    float AnnounceDestination = 0.0f;          ///< 1.0: the next destination announcement sounds
    float PlayDestination = 0.0f;              ///< 1.0: the destination sound is due
    float AtOriginStation = 1.0f;              ///< 1.0 while at the origin station
    float AnnounceOrigin = 0.0f;               ///< 1.0: the origin announcement is due
    int32_t OriginLength = 0;                  ///< length of the origin announcement, ms

    // Sound cues: set by events and stages, turned into one-shot starts at the end of the frame.
    uint8_t playon = 0;
    uint8_t playUP = 0;
    uint8_t playDOWN = 0;
    uint8_t playCLICKONCE = 0;
    uint8_t playOVERSPEED = 0;
    uint8_t playKEYIN = 0;
    uint8_t playCMCHIME = 0;
    uint8_t playSELECTOR = 0;
    uint8_t playAC_ON = 0;
    uint8_t playAC_OFF = 0;
    uint8_t PlayWHISTLE = 0;
    uint8_t PlayCLICK3 = 0;
    uint8_t PlayJOLT = 0;
    uint8_t PlayTWIST = 0;
    uint8_t PlayDROP = 0;
    uint8_t PlayDepart = 0;
    uint8_t PlayACSwitch = 0;
    uint8_t PlayEnergiseDoors = 0;
    uint8_t PlayDEST1 = 0;
    uint8_t PlayORIGIN1 = 0;
};

}  // namespace railcab
