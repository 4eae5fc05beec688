// The driver's keys and the horn.
#include "cab/keys.h"

namespace railcab {

namespace {

/// Moving the master switch or the mode selector drops an active controller back to stowed.
void stowController(PluginState& s) {
    // Unlike controllerKey, this leaves ebCountdown running as it was.
    if (s.TBCState == TBC_ACTIVE) {
        s.TBCState = TBC_STOW;
        s.PlayDROP = 1;
    }
}

// CABState is left to the caller. Clearing atcState matters beyond the selector: doorOpen puts the
// train under ATC whenever atcState is not ATC_DISABLED.
void switchToNoSystem(PluginState& s) {
    s.trainSystem = SYSTEM_NONE;
    s.atcState = ATC_DISABLED;
    s.atoState = ATO_DISABLED;
}

void chimeIfLineClear(PluginState& s) {
    if (s.atcAdvanceSpeed > 15.0f) s.playCMCHIME = 1;
}

// Taking the controller needs ATO disengaged and a brake notch of 3 or more; otherwise the press
// does nothing and ebCountdown keeps its value. Each press that does change the state refills
// ebCountdown.
void controllerKey(PluginState& s) {
    if (s.TBCState == TBC_STOW && s.atoState == ATO_DISABLED && s.trainBrakeNotch > 2) {
        s.TBCState = TBC_ACTIVE;
        s.ebCountdown = kVigilanceTimeoutMs;
        s.PlayTWIST = 1;
    } else if (s.TBCState == TBC_ACTIVE && s.trainPowerNotch == 0 && s.trainBrakeNotch > 2) {
        s.TBCState = TBC_STOW;
        s.ebCountdown = kVigilanceTimeoutMs;
        s.PlayTWIST = 1;
    } else if (s.TBCState == TBC_ACTIVE) {
        // Stowing is accepted even with power applied or a brake notch of 2 or less; only the
        // sound differs from the branch above.
        s.TBCState = TBC_STOW;
        s.ebCountdown = kVigilanceTimeoutMs;
        s.PlayDROP = 1;
    }
}

void masterSwitch(PluginState& s) {
    if (s.MASTERSWITCHState == MASTERSWITCH_OUT) {
        s.MASTERSWITCHState = MASTERSWITCH_IN;
        s.playKEYIN = 1;
    } else if (s.MASTERSWITCHState == MASTERSWITCH_IN && s.CABState == CAB_OFF) {
        // The switch comes out only while the cab is off. With the cab on the press leaves it in,
        // yet still stows an active controller below.
        s.MASTERSWITCHState = MASTERSWITCH_OUT;
        s.playKEYIN = 1;
    }
    stowController(s);
}

// Each press goes down at most one step. ATO has to be tested before ATC because trainSystem stays
// SYSTEM_ATC while ATO is engaged; the other way round, one press would drop from ATO straight
// past ATC.
void modeDown(PluginState& s) {
    if (s.atoState != ATO_DISABLED && s.trainSystem != SYSTEM_NONE) {
        // ATO -> ATC
        s.atoState = ATO_DISABLED;
        s.ATOREADYState = ATOREADY;
        s.playSELECTOR = 1;
        chimeIfLineClear(s);
    } else if (s.trainSystem == SYSTEM_ATC) {
        // ATC -> Cab on
        switchToNoSystem(s);
        s.playon = 1;
    } else if (s.trainSystem == SYSTEM_NONE && s.atcState == ATC_DISABLED && s.CABState == CAB_ON &&
               s.MASTERSWITCHState == MASTERSWITCH_IN) {
        // Cab on -> Master in
        switchToNoSystem(s);
        s.CABState = CAB_OFF;
        s.playSELECTOR = 1;
    } else if (s.trainSystem == SYSTEM_NONE && s.atcState == ATC_DISABLED && s.CABState == CAB_OFF &&
               s.MASTERSWITCHState == MASTERSWITCH_OUT) {
        switchToNoSystem(s);
        s.CABState = CAB_OFF;
    }
    // Cleared on every press, including one that finds no step to take; modeUp does not touch it.
    s.tascEnabled = 0;
    stowController(s);
}

/// Switching the cab on at the origin sets the destination and waits for the origin announcement.
void originSetUp(PluginState& s) {
    // The zero test makes this happen once: after the destination is set, switching the cab off
    // and on again skips it.
    if (s.TrainDestination == 0 && s.AtOriginStation == 1.0f) {
        // Must equal kDestination10, which runAnnouncementStage compares against before it plays
        // the destination.
        s.TrainDestination = 10;
        s.PA_StationState = PA_Station_Wait;
        s.Destination_AnnounceEnabled = 1.0f;
        s.PlayEnergiseDoors = 1;
    }
}

// Climbs one step per press, the reverse of modeDown. The ATC to ATO branch can be reached only if
// ATO_DISABLED is negative, since the first test catches every atoState from zero up.
void modeUp(PluginState& s) {
    if (s.atoState >= 0 && s.trainSystem == SYSTEM_ATC) {
        // Already at ATO: the selector is at its end stop.
    } else if (s.atoState == ATO_DISABLED && s.trainSystem == SYSTEM_ATC) {
        // ATC -> ATO, engaged but idle until the two-button start.
        s.atoState = ATO_IDLE;
        // atoStartRefusal accepts no other value here, so engaging ATO also makes a fresh start
        // possible.
        s.ATOREADYState = ATOREADY;
        s.playSELECTOR = 1;
    } else if (s.trainSystem == SYSTEM_NONE && s.CABState == CAB_ON) {
        // Cab on -> ATC
        s.trainSystem = SYSTEM_ATC;
        s.atcState = ATC_NORMAL;
        s.atoState = ATO_DISABLED;
        s.playon = 1;
        chimeIfLineClear(s);
    } else if (s.trainSystem == SYSTEM_NONE && s.CABState == CAB_OFF &&
               s.MASTERSWITCHState != MASTERSWITCH_OUT) {
        // Master in -> Cab on
        switchToNoSystem(s);
        s.CABState = CAB_ON;
        s.DirectionSetting = Direction_F;
        originSetUp(s);
        s.playSELECTOR = 1;
    } else if (s.trainSystem == SYSTEM_NONE && s.CABState == CAB_OFF &&
               s.MASTERSWITCHState == MASTERSWITCH_OUT) {
        switchToNoSystem(s);
        s.CABState = CAB_OFF;
    }
    stowController(s);
}

void firstStartButton(PluginState& s) {
    if (atoStartRefusal(s) == ATO_START_ACCEPTED) {
        s.ATOREADYState = ATOSTART_2;
        s.playCLICKONCE = 1;
    }
}

// Works only after firstStartButton has set ATOSTART_2, so the buttons must be pressed in order.
void secondStartButton(PluginState& s) {
    if (s.ATOREADYState != ATOSTART_2) return;
    s.ATOREADYState = ATOSTART_3;
    // Enough time before departure to announce the destination as the train leaves.
    if (s.Countdown > 5000 && s.Destination_AnnounceState == Destination_Announce_Trigger &&
        s.PAState == PA_OFF) {
        s.AnnounceDestination = 1.0f;
        // runDestinationDelay counts this down: with frames of 50 ms, 100 frames bring 5000 to 0
        // and the next one triggers the announcement.
        s.DestinationDelay = 5000;
        s.Destination_AnnounceState = Destination_Announce_Wait;
    }
}

}  // namespace

// Changes nothing and returns the first reason that applies, so the order of the tests decides
// which one is reported when several hold.
int32_t atoStartRefusal(const PluginState& s) {
    if (s.atoState != ATO_IDLE) return ATO_START_NOT_IDLE;
    if (s.trainDoorsOpen != 0) return ATO_START_DOORS_OPEN;
    if (s.atoAvailable != 1) return ATO_START_NOT_PERMITTED;
    // An advance speed exactly at kAtoStartAdvance is refused, and the negated comparison refuses
    // a NaN as well.
    if (!(s.atcAdvanceSpeed > kAtoStartAdvance)) return ATO_START_LOW_ADVANCE;
    if (s.ATOREADYState != ATOREADY) return ATO_START_UNDER_WAY;
    return ATO_START_ACCEPTED;
}

void keyDown(PluginState& s, int32_t key) {
    switch (key) {
        case KEY_CONTROLLER:
            controllerKey(s);
            break;
        case KEY_MASTER_SWITCH:
            masterSwitch(s);
            break;
        case KEY_MODE_DOWN:
            modeDown(s);
            break;
        case KEY_MODE_UP:
            modeUp(s);
            break;
        case KEY_PA:
            // Pressing during an automatic announcement (PA_AUTO) also gives PA_ON, cutting it
            // short; the next press goes to PA_OFF and does not resume it.
            s.PAState = s.PAState == PA_ON ? PA_OFF : PA_ON;
            break;
        case KEY_ATO_START_1:
            firstStartButton(s);
            break;
        case KEY_AC_SWITCH:
            // Only the switch moves here; runAirConditioning acts on it in a later stage, and
            // powers up only with the cab on.
            if (s.AC_SWITCHState == AC_SWITCH_OFF) {
                s.AC_SWITCHState = AC_SWITCH_ON;
                s.PlayACSwitch = 1;
            } else if (s.AC_SWITCHState == AC_SWITCH_ON) {
                s.AC_SWITCHState = AC_SWITCH_OFF;
                s.PlayACSwitch = 1;
            }
            break;
        case KEY_CAB_LIGHT:
            if (s.CABLIGHT_SWITCHState == CABLIGHT_SWITCHOFF) {
                s.CABLIGHT_SWITCHState = CABLIGHT_SWITCHON;
                s.playSELECTOR = 1;
            } else if (s.CABLIGHT_SWITCHState == CABLIGHT_SWITCHON) {
                s.CABLIGHT_SWITCHState = CABLIGHT_SWITCHOFF;
                s.playSELECTOR = 1;
            }
            break;
        case KEY_ATO_START_2:
            secondStartButton(s);
            break;
        default:
            break;
    }
}

void keyUp(PluginState& s, int32_t key) {
    // Letting either start button go during the start abandons it.
    if ((key == KEY_ATO_START_1 || key == KEY_ATO_START_2) && s.ATOREADYState == ATOSTART_3) {
        // Letting go in ATOSTART_2 changes nothing, so the first button need not be held until the
        // second is pressed. After an abandoned start, ATOREADYState must return to ATOREADY, as
        // doorClose or a selector step between ATC and ATO does, before firstStartButton works
        // again.
        s.ATOREADYState = ATOSTART_1;
    }
}

void hornBlow(PluginState& s, int32_t /*hornType*/) {
    // The horn type makes no difference to the sound.
    if (s.WHISTLEState == 1) s.PlayWHISTLE = 1;
}

}  // namespace railcab
