// The four records that cross the host boundary, pinned to the byte layout the host uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace railcab {

/// The vehicle's notch counts, passed once before the run.
struct VehicleSpec {
    int32_t brakeNotches;  ///< service brake notches; also the highest service notch
    int32_t powerNotches;  ///< highest power notch
    int32_t cancelNotch;   ///< lowest brake notch that protection and automation apply
    int32_t mediumNotch;   ///< a further brake notch of the vehicle; not used
    int32_t cars;          ///< number of cars in the train
};

/// What the host reports on every frame. Only speed and time are read.
struct VehicleState {
    uint8_t unread0[8];  ///< location, not read
    float speed;         ///< km/h, negative while moving backwards
    int32_t time;        ///< simulation time, ms
    int32_t unread1[6];  ///< pressures and current, not read
};

/// What the frame returns: the positions the train must use.
struct Handles {
    int32_t brake;     ///< 0 released, 1..service notches, service + 1 emergency
    int32_t power;     ///< 0..power notches
    int32_t reverser;  ///< -1 backward, 0 neutral, 1 forward
    int32_t reserved;  ///< always 0
};

/// A trackside beacon as the train passes it.
struct BeaconData {
    int32_t type;    ///< beacon type
    int32_t signal;  ///< not read
    float distance;  ///< not read
    int32_t data;    ///< decimal digit groups carrying the beacon's fields
};

static_assert(sizeof(VehicleSpec) == 20);
static_assert(offsetof(VehicleSpec, brakeNotches) == 0);
static_assert(offsetof(VehicleSpec, powerNotches) == 4);
static_assert(offsetof(VehicleSpec, cancelNotch) == 8);
static_assert(offsetof(VehicleSpec, mediumNotch) == 12);
static_assert(offsetof(VehicleSpec, cars) == 16);

static_assert(sizeof(VehicleState) == 40);
static_assert(offsetof(VehicleState, speed) == 8);
static_assert(offsetof(VehicleState, time) == 12);

static_assert(sizeof(Handles) == 16);
static_assert(offsetof(Handles, brake) == 0);
static_assert(offsetof(Handles, power) == 4);
static_assert(offsetof(Handles, reverser) == 8);
static_assert(offsetof(Handles, reserved) == 12);

static_assert(sizeof(BeaconData) == 16);
static_assert(offsetof(BeaconData, type) == 0);
static_assert(offsetof(BeaconData, signal) == 4);
static_assert(offsetof(BeaconData, distance) == 8);
static_assert(offsetof(BeaconData, data) == 12);

/// Both output arrays have this many slots.
inline constexpr int kSlotCount = 256;

/// Sound command values the host understands.
inline constexpr int32_t SOUND_CMD_PLAY_ONCE = 1;
inline constexpr int32_t SOUND_CMD_CONTINUOUS = 0;
inline constexpr int32_t SOUND_CMD_STOP = -10000;
inline constexpr int32_t SOUND_CMD_UNCHANGED = 2;

/// The interface version the host checks.
inline constexpr int32_t kPluginVersion = 0x00020000;

}  // namespace railcab
