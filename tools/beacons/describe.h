// What the train makes of a beacon's type and data, in words for authors: the fields as the
// train's own decoders read them, and what the train does with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace railcab::beacons {

/// What the train makes of a beacon: its role, the fields as the train decodes them and what it
/// does with them. `trainCars`, when given, says whether a stopping point applies to that train.
std::string describeBeacon(int32_t type, int32_t data, std::optional<int32_t> trainCars = std::nullopt);

/// The same in one short line, for the simulator's event list ("ATC section 600 m, 75/65/55 km/h").
std::string summarizeBeacon(int32_t type, int32_t data);

}  // namespace railcab::beacons
