// Beacons by their named fields, for `railcab beacon`, `railcab reference` and the scenario files of
// `railcab sim`: the kinds a route author can place, the range each field's digits can hold, the
// packing of the fields into the beacon's type and data value, and what the train makes of a beacon.
//
// One vocabulary serves both: the command line writes every name with hyphens ("stopping-point",
// "--min-cars", "automatic-ending-destinations"), scenario files write the same names with
// underscores ("stopping_point", "min_cars", "automatic_ending_destinations"). The digit layout is
// the plug-in's own (kBeaconFields and the decoders in trackside/beacon.h), so a beacon placed by
// its fields reads back on the train as exactly those fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace railcab::tools {

/// How a caller writes names: the command line with hyphens, scenario files with underscores.
enum class Spelling { CommandLine, File };

/// `name` (written with hyphens) as `spelling` writes it.
std::string spelled(std::string_view name, Spelling spelling);

/// A whole decimal number that fits in int32, or nothing: no sign but '-', no spaces, no
/// other base, nothing after the digits.
std::optional<int32_t> parseInt32(std::string_view text);

/// A word an author may give instead of a field's number.
struct BeaconWord {
    std::string_view name;     ///< hyphen spelling, e.g. "automatic-ending-destinations"
    int32_t value;             ///< the number the word stands for
    std::string_view meaning;  ///< what the train does with it, for authors
    std::string_view brief;    ///< a few words for the simulator's event list
};

/// One field of a beacon kind.
struct BeaconFieldInfo {
    std::string_view name;   ///< hyphen spelling: "min-cars", "length", "picture"
    std::string_view label;  ///< what the field is, in the train's words
    std::string_view unit;   ///< "m", "km/h", "ms", "cars" or empty
    int32_t scale;           ///< 10 to the number of digits after the field; 1 for the whole value
    int32_t minimum;
    int32_t maximum;
    bool required;                      ///< a field not given is 0
    std::span<const BeaconWord> words;  ///< words accepted for the field; empty: a number only
};

/// A kind of beacon that an author places by name.
struct BeaconKind {
    std::string_view name;  ///< hyphen spelling: "stopping-point", "power-rail", ...
    int32_t type;           ///< the beacon type the train reads
    std::string_view meaning;
    std::vector<BeaconFieldInfo> fields;
    int32_t fixedData;       ///< the data of a kind without fields (origin departure, countdown arming)
    std::string_view brief;  ///< a kind without fields: a few words for the simulator's event list

    /// A kind whose one field is the whole data value, given by a word (cctv, power-rail, ...).
    bool singleValue() const {
        return fields.size() == 1 && fields[0].scale == 1 && !fields[0].words.empty();
    }
};

/// Every kind: the multi-field kinds first, then the rest in beacon-type order.
std::span<const BeaconKind> beaconKinds();

/// The kind of that name in that spelling, or nullptr.
const BeaconKind* findBeaconKind(std::string_view name, Spelling spelling);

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

/// The beacon of a single-value kind for the word typed on the command line (empty for a kind that
/// takes no value).
EncodeResult encodeSingleValue(const BeaconKind& kind, std::string_view text);

/// What the train makes of a beacon: its role, the fields as the train decodes them and what it
/// does with them. `trainCars`, when given, says whether a stopping point applies to that train.
std::string describeBeacon(int32_t type, int32_t data, std::optional<int32_t> trainCars = std::nullopt);

/// The same in one short line, for the simulator's event list ("ATC section 600 m, 75/65/55 km/h").
std::string summarizeBeacon(int32_t type, int32_t data);

/// The short role of a beacon type ("stopping point", ...), or "none" for a type the train ignores.
const char* beaconRole(int32_t type);

}  // namespace railcab::tools
