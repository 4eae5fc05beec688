// Trackside beacons: what each type means and how its data packs its fields into decimal digits.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "core/state.h"

namespace railcab {

// Beacon types the train reads; every other type is ignored.
inline constexpr int32_t BEACON_CCTV = 1;
inline constexpr int32_t BEACON_ORIGIN_COUNTDOWN = 2;
inline constexpr int32_t BEACON_POWER_RAIL = 3;
inline constexpr int32_t BEACON_ATO_PERMISSION = 4;
inline constexpr int32_t BEACON_STOPPING_POINT = 6;
inline constexpr int32_t BEACON_ATC_SECTION = 7;
inline constexpr int32_t BEACON_WHISTLE = 8;
inline constexpr int32_t BEACON_ANNOUNCEMENT = 9;

// Kinds of an announcement beacon.
inline constexpr int32_t ANNOUNCE_AUTOMATIC = 1;
inline constexpr int32_t ANNOUNCE_STATION = 2;
inline constexpr int32_t ANNOUNCE_RADIO = 3;
inline constexpr int32_t ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS = 4;

// The fields are digit groups taken with truncating signed division, so negative data gives
// zero or negative fields. No field is range-checked: each is used as it decodes.

/// Type 6: [minimum cars][maximum cars: 2 digits][distance: 4 digits].
struct StoppingPoint {
    int32_t minCars;
    int32_t maxCars;
    int32_t distance;  ///< metres from the beacon to the stopping point
};

constexpr StoppingPoint decodeStoppingPoint(int32_t data) {
    return {data / 1000000, (data % 1000000) / 10000, data % 10000};
}

/// A stopping point with maximum cars 0 is for every train.
constexpr bool stoppingPointApplies(const StoppingPoint& p, int32_t trainCars) {
    return p.maxCars == 0 || (p.minCars <= trainCars && trainCars <= p.maxCars);
}

/// Type 7: [ignored][length: 3 digits][start: 2][end: 2][advance: 2].
struct AtcSection {
    int32_t length;   ///< metres; 0 means no end in reach
    int32_t start;    ///< km/h
    int32_t end;      ///< km/h; 0 means none given
    int32_t advance;  ///< km/h; 0 means none given
};

constexpr AtcSection decodeAtcSection(int32_t data) {
    return {(data / 1000000) % 1000, (data / 10000) % 100, (data / 100) % 100, data % 100};
}

/// Type 9: [ignored][kind: 1 digit][length: 5 digits].
struct Announcement {
    int32_t kind;
    int32_t length;  ///< ms
};

constexpr Announcement decodeAnnouncement(int32_t data) { return {(data / 100000) % 10, data % 100000}; }

/// The section length and route speeds the train takes from an ATC section beacon.
struct AtcSectionValues {
    float length;   ///< m
    float start;    ///< km/h
    float end;      ///< km/h, -1 for none
    float advance;  ///< km/h, -1 for none
};

constexpr AtcSectionValues atcSectionValues(const AtcSection& a) {
    const float length = static_cast<float>(a.length);
    const float end = static_cast<float>(a.end);
    const float advance = static_cast<float>(a.advance);
    return {length == 0.0f ? kDistanceOutOfReach : length, static_cast<float>(a.start),
            end == 0.0f ? -1.0f : end, advance == 0.0f ? -1.0f : advance};
}

/// Where one field of a multi-field beacon sits among the decimal digits of its data, for the
/// tools that write beacons and the authors' reference. A field is its digits times `scale`.
struct BeaconField {
    int32_t type;       ///< beacon type the field belongs to
    const char* key;    ///< short name, as the command line writes it (route files: `_` for `-`)
    const char* label;  ///< what the field is, in the train's words
    const char* unit;
    int32_t scale;    ///< 10 to the number of digits after the field
    int32_t maximum;  ///< the largest value the field's digits carry into the train
};

inline constexpr BeaconField kBeaconFields[] = {
    {BEACON_STOPPING_POINT, "min-cars", "minimum cars", "cars", 1000000, 2147},
    {BEACON_STOPPING_POINT, "max-cars", "maximum cars", "cars", 10000, 99},
    {BEACON_STOPPING_POINT, "distance", "distance to the stopping point", "m", 1, 9999},
    {BEACON_ATC_SECTION, "length", "section length", "m", 1000000, 999},
    {BEACON_ATC_SECTION, "start", "start route speed", "km/h", 10000, 99},
    {BEACON_ATC_SECTION, "end", "end route speed", "km/h", 100, 99},
    {BEACON_ATC_SECTION, "advance", "advance route speed", "km/h", 1, 99},
    {BEACON_ANNOUNCEMENT, "announcement", "announcement kind", "", 100000, 9},
    {BEACON_ANNOUNCEMENT, "length", "announcement length", "ms", 1, 99999},
};

void setBeaconData(PluginState& s, const BeaconData& beacon);

}  // namespace railcab
