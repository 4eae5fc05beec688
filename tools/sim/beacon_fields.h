// Beacons by their named fields: the kinds a route author can place, the range each field's
// digits can hold, and the packing of the fields into the beacon's type and data value.
//
// The packing is checked against the plug-in's own decoders (trackside/beacon.h), so a beacon
// placed by its fields reads back as exactly those fields on the train.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace railcab::sim {

/// One field of a beacon kind.
struct BeaconFieldInfo {
    std::string_view name;
    int64_t min;
    int64_t max;
    std::string_view unit;                ///< "m", "km/h", "ms", "cars" or empty
    bool required;                        ///< a missing optional field is 0
    std::string_view meaning;             ///< one line for authors
    std::vector<std::string_view> names;  ///< words accepted instead of a number, index = value
};

/// A kind of beacon that an author places by name.
struct BeaconKindInfo {
    std::string_view name;  ///< "stopping_point", "atc_section", ...
    int32_t type;           ///< the beacon type the train reads
    std::string_view meaning;
    std::vector<BeaconFieldInfo> fields;
    int32_t fixedData;  ///< the data of a kind without fields (origin_departure, countdown_arm)
};

/// Every kind, in beacon-type order.
const std::vector<BeaconKindInfo>& beaconKinds();

/// The kind of that name, or nullptr.
const BeaconKindInfo* findBeaconKind(std::string_view name);

/// A field value as an author writes it: a number, or one of the field's words.
struct BeaconFieldValue {
    std::string name;
    std::variant<int64_t, std::string> value;
};

struct EncodedBeacon {
    int32_t type;
    int32_t data;
};

/// Why a beacon could not be encoded. `field` names the field at fault (empty when the fault is
/// the kind or the beacon as a whole); `message` is a sentence for the author.
struct BeaconEncodeError {
    std::string field;
    std::string message;
};

/// Packs the fields of a beacon of kind `kind` into its type and data. Every field is checked
/// against the range its digits hold; unknown, repeated and missing required fields are errors.
/// Returns nothing and fills `error` when the beacon cannot be placed as given.
std::optional<EncodedBeacon> encodeBeacon(std::string_view kind, std::span<const BeaconFieldValue> fields,
                                          BeaconEncodeError& error);

/// A short description of what a beacon carries, for traces and reports ("ATC section 600 m,
/// 75/65/55 km/h"), decoded with the plug-in's own decoders.
std::string describeBeacon(int32_t type, int32_t data);

}  // namespace railcab::sim
