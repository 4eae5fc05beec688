// What each panel slot, sound slot, key and vehicle-spec field means to a train author, keyed by
// the plug-in's own constants. The names and indices come from the plug-in; only the words are here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cab/keys.h"
#include "core/constants.h"
#include "core/records.h"

namespace railcab::commands {

// Pairs the plug-in's numeric constants with English descriptions, as compile-time tables with no
// functions and no state that changes. Panel and sound slots share one row type but sit in
// separate tables, so an index means something only together with the table it came from. Keys and
// vehicle-spec fields have row types of their own, because a key is found by its code and a field
// by its byte offset. The first member of a row is what a reader matches on; nothing here ties a
// row's position in its array to that number. The texts are string literals, so the pointers stay
// valid for the whole run and nobody frees them.
struct SlotMeaning {
    int index;            ///< the PANEL_ or SOUND_ constant
    const char* meaning;  ///< what the lamp, display or sound is
    const char* values;   ///< what the train writes there, and when
};

// Long texts are adjacent literals that the compiler joins, so the space at the end of a piece is
// part of the sentence. A comma lost between the second and third members would still compile: the
// two texts would merge and values would be null. The countdown rows state exact millisecond
// bounds: 4999 falls to lamp 5, 5001 to lamp 8, and 5000 to neither. Lamps 17 and 20 exclude a
// held train and lamp 60 requires one, so 15000 ms with an advance speed of 10 km/h gives lamp 60
// alone. The train-held row names slot 160 as plain text, which does not follow a changed
// constant.
inline constexpr SlotMeaning kPanelMeanings[] = {
    {PANEL_LAMP_SN_POWER, "ATS-SN power lamp",
     "1 while ATS-SN is switched on, whichever system is in charge"},
    {PANEL_LAMP_SN, "ATS-SN lamp", "1 while ATS-SN is the system in charge"},
    {PANEL_LAMP_SN_EMG, "ATS-SN emergency lamp", "always 0: nothing in the train lights it"},
    {PANEL_LAMP_P_POWER, "ATS-P power lamp", "1 while ATS-P is switched on"},
    {PANEL_LAMP_P_PATTERN, "ATS-P pattern lamp", "always 0"},
    {PANEL_LAMP_P_SRV, "ATS-P brake lamp", "always 0"},
    {PANEL_LAMP_P, "ATS-P lamp", "always 0"},
    {PANEL_LAMP_FAILURE, "protection failure lamp", "always 0"},
    {PANEL_LAMP_ATC_POWER, "ATC power lamp", "1 while ATC is switched on, whichever system is in charge"},
    {PANEL_LAMP_ATC, "ATC lamp", "1 while ATC is in charge"},
    {PANEL_LAMP_ATC_SRV, "ATC brake lamp",
     "1 while ATC brakes the train for overspeed, or holds the service brake against the train rolling back "
     "where the ATC speed is 0"},
    {PANEL_LAMP_ATC_EMG, "ATC emergency lamp",
     "1 while ATC holds the emergency brake because it has no start "
     "speed (before the first route beacon, or under aspect 101)"},
    {PANEL_LAMP_TASC_POWER, "TASC power lamp", "1 while TASC is switched on"},
    {PANEL_LAMP_TASC_PATTERN, "TASC pattern lamp",
     "1 while TASC is switched on and follows the stopping pattern of a stopping-point beacon"},
    {PANEL_LAMP_TASC_SRV, "TASC brake lamp", "1 on frames on which TASC demands a brake"},
    {PANEL_LAMP_ATO, "ATO lamp",
     "0 ATO off; 1 white: accelerating; 4 blue: cruising; "
     "3 orange: engaged but not powering (doors open, a brake applied, reverser not forward, TASC holding, "
     "or idle); 2 red: emergency brake (not under ATC, ATO not permitted, or no ATC start speed)"},
    {PANEL_LAMP_ATC_SPEED, "ATC speed display",
     "the ATC advance speed in whole km/h, -1 when none is given; "
     "0 while ATC holds an emergency or roll-back brake, and while ATC is not in charge"},
    {PANEL_LAMP_EB, "EB (vigilance) lamp",
     "1 while the vigilance alarm sounds: cab on, ATO off, train standing and no handle touched for 60 s"},
    {PANEL_LAMP_ATC_P, "ATC stop lamp",
     "1 under ATC while the section has a start speed above 0 but no end speed: the train is braked to a "
     "stand at the section's end"},
    {PANEL_LAMP_ATC_ADVANCE, "ATC advance lamp",
     "1 under ATC while a lower speed (or 0) lies ahead and the section has an end speed"},
    {PANEL_DISPLAY_SYSTEM, "system display", "the system in charge: 1 none, 2 ATS-SN, 4 ATC"},
    {PANEL_DISPLAY_TASC, "TASC display", "2 while TASC is switched on, else 1"},
    {PANEL_DISPLAY_ATO, "ATO display",
     "1 white: ATO off; 2 red: engaged under ATC with the ATO permitted; "
     "3 orange: engaged but not under ATC or not permitted"},
    {PANEL_DISPLAY_ATC_MODE, "ATC mode display", "always 0"},
    {PANEL_LAMP_BUREEKI, "brake lamp",
     "1 while a service brake at or above the cancel notch is returned (the emergency notch does not light "
     "it); with cancel notch 2 also brake notch 1 with the reverser out of neutral"},
    {PANEL_LAMP_RIKKOU, "powering lamp",
     "1 while power is returned with no brake and the reverser out of neutral; "
     "with cancel notch 2 also brake notch 1 with the reverser out of neutral"},
    {PANEL_LAMP_RADIO, "radio lamp",
     "blinks (600 ms on, 600 ms off) during a radio message, with the cab on"},
    {PANEL_LAMP_PA, "PA lamp",
     "blinks during an automatic announcement; steady while the driver's PA is keyed with the cab on"},
    {PANEL_CCTV_SCREEN, "CCTV screen, tube picture", "1 after a CCTV beacon with picture tube (data 1)"},
    {PANEL_CCTV_SCREEN2, "CCTV screen, surface picture",
     "1 after a CCTV beacon with picture surface (data 2)"},
    {PANEL_TRAINHELD, "train-held lamp",
     "1 under ATC while the train is held at a station (ATC advance speed below 15 km/h) with the departure "
     "countdown running; comes on and goes off one frame after slot 160"},
    {PANEL_COUNTDOWNDISPLAY, "departure countdown display", "always 0"},
    {PANEL_DMI_DOORS, "door indicator",
     "1 from the last 5 s of the departure countdown until the countdown is armed again or disabled"},
    {PANEL_DESTINATIONBLIND, "destination blind", "0 no destination; 1 the destination set at the origin"},
    {PANEL_CABLIGHT, "cab light", "1 while the cab light is lit (switch on, or cab off), one frame late"},
    {PANEL_MASTER, "cab-off lamp", "1 while the cab is off"},
    {PANEL_DIRECTION, "direction indicator",
     "0 until the cab is first switched on, 1 (forward) from then on"},
    {PANEL_TRUE, "always lit", "1 on every frame, for panel parts that are always shown"},
    {PANEL_COUNTDOWN_03, "countdown lamp 3",
     "under ATC, blinking while the running countdown is above 0 and at most 2999 ms"},
    {PANEL_COUNTDOWN_05, "countdown lamp 5",
     "under ATC, blinking while the running countdown is above 3000 and at most 4999 ms"},
    {PANEL_COUNTDOWN_08, "countdown lamp 8",
     "under ATC, while the running countdown is above 5000 and at most 7999 ms"},
    {PANEL_COUNTDOWN_11, "countdown lamp 11",
     "under ATC, while the running countdown is above 8000 and at most 10999 ms"},
    {PANEL_COUNTDOWN_14, "countdown lamp 14",
     "under ATC, while the running countdown is above 11000 and at most 13999 ms"},
    {PANEL_COUNTDOWN_17, "countdown lamp 17",
     "under ATC, while the running countdown is above 14000 and at most 19999 ms and the train is not held"},
    {PANEL_COUNTDOWN_20, "countdown lamp 20",
     "under ATC, while the running countdown is above 19999 ms and the train is not held"},
    {PANEL_COUNTDOWN_60, "held lamp of the countdown row",
     "under ATC, while the countdown runs and the train is held (ATC advance speed below 15 km/h)"},
};

// The numbers read differently from the panel's: 0 is a sound that runs continuously, not one that
// is off, 1 starts a sound at an event, and -10000 silences it. The air-conditioning rows work as
// a pair: switching on gives -10000 to the switch-off sound and 1 to the power-up sound, and
// switching off does the reverse. The destination announcement picks its slot by speed at the
// moment it starts: 1 km/h still takes the standing one, 1.5 km/h the moving one. The controller
// drop row names keys 2, 5 and 6 by number, so that text must be edited by hand if the key
// constants change.
inline constexpr SlotMeaning kSoundMeanings[] = {
    {SOUND_CHIME, "chime", "never started by the train"},
    {SOUND_ALARM, "power alarm",
     "0 (continuous) while no protection system is in charge and the driver's power notch is above 1"},
    {SOUND_DING, "ding", "never started by the train"},
    {SOUND_EB, "EB (vigilance) alarm", "0 (continuous) while the EB lamp is lit"},
    {SOUND_ON, "ATC on/off",
     "1 when the mode selector moves between Cab on and ATC, switching ATC on or off"},
    {SOUND_UP, "ATC speed up", "1 when new ATC speeds raise the ATC speed (driving by hand under ATC)"},
    {SOUND_DOWN, "ATC speed down",
     "1 when new ATC speeds leave the ATC speed above the advance speed, "
     "a lower speed ahead (driving by hand under ATC)"},
    {SOUND_CLICK, "click", "never started by the train"},
    {SOUND_CLICKONCE, "ATO click",
     "1 when the ATO, ATC or TASC changes brake or power while the ATO is engaged, "
     "and on the first ATO start button"},
    {SOUND_OVERSPEED, "ATC overspeed", "1 when ATC starts braking for overspeed with the ATO off"},
    {SOUND_WHISTLE, "whistle", "1 when the horn is blown where a whistle beacon permits it"},
    {SOUND_DEPART, "departure", "1 under ATC when the departure countdown enters its last 5 s"},
    {SOUND_KEYIN, "master key", "1 when the master switch goes in or out"},
    {SOUND_CM_CHIME, "cab mode chime",
     "1 when the selector moves into ATC (from Cab on or ATO) while the ATC advance speed is above 15 km/h"},
    {SOUND_SELECTOR, "selector click",
     "1 when the mode selector moves between Master in and Cab on or between ATC and ATO, and when the cab "
     "light switch is turned"},
    {SOUND_CLICK2, "click 2", "never started by the train"},
    {SOUND_CLICK3, "door and ATO start click", "1 when the doors open, and when an ATO start completes"},
    {SOUND_JOLT, "ATO start released",
     "1 when the start buttons are released before the ATO start completes"},
    {SOUND_TWIST, "controller twist",
     "1 when the controller key makes the controller active, "
     "or stows it with power off and the brake beyond notch 2"},
    {SOUND_DROP, "controller drop",
     "1 when the controller is stowed otherwise: by its key, by keys 2, 5 or 6, or by the doors opening"},
    {SOUND_AC_LOOP, "air conditioning running", "0 (continuous) while the air conditioning runs"},
    {SOUND_AC_ON, "air conditioning power-up",
     "1 when the air conditioning starts powering up; -10000 when it is switched off"},
    {SOUND_AC_OFF, "air conditioning switch-off",
     "1 when the air conditioning is switched off; -10000 when it is switched on"},
    {SOUND_AC_SWITCH, "air conditioning switch", "1 when the driver turns the air-conditioning switch"},
    {SOUND_ENERGISEDOORS, "doors energised", "1 when the cab is first switched on at the origin station"},
    {SOUND_DEST1, "destination announcement, standing",
     "1 when the destination announcement starts at 1 km/h or less; -10000 while the driver's PA is keyed"},
    {SOUND_DEST2, "second destination announcement",
     "never started by the train; -10000 while the driver's PA is keyed"},
    {SOUND_DEST1_2, "destination announcement, moving",
     "1 when the destination announcement starts above 1 km/h; -10000 while the driver's PA is keyed"},
    {SOUND_ORIGIN1, "origin announcement",
     "1 at the origin station, shortly after the doors open; -10000 while the driver's PA is keyed"},
};

// One driver key: code is the KEY_ constant, role a short noun phrase without a full stop, and
// does one or more whole sentences with the conditions under which the key has its effect. New
// rows should keep that split, since the two texts are punctuated differently. The code has a
// fixed 32-bit width, and because the rows are brace-initialised constants, a key value that did
// not fit would stop the build instead of being cut short.
struct KeyMeaning {
    int32_t code;
    const char* role;
    const char* does;
};

// The two mode selector rows say "table above", so wherever these texts are shown, a table of the
// cab positions has to come before them. Several rows depend on one another. The first ATO start
// button only arms the start, and the second begins the departure: letting go after 3 s returns
// the ATO to idle, while holding for 5 s completes the start and switches TASC on again. The
// master switch and both mode keys also stow an active controller, so a change to how stowing
// works touches their rows, the controller key's row and the controller sounds in the sound table.
inline constexpr KeyMeaning kKeyMeanings[] = {
    {KEY_CONTROLLER, "traction/brake controller key",
     "Makes the controller active (only with the ATO off and the driver's brake beyond notch 2) or stows it. "
     "While it is stowed and the ATO is off the train is held: brake notch 3 at a stand, the emergency "
     "brake above 0.5 km/h. Restarts the vigilance timer when it changes the controller."},
    {KEY_MASTER_SWITCH, "master switch",
     "Puts the master switch in; takes it out only with the cab off. Stows an active controller."},
    {KEY_MODE_DOWN, "mode selector down",
     "One cab position down (table above). Also switches TASC off and stows an active controller."},
    {KEY_MODE_UP, "mode selector up",
     "One cab position up (table above). Switching the cab on at the origin station sets the destination, "
     "arms the origin announcement and energises the doors. Stows an active controller."},
    {KEY_PA, "public address",
     "Keys the driver's PA, or releases it. While it is keyed the destination and origin announcements are "
     "silenced, and announcement beacons that start automatic announcements are dropped."},
    {KEY_ATO_START_1, "first ATO start button",
     "Arms the ATO start, when the ATO is engaged and idle, the doors are closed, the ATO is permitted and "
     "the ATC advance speed is above 15 km/h."},
    {KEY_AC_SWITCH, "air-conditioning switch",
     "Switches the air conditioning on or off; "
     "it runs only with the cab on, after a power-up of about 9.4 s."},
    {KEY_CAB_LIGHT, "cab light switch",
     "Switches the cab light on or off; with the cab off the light is on whatever the switch."},
    {KEY_ATO_START_2, "second ATO start button",
     "After the first button, starts the departure: while a button is held the ATO powers, and 5 s later "
     "the start completes and the ATO drives on by itself (TASC is switched on again). "
     "Releasing the buttons before that returns the ATO to idle. "
     "Starts the destination announcement when more than 5 s of the departure countdown remain."},
};

// One field of VehicleSpec, identified by its byte offset instead of an index, because struct
// members have no number of their own. The offset comes from offsetof, so it follows the struct
// when members are added or moved, and a renamed member stops the build here. The name is a
// separate string that the compiler does not compare with the member, so it has to be changed by
// hand along with it.
struct SpecFieldMeaning {
    size_t offset;
    const char* name;
    const char* use;
};

// The notch fields are read together. With brakeNotches 8 and cancelNotch 1, ATC and TASC brake
// with notches 1 to 8, the emergency notch is 9, and the brake lamp lights from 1 to 8 but not at
// 9. With cancelNotch 2 their lowest notch is 2, yet notch 1 lights both the brake and the
// powering lamp while the reverser is out of neutral. The brake and powering lamp rows of the
// panel table describe the same rule, so the two places must be changed together. A field the
// train does not use keeps its row and says so, which tells an author that its value has no
// effect.
inline constexpr SpecFieldMeaning kVehicleSpecMeanings[] = {
    {offsetof(VehicleSpec, brakeNotches), "brakeNotches",
     "highest service brake notch; the emergency notch is this + 1. "
     "ATC and TASC brake up to it, the emergency holds use the notch above it"},
    {offsetof(VehicleSpec, powerNotches), "powerNotches",
     "highest power notch, the most the ATO ever applies"},
    {offsetof(VehicleSpec, cancelNotch), "cancelNotch",
     "lowest brake notch that ATC and TASC apply, and the notch from which the brake lamp lights; "
     "a value of 2 also makes brake notch 1 light the brake and powering lamps"},
    {offsetof(VehicleSpec, mediumNotch), "mediumNotch", "not read"},
    {offsetof(VehicleSpec, cars), "cars",
     "number of cars, compared with the car range of stopping-point beacons"},
};

}  // namespace railcab::commands
