// Packing a beacon from its named fields into the type and data the train reads, with every field
// checked against the digits it has; errors name the field as the caller spells it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "beacons/kinds.h"

namespace railcab::beacons {

/// A whole decimal number that fits in int32, or nothing: no sign but '-', no spaces, no
/// other base, nothing after the digits.
std::optional<int32_t> parseInt32(std::string_view text);

/// A field value as an author gives it: a number, or text (a word, or on the command line the
/// number as typed).
struct FieldValue {
    std::string name;  ///< as the caller spells it
    std::variant<int64_t, std::string> value;
};

/// A beacon to place on the route.
struct Beacon {
    int32_t type = 0;
    int32_t data = 0;
};

struct EncodeResult {
    std::optional<Beacon> beacon;  ///< set when every value fits
    std::string field;             ///< the field at fault as the caller spells it; empty for the whole beacon
    std::string error;             ///< why not, naming the field, its range and the value given
    std::vector<std::string> notes;  ///< things that fit but may not be meant
};

/// Packs the fields of a beacon of `kind` into its type and data. Every field is checked against
/// the range its digits hold; unknown, repeated and missing required fields are errors.
EncodeResult encodeBeacon(const BeaconKind& kind, std::span<const FieldValue> given, Spelling spelling);

/// The same for a kind by name; an unknown kind is an error listing the kinds.
EncodeResult encodeBeacon(std::string_view kind, std::span<const FieldValue> given, Spelling spelling);

/// What a beacon's type and data fit but may not be what the author means (a stopping point that
/// applies to no train, an announcement kind that makes no announcement); empty when nothing.
std::vector<std::string> beaconNotes(int32_t type, int32_t data);

/// The beacon of a single-value kind for the word typed on the command line (empty for a kind that
/// takes no value).
EncodeResult encodeSingleValue(const BeaconKind& kind, std::string_view text);

}  // namespace railcab::beacons
