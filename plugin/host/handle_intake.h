// What the host tells about the vehicle and the driver: the notch counts, the handles, the reverser.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "core/state.h"

namespace railcab {

/// The vehicle's notch counts, stored before the first frame.
void setVehicleSpec(PluginState& s, const VehicleSpec& spec);

void setPower(PluginState& s, int32_t notch);
void setBrake(PluginState& s, int32_t notch);
void setReverser(PluginState& s, int32_t position);

}  // namespace railcab
