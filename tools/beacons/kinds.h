// The beacon kinds a route author places by name, for `railcab beacon`, `railcab reference` and the
// scenario files of `railcab sim`: each kind's beacon type, its fields and the range each field's
// digits can hold, and the words an author may give instead of a number.
//
// One vocabulary serves both: the command line writes every name with hyphens ("stopping-point",
// "--min-cars", "automatic-ending-destinations"), scenario files write the same names with
// underscores ("stopping_point", "min_cars", "automatic_ending_destinations"). The digit layout is
// the plug-in's own (kBeaconFields and the decoders in trackside/beacon.h), so a beacon placed by
// its fields reads back on the train as exactly those fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace railcab::beacons {

/// How a caller writes names: the command line with hyphens, scenario files with underscores.
enum class Spelling { CommandLine, File };

/// `name` (written with hyphens) as `spelling` writes it.
std::string spelled(std::string_view name, Spelling spelling);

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

/// The word of an announcement kind, or nullptr for a kind that makes no announcement.
const BeaconWord* announcementWord(int32_t kind);

/// The short role of a beacon type ("stopping point", ...), or "none" for a type the train ignores.
const char* beaconRole(int32_t type);

}  // namespace railcab::beacons
