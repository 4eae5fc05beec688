// Building beacon data from named fields and reading it back, the way the train reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace railcab::tools {

/// A whole decimal number that fits in int32, or nothing: no sign but '-', no spaces, no
/// other base, nothing after the digits.
std::optional<int32_t> parseInt32(std::string_view text);

/// One value a route author gives for a field, as typed.
struct FieldValue {
    std::string key;   ///< the field's short name, e.g. "distance"
    std::string text;  ///< the value as typed
};

/// A beacon to place on the route.
struct Beacon {
    int32_t type = 0;
    int32_t data = 0;
};

struct EncodeResult {
    std::optional<Beacon> beacon;    ///< set when every value fits
    std::string error;               ///< why not, naming the field, its range and the value
    std::vector<std::string> notes;  ///< things that fit but may not be meant
};

/// Packs the fields of a multi-field beacon type (stopping point, ATC section, announcement).
/// Fields not given are 0. The announcement kind is given by its number here.
EncodeResult encodeFields(int32_t type, std::span<const FieldValue> given);

/// An announcement kind by the name authors use.
struct AnnouncementKindName {
    const char* name;
    int32_t kind;
    const char* meaning;
};
inline constexpr std::string_view kAnnouncementKindList =
    "automatic, station, radio, automatic-ending-destinations";
std::span<const AnnouncementKindName> announcementKinds();

/// A beacon type that carries one named value (or one fixed value).
struct ValueName {
    const char* name;  ///< empty for a kind that takes no value
    int32_t data;
    const char* meaning;
};
struct SingleValueKind {
    const char* kind;  ///< as `railcab beacon encode` names it
    int32_t type;
    const char* valueLabel;  ///< what the value is, for help and errors
    ValueName values[3];
    int valueCount;
};
std::span<const SingleValueKind> singleValueKinds();

/// The beacon of a single-value kind for the value named `valueName` (empty when the kind takes
/// none); `error` says why not.
EncodeResult encodeSingleValue(const SingleValueKind& kind, std::string_view valueName);

/// What the train makes of a beacon: its role, the fields as the train decodes them and what it
/// does with them. `trainCars`, when given, says whether a stopping point applies to that train.
std::string describeBeacon(int32_t type, int32_t data, std::optional<int32_t> trainCars = std::nullopt);

/// The short role of a beacon type ("stopping point", ...), or "none" for a type the train ignores.
const char* beaconRole(int32_t type);

}  // namespace railcab::tools
