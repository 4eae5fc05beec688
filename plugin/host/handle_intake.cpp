// What the host tells about the vehicle and the driver: the notch counts, the handles, the reverser.
#include "host/handle_intake.h"

#include "core/numeric.h"

namespace railcab {

void setVehicleSpec(PluginState& s, const VehicleSpec& spec) {
    s.trainCars = spec.cars;
    s.trainPowerNotches = spec.powerNotches;
    s.trainCancelNotch = spec.cancelNotch;
    s.trainServiceNotch = spec.brakeNotches;
    s.trainEmergencyNotch = satAdd(spec.brakeNotches, 1);
}

void setPower(PluginState& s, int32_t notch) {
    s.trainPowerNotch = notch;
    s.ebCountdown = kVigilanceTimeoutMs;
    // Touching the power handle takes the train back from the ATO: it drops to idle and the
    // stored brake becomes the emergency notch until the driver next moves the brake handle.
    if (s.atoState != ATO_DISABLED) {
        s.trainPowerNotch = 0;
        s.trainBrakeNotch = s.trainEmergencyNotch;
        s.atoState = ATO_IDLE;
    }
    // A driver driving by hand has no TASC until an ATO start switches it on again.
    s.tascEnabled = 0;
}

void setBrake(PluginState& s, int32_t notch) {
    s.trainBrakeNotch = notch;
    s.ebCountdown = kVigilanceTimeoutMs;
    // Notch 4 of the manual brake handle acts as notch 3; the ATO's own notch 4 stands.
    if (s.atoState == ATO_DISABLED && s.trainBrakeNotch == 4) s.trainBrakeNotch = 3;
}

void setReverser(PluginState& s, int32_t position) {
    s.trainReverserPos = position;
    s.ebCountdown = kVigilanceTimeoutMs;
}

}  // namespace railcab
