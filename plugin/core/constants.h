// Named values of every enumerated state, the fixed values of the train's equipment, and the
// index of every panel and sound slot.
#pragma once

#include <cstdint>

namespace railcab {

// Protection system in charge.
inline constexpr int32_t SYSTEM_NONE = 0;
// Value 2 is not assigned here, so these numbers can't be counted through from 0 to 3; compare by
// name.
inline constexpr int32_t SYSTEM_ATS_SN = 1;
inline constexpr int32_t SYSTEM_ATC = 3;

// Off is -1 and on is 0 for both ATS systems, so a bare truth test reads backwards: disabled would
// count as true and normal as false. At load ATS-SN is on and ATS-P is off.
inline constexpr int32_t ATS_SN_DISABLED = -1;
inline constexpr int32_t ATS_SN_NORMAL = 0;
inline constexpr int32_t ATS_P_DISABLED = -1;
inline constexpr int32_t ATS_P_NORMAL = 0;

// As with ATS, 0 is a working state and -1 is off. Testing for nonzero would lump disabled
// together with braking.
inline constexpr int32_t ATC_DISABLED = -1;
inline constexpr int32_t ATC_NORMAL = 0;
inline constexpr int32_t ATC_BRAKE = 1;

// There is no disabled value in this group, because tascEnabled holds on and off separately. The
// doors-open hold clears that flag and leaves tascState as it was.
inline constexpr int32_t TASC_NORMAL = 0;
inline constexpr int32_t TASC_PATTERN = 1;
inline constexpr int32_t TASC_BRAKE = 2;
inline constexpr int32_t TASC_IGNORE = 3;

// Idle is not the same as disabled. The vigilance alarm and the stowed-controller hold act only at
// ATO_DISABLED, so an idle ATO keeps both of them out. Open doors move every state except disabled
// to ATO_IDLE. Values 2 and 3 are not assigned.
inline constexpr int32_t ATO_DISABLED = -1;
inline constexpr int32_t ATO_CRUISE = 0;
inline constexpr int32_t ATO_ACCELERATE = 1;
inline constexpr int32_t ATO_IDLE = 4;

// The start sequence is kept in ATOREADYState, apart from atoState, so the two must not be
// compared with each other even where their numbers agree.
inline constexpr int32_t ATOREADY = 0;
inline constexpr int32_t ATOSTART_1 = 1;
inline constexpr int32_t ATOSTART_2 = 2;
inline constexpr int32_t ATOSTART_3 = 3;
inline constexpr int32_t ATOSTART_4 = 4;

inline constexpr int32_t PA_OFF = 0;
inline constexpr int32_t PA_ON = 1;
inline constexpr int32_t PA_AUTO = 2;

// Zero means Trigger here, not off. The load-time value is Disabled, so clearing PA_StationState
// to 0 would select Trigger instead of silencing it.
inline constexpr int32_t PA_Station_Disabled = -1;
inline constexpr int32_t PA_Station_Trigger = 0;
inline constexpr int32_t PA_Station_Arm = 1;
inline constexpr int32_t PA_Station_Wait = 2;

inline constexpr int32_t RADIO_STANDBY = 0;
inline constexpr int32_t RADIO_BROADCAST = 1;

// Numbered like the station announcement from -1 to 2, with 3 left out before Cue. As there, 0 is
// Trigger and the resting value at load is -1.
inline constexpr int32_t Destination_Announce_Disabled = -1;
inline constexpr int32_t Destination_Announce_Trigger = 0;
inline constexpr int32_t Destination_Announce_Arm = 1;
inline constexpr int32_t Destination_Announce_Wait = 2;
inline constexpr int32_t Destination_Announce_Cue = 4;
inline constexpr int32_t Destination_Announce_Done = 5;

inline constexpr int32_t CCTV_OFF = 0;
inline constexpr int32_t CCTV_ON_Tube = 1;
inline constexpr int32_t CCTV_ON_Surface = 2;

// ACState has three values while its switch has two. Powering is numbered above on, so a test such
// as ACState >= AC_ON would also accept a unit still powering up.
inline constexpr int32_t AC_OFF = 0;
inline constexpr int32_t AC_ON = 1;
inline constexpr int32_t AC_POWERING = 2;
inline constexpr int32_t AC_SWITCH_OFF = 0;
inline constexpr int32_t AC_SWITCH_ON = 1;

// Three separate fields use these pairs: the driver's switch, the automatic demand made because
// the cab is off, and the light itself.
inline constexpr int32_t CABLIGHT_OFF = 0;
inline constexpr int32_t CABLIGHT_ON = 1;
inline constexpr int32_t CABLIGHT_SWITCHOFF = 0;
inline constexpr int32_t CABLIGHT_SWITCHON = 1;
inline constexpr int32_t CABLIGHT_AUTO_OFF = 0;
inline constexpr int32_t CABLIGHT_AUTO_ON = 1;

inline constexpr int32_t MASTERSWITCH_OUT = 0;
inline constexpr int32_t MASTERSWITCH_IN = 1;
// The vigilance stage looks at CABState and not at the master switch, so the two must be kept as
// distinct facts.
inline constexpr int32_t CAB_OFF = 0;
inline constexpr int32_t CAB_ON = 1;
// This coding differs from the reverser handle, which uses -1, 0 and 1. A 0 is backward here but
// neutral there, so one must not be assigned to the other without converting it.
inline constexpr int32_t Direction_R = 0;
inline constexpr int32_t Direction_F = 1;

// Rail and traction are tracked apart: whether the rail is live where the train stands, and
// whether the train has supply. Both are on at load.
inline constexpr int32_t POWERRAIL_OFF = 0;
inline constexpr int32_t POWERRAIL_ON = 1;
inline constexpr int32_t TRACTION_OFF = 0;
inline constexpr int32_t TRACTION_ON = 1;

inline constexpr int32_t TrainHeld_OFF = 0;
inline constexpr int32_t TrainHeld_ON = 1;

// The light loads as Off, which is 0, and not as Disabled, which is -1.
inline constexpr int32_t CountdownLight_Disabled = -1;
inline constexpr int32_t CountdownLight_Off = 0;
inline constexpr int32_t CountdownLight_Normal = 1;
inline constexpr int32_t CountdownLight_Flash = 2;

// Stowed is the load-time value. While it lasts with the ATO disabled, power is forced to 0: at
// 0.4 km/h the brake gets kHoldingNotch, at 0.6 km/h the emergency notch.
inline constexpr int32_t TBC_STOW = 0;
inline constexpr int32_t TBC_ACTIVE = 1;

// Fixed values of the train's equipment.

/// The brake notch every hold assigns (cab off, doors open, reverser backward, controller stowed,
/// the ATO's standstill hold): a fixed notch, not derived from the vehicle's notches, so on a
/// train of two service notches it is the emergency brake.
inline constexpr int32_t kHoldingNotch = 3;
/// The vigilance timer's reload, ms: standing with the cab on and the ATO off, the driver must
/// touch a handle or the controller key at least this often, or the EB alarm sounds.
inline constexpr int32_t kVigilanceTimeoutMs = 60000;
/// A distance with no end in reach, m: the section length of a section that never ends, and the
/// distance to a stopping point where none is known.
inline constexpr float kDistanceOutOfReach = 1000000000.0f;

// Colours of the ATO lamp and display.
inline constexpr int32_t PANEL_ATO_WHITE = 1;
// The colours begin at 1 because a cleared panel slot holds 0, which leaves 0 for a dark lamp.
// lightIf stores 1, so it could only ever give white.
inline constexpr int32_t PANEL_ATO_RED = 2;
inline constexpr int32_t PANEL_ATO_ORANGE = 3;
inline constexpr int32_t PANEL_ATO_BLUE = 4;

// Panel slots.
inline constexpr int PANEL_LAMP_SN_POWER = 0;
// Panel indices must stay within 0 to 255, the size of the host's array. The panel is cleared at
// the start of each frame, so a lamp stays lit only while some stage writes it again every frame.
inline constexpr int PANEL_LAMP_SN = 1;
inline constexpr int PANEL_LAMP_SN_EMG = 2;
inline constexpr int PANEL_LAMP_P_POWER = 3;
inline constexpr int PANEL_LAMP_P_PATTERN = 4;
inline constexpr int PANEL_LAMP_P_SRV = 5;
inline constexpr int PANEL_LAMP_P = 6;
inline constexpr int PANEL_LAMP_FAILURE = 7;
inline constexpr int PANEL_LAMP_ATC_POWER = 8;
inline constexpr int PANEL_LAMP_ATC = 9;
inline constexpr int PANEL_LAMP_ATC_SRV = 10;
inline constexpr int PANEL_LAMP_ATC_EMG = 11;
inline constexpr int PANEL_LAMP_TASC_POWER = 12;
inline constexpr int PANEL_LAMP_TASC_PATTERN = 13;
inline constexpr int PANEL_LAMP_TASC_SRV = 14;
inline constexpr int PANEL_LAMP_ATO = 15;
inline constexpr int PANEL_LAMP_ATC_SPEED = 16;
// Lit by the vigilance stage once ebCountdown is 0 or less. With 20 ms frames, 3000 frames use up
// the 60000 ms and the next one lights it, since the test comes before the subtraction.
inline constexpr int PANEL_LAMP_EB = 17;
inline constexpr int PANEL_LAMP_ATC_P = 18;
inline constexpr int PANEL_LAMP_ATC_ADVANCE = 19;
// Slot 20 has no name, and there are more gaps further down. The array pass clears unnamed slots
// like the rest.
inline constexpr int PANEL_DISPLAY_SYSTEM = 21;
inline constexpr int PANEL_DISPLAY_TASC = 22;
inline constexpr int PANEL_DISPLAY_ATO = 23;
inline constexpr int PANEL_DISPLAY_ATC_MODE = 24;
inline constexpr int PANEL_LAMP_BUREEKI = 30;
inline constexpr int PANEL_LAMP_RIKKOU = 31;
inline constexpr int PANEL_LAMP_RADIO = 34;
inline constexpr int PANEL_LAMP_PA = 35;
inline constexpr int PANEL_CCTV_SCREEN = 36;
inline constexpr int PANEL_CCTV_SCREEN2 = 37;
inline constexpr int PANEL_TRAINHELD = 40;
inline constexpr int PANEL_COUNTDOWNDISPLAY = 41;
inline constexpr int PANEL_DMI_DOORS = 42;
inline constexpr int PANEL_DESTINATIONBLIND = 43;
inline constexpr int PANEL_CABLIGHT = 60;
inline constexpr int PANEL_MASTER = 61;
inline constexpr int PANEL_DIRECTION = 65;
inline constexpr int PANEL_TRUE = 99;
// Each index in this group is 100 plus the number in its name: 08 gives 108 and 60 gives 160.
inline constexpr int PANEL_COUNTDOWN_03 = 103;
inline constexpr int PANEL_COUNTDOWN_05 = 105;
inline constexpr int PANEL_COUNTDOWN_08 = 108;
inline constexpr int PANEL_COUNTDOWN_11 = 111;
inline constexpr int PANEL_COUNTDOWN_14 = 114;
inline constexpr int PANEL_COUNTDOWN_17 = 117;
inline constexpr int PANEL_COUNTDOWN_20 = 120;
inline constexpr int PANEL_COUNTDOWN_60 = 160;

// Sound slots.
inline constexpr int SOUND_CHIME = 0;
// Sound slots hold commands, not on and off: 0 plays continuously and 1 plays once. Panel and
// sound indices are both plain ints and overlap, so slot 3 is a lamp in one array and SOUND_EB in
// the other; the compiler won't catch a mix-up.
inline constexpr int SOUND_ALARM = 1;
inline constexpr int SOUND_DING = 2;
// The vigilance stage writes 0 here on every frame of the alarm. When it no longer does, the array
// pass turns the leftover 0 into -10000, which stops the sound without an explicit stop.
inline constexpr int SOUND_EB = 3;
inline constexpr int SOUND_ON = 4;
inline constexpr int SOUND_UP = 5;
inline constexpr int SOUND_DOWN = 6;
inline constexpr int SOUND_CLICK = 7;
inline constexpr int SOUND_CLICKONCE = 8;
inline constexpr int SOUND_OVERSPEED = 9;
inline constexpr int SOUND_WHISTLE = 10;
inline constexpr int SOUND_DEPART = 11;
inline constexpr int SOUND_KEYIN = 12;
inline constexpr int SOUND_CM_CHIME = 13;
inline constexpr int SOUND_SELECTOR = 14;
inline constexpr int SOUND_CLICK2 = 15;
inline constexpr int SOUND_CLICK3 = 16;
inline constexpr int SOUND_JOLT = 17;
inline constexpr int SOUND_TWIST = 18;
inline constexpr int SOUND_DROP = 19;
inline constexpr int SOUND_AC_LOOP = 20;
inline constexpr int SOUND_AC_ON = 21;
inline constexpr int SOUND_AC_OFF = 22;
inline constexpr int SOUND_AC_SWITCH = 23;
inline constexpr int SOUND_ENERGISEDOORS = 25;
// From here the indices are sparse, jumping from 25 to 51 and later to 61 and 71.
inline constexpr int SOUND_DEST1 = 51;
inline constexpr int SOUND_DEST2 = 52;
inline constexpr int SOUND_DEST1_2 = 61;
inline constexpr int SOUND_ORIGIN1 = 71;

/// A named slot, for tools that show the cab's wiring to authors.
struct NamedSlot {
    // The record doesn't say which array the index belongs to; that follows from the table it sits
    // in.
    int index;
    // In both tables this points to a string literal, which lives as long as the program and must
    // not be freed.
    const char* name;
};

// Kept by hand: a new panel constant stays out of the tools until a row is added here. A row's
// position is not its slot number, since kPanelSlots[20] describes slot 21, so look slots up by
// the index field.
inline constexpr NamedSlot kPanelSlots[] = {
    {PANEL_LAMP_SN_POWER, "PANEL_LAMP_SN_POWER"},
    {PANEL_LAMP_SN, "PANEL_LAMP_SN"},
    {PANEL_LAMP_SN_EMG, "PANEL_LAMP_SN_EMG"},
    {PANEL_LAMP_P_POWER, "PANEL_LAMP_P_POWER"},
    {PANEL_LAMP_P_PATTERN, "PANEL_LAMP_P_PATTERN"},
    {PANEL_LAMP_P_SRV, "PANEL_LAMP_P_SRV"},
    {PANEL_LAMP_P, "PANEL_LAMP_P"},
    {PANEL_LAMP_FAILURE, "PANEL_LAMP_FAILURE"},
    {PANEL_LAMP_ATC_POWER, "PANEL_LAMP_ATC_POWER"},
    {PANEL_LAMP_ATC, "PANEL_LAMP_ATC"},
    {PANEL_LAMP_ATC_SRV, "PANEL_LAMP_ATC_SRV"},
    {PANEL_LAMP_ATC_EMG, "PANEL_LAMP_ATC_EMG"},
    {PANEL_LAMP_TASC_POWER, "PANEL_LAMP_TASC_POWER"},
    {PANEL_LAMP_TASC_PATTERN, "PANEL_LAMP_TASC_PATTERN"},
    {PANEL_LAMP_TASC_SRV, "PANEL_LAMP_TASC_SRV"},
    {PANEL_LAMP_ATO, "PANEL_LAMP_ATO"},
    {PANEL_LAMP_ATC_SPEED, "PANEL_LAMP_ATC_SPEED"},
    {PANEL_LAMP_EB, "PANEL_LAMP_EB"},
    {PANEL_LAMP_ATC_P, "PANEL_LAMP_ATC_P"},
    {PANEL_LAMP_ATC_ADVANCE, "PANEL_LAMP_ATC_ADVANCE"},
    {PANEL_DISPLAY_SYSTEM, "PANEL_DISPLAY_SYSTEM"},
    {PANEL_DISPLAY_TASC, "PANEL_DISPLAY_TASC"},
    {PANEL_DISPLAY_ATO, "PANEL_DISPLAY_ATO"},
    {PANEL_DISPLAY_ATC_MODE, "PANEL_DISPLAY_ATC_MODE"},
    {PANEL_LAMP_BUREEKI, "PANEL_LAMP_BUREEKI"},
    {PANEL_LAMP_RIKKOU, "PANEL_LAMP_RIKKOU"},
    {PANEL_LAMP_RADIO, "PANEL_LAMP_RADIO"},
    {PANEL_LAMP_PA, "PANEL_LAMP_PA"},
    {PANEL_CCTV_SCREEN, "PANEL_CCTV_SCREEN"},
    {PANEL_CCTV_SCREEN2, "PANEL_CCTV_SCREEN2"},
    {PANEL_TRAINHELD, "PANEL_TRAINHELD"},
    {PANEL_COUNTDOWNDISPLAY, "PANEL_COUNTDOWNDISPLAY"},
    {PANEL_DMI_DOORS, "PANEL_DMI_DOORS"},
    {PANEL_DESTINATIONBLIND, "PANEL_DESTINATIONBLIND"},
    {PANEL_CABLIGHT, "PANEL_CABLIGHT"},
    {PANEL_MASTER, "PANEL_MASTER"},
    {PANEL_DIRECTION, "PANEL_DIRECTION"},
    {PANEL_TRUE, "PANEL_TRUE"},
    {PANEL_COUNTDOWN_03, "PANEL_COUNTDOWN_03"},
    {PANEL_COUNTDOWN_05, "PANEL_COUNTDOWN_05"},
    {PANEL_COUNTDOWN_08, "PANEL_COUNTDOWN_08"},
    {PANEL_COUNTDOWN_11, "PANEL_COUNTDOWN_11"},
    {PANEL_COUNTDOWN_14, "PANEL_COUNTDOWN_14"},
    {PANEL_COUNTDOWN_17, "PANEL_COUNTDOWN_17"},
    {PANEL_COUNTDOWN_20, "PANEL_COUNTDOWN_20"},
    {PANEL_COUNTDOWN_60, "PANEL_COUNTDOWN_60"},
};

// The same upkeep applies to the sound slots. Positions and slots agree up to 23, then part:
// kSoundSlots[24] is slot 25 and kSoundSlots[25] is slot 51.
inline constexpr NamedSlot kSoundSlots[] = {
    {SOUND_CHIME, "SOUND_CHIME"},
    {SOUND_ALARM, "SOUND_ALARM"},
    {SOUND_DING, "SOUND_DING"},
    {SOUND_EB, "SOUND_EB"},
    {SOUND_ON, "SOUND_ON"},
    {SOUND_UP, "SOUND_UP"},
    {SOUND_DOWN, "SOUND_DOWN"},
    {SOUND_CLICK, "SOUND_CLICK"},
    {SOUND_CLICKONCE, "SOUND_CLICKONCE"},
    {SOUND_OVERSPEED, "SOUND_OVERSPEED"},
    {SOUND_WHISTLE, "SOUND_WHISTLE"},
    {SOUND_DEPART, "SOUND_DEPART"},
    {SOUND_KEYIN, "SOUND_KEYIN"},
    {SOUND_CM_CHIME, "SOUND_CM_CHIME"},
    {SOUND_SELECTOR, "SOUND_SELECTOR"},
    {SOUND_CLICK2, "SOUND_CLICK2"},
    {SOUND_CLICK3, "SOUND_CLICK3"},
    {SOUND_JOLT, "SOUND_JOLT"},
    {SOUND_TWIST, "SOUND_TWIST"},
    {SOUND_DROP, "SOUND_DROP"},
    {SOUND_AC_LOOP, "SOUND_AC_LOOP"},
    {SOUND_AC_ON, "SOUND_AC_ON"},
    {SOUND_AC_OFF, "SOUND_AC_OFF"},
    {SOUND_AC_SWITCH, "SOUND_AC_SWITCH"},
    {SOUND_ENERGISEDOORS, "SOUND_ENERGISEDOORS"},
    {SOUND_DEST1, "SOUND_DEST1"},
    {SOUND_DEST2, "SOUND_DEST2"},
    {SOUND_DEST1_2, "SOUND_DEST1_2"},
    {SOUND_ORIGIN1, "SOUND_ORIGIN1"},
};

}  // namespace railcab
