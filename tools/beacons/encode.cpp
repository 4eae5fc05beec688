// Packing a beacon's named fields into its type and data, with the checks and the errors an
// author sees.
#include "beacons/encode.h"

#include <charconv>
#include <limits>
#include <sstream>

#include "core/constants.h"
#include "trackside/beacon.h"

namespace railcab::beacons {

namespace {

// Limits of 1 and 99 with the unit "m" give "1 to 99 m"; without a unit the text ends at the
// maximum.
std::string rangeText(const BeaconFieldInfo& f) {
    std::string text = std::to_string(f.minimum) + " to " + std::to_string(f.maximum);
    // Appended: GCC 12 at -O3 takes " " + std::string for an overlapping copy (GCC bug 105329).
    if (!f.unit.empty()) {
        text += ' ';
        text += f.unit;
    }
    return text;
}

// Uses the same spelled() call that fieldNumber compares against, so an error lists the words in
// the form that is accepted.
std::string wordList(const BeaconFieldInfo& f, Spelling spelling) {
    std::string text;
    for (const BeaconWord& w : f.words)
        text += (text.empty() ? "" : ", ") + spelled(w.name, spelling);
    return text;
}

/// How an error names a field: as the option, the key, or (the command line's one value of a
/// single-value kind) in words.
std::string fieldRef(const BeaconKind& kind, const BeaconFieldInfo& f, Spelling spelling) {
    if (spelling == Spelling::CommandLine && kind.singleValue())
        return "the " + std::string(f.name) + " of a " + std::string(kind.name) + " beacon";
    const std::string name = spelled(f.name, spelling);
    return (spelling == Spelling::CommandLine ? "--" : "") + name + " (" + std::string(f.label) + ")";
}

std::string fieldNames(const BeaconKind& kind, Spelling spelling) {
    std::string text;
    for (const BeaconFieldInfo& f : kind.fields)
        text += (text.empty() ? "" : ", ") + std::string(spelling == Spelling::CommandLine ? "--" : "") +
                spelled(f.name, spelling);
    return text;
}

// Goes by the first letter alone and knows only lower-case vowels. The 'x' stands in for an empty
// word, so that word[0] is not read and the answer is "a".
std::string article(std::string_view word) {
    return std::string_view("aeiou").find(word.empty() ? 'x' : word[0]) != std::string_view::npos ? "an"
                                                                                                  : "a";
}

std::string quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

/// A field's value as a number, or why it is not one the field's digits hold.
struct FieldNumber {
    // Holds a usable number only while error is empty; callers must look at error first.
    int64_t value = 0;
    std::string error;
};

/// The number given for field `f`: a word of the field, a number as typed, or a number; `ref`
/// names the field in the error.
FieldNumber fieldNumber(const BeaconFieldInfo& f, const FieldValue& g, const std::string& ref,
                        Spelling spelling) {
    // Text becomes a number through the field's words or through parseInt32, while a number is
    // taken as it is. All three ways meet at the range check below.
    int64_t n = 0;
    if (const auto* text = std::get_if<std::string>(&g.value)) {
        // For a field with words, text is matched against the words alone: the text "3" is refused
        // even if 3 is in range, while the number 3 goes on to the range check.
        if (!f.words.empty()) {
            const BeaconWord* word = nullptr;
            for (const BeaconWord& w : f.words) {
                if (spelled(w.name, spelling) == *text) word = &w;
            }
            if (word == nullptr)
                return {0, ref + " must be one of " + wordList(f, spelling) + "; got " + quoted(*text)};
            n = word->value;
        } else {
            const std::optional<int32_t> v = parseInt32(*text);
            if (!v)
                return {0, ref + " must be a whole number from " + rangeText(f) + "; got " + quoted(*text)};
            n = *v;
        }
    } else {
        n = std::get<int64_t>(g.value);
    }
    // The 64-bit comparison comes before any scaling, so a number too large for the field cannot
    // spill into the digits of its neighbour.
    if (n < f.minimum || n > f.maximum) {
        return {0, ref + " must be " +
                       (f.words.empty() ? std::string("a whole number")
                                        : "one of " + wordList(f, spelling) + " or a number") +
                       " from " + rangeText(f) + "; got " + std::to_string(n)};
    }
    return {n, ""};
}

}  // namespace

// Works from the packed data and not from typed fields, so it can judge any type and data. The two
// stopping point notes exclude each other: a minimum of 8 over a maximum of 4 gives the first, a
// minimum of 4 with a maximum of 0 the second.
std::vector<std::string> beaconNotes(int32_t type, int32_t data) {
    std::vector<std::string> notes;
    if (type == BEACON_STOPPING_POINT) {
        const StoppingPoint p = decodeStoppingPoint(data);
        if (p.maxCars != 0 && p.minCars > p.maxCars) {
            notes.push_back("minimum cars " + std::to_string(p.minCars) + " is above maximum cars " +
                            std::to_string(p.maxCars) + ": the stopping point applies to no train");
        }
        if (p.maxCars == 0 && p.minCars != 0) {
            notes.push_back(
                "with maximum cars 0 the stopping point applies to every train; "
                "the minimum is not looked at");
        }
    } else if (type == BEACON_ANNOUNCEMENT) {
        const Announcement a = decodeAnnouncement(data);
        if (announcementWord(a.kind) == nullptr) {
            notes.push_back("announcement kind " + std::to_string(a.kind) +
                            " makes no announcement: the train only remembers it");
        }
    }
    return notes;
}

// The check on ptr refuses trailing characters: "12a" parses as 12 but stops before the end. A
// number such as 2147483648 comes back with an error code, as it does not fit.
std::optional<int32_t> parseInt32(std::string_view text) {
    int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (text.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// Adds each value, times its field's scale, to the kind's fixed data, and stops at the first
// error. The beacon is set only at the very end, so a failed result never carries one.
EncodeResult encodeBeacon(const BeaconKind& kind, std::span<const FieldValue> given, Spelling spelling) {
    EncodeResult result;
    const auto fail = [&](std::string field, std::string message) {
        result.field = std::move(field);
        result.error = std::move(message);
        return result;
    };
    const std::string kindName = spelled(kind.name, spelling);
    std::vector<bool> seen(kind.fields.size(), false);
    // Summed in 64 bits so that a total beyond int32_t can be seen and reported below instead of
    // overflowing.
    int64_t data = kind.fixedData;
    for (const FieldValue& g : given) {
        // If no name matches, i ends equal to the number of fields, which the next check takes as
        // unknown.
        size_t i = 0;
        while (i < kind.fields.size() && spelled(kind.fields[i].name, spelling) != g.name)
            ++i;
        if (i == kind.fields.size()) {
            if (kind.fields.empty()) return fail(g.name, kindName + " takes no fields; got " + g.name);
            return fail(g.name, "a beacon of type " + std::to_string(kind.type) + " (" +
                                    beaconRole(kind.type) + ") has no field " +
                                    (spelling == Spelling::CommandLine ? "--" : "") + g.name +
                                    "; its fields are " + fieldNames(kind, spelling));
        }
        const BeaconFieldInfo& f = kind.fields[i];
        const std::string ref = fieldRef(kind, f, spelling);
        // Without this check the sum would take both values: 4 given twice would be packed as 8.
        if (seen[i]) return fail(g.name, ref + " is given twice");
        seen[i] = true;

        const FieldNumber n = fieldNumber(f, g, ref, spelling);
        if (!n.error.empty()) return fail(g.name, n.error);
        // The scale moves the value to its decimal place: 12 with a scale of 1000 adds 12000.
        data += n.value * f.scale;
    }
    // Has to wait until all given fields are read. An optional field left out adds nothing, which
    // is the same as giving 0.
    for (size_t i = 0; i < kind.fields.size(); ++i) {
        if (kind.fields[i].required && !seen[i]) {
            return fail("", article(kindName) + " " + kindName + " beacon needs the field " +
                                fieldRef(kind, kind.fields[i], spelling));
        }
    }
    // Each field can be within its own range and the sum still be too large, so the total needs
    // its own check before the cast.
    if (data > std::numeric_limits<int32_t>::max()) {
        std::ostringstream out;
        out << "these fields make data " << data << ", beyond the largest beacon data "
            << std::numeric_limits<int32_t>::max();
        if (kind.type == BEACON_STOPPING_POINT) out << "; give fewer minimum cars";
        return fail(kind.type == BEACON_STOPPING_POINT ? spelled("min-cars", spelling) : "", out.str());
    }
    const int32_t packed = static_cast<int32_t>(data);
    // The notes do not stop the encoding: the beacon is returned along with them.
    result.notes = beaconNotes(kind.type, packed);
    result.beacon = Beacon{kind.type, packed};
    return result;
}

// Only looks up the kind by name and passes the work on. For an unknown name the error lists the
// kinds in the caller's spelling, and field stays empty because no field is at fault.
EncodeResult encodeBeacon(std::string_view kind, std::span<const FieldValue> given, Spelling spelling) {
    if (const BeaconKind* k = findBeaconKind(kind, spelling)) return encodeBeacon(*k, given, spelling);
    std::string names;
    for (const BeaconKind& k : beaconKinds())
        names += (names.empty() ? "" : ", ") + spelled(k.name, spelling);
    EncodeResult result;
    result.error = "unknown beacon kind '" + std::string(kind) + "' (kinds: " + names + ")";
    return result;
}

// Turns the one value into a list of one field, so the checks are those of encodeBeacon. A value
// for a kind without fields is refused here, since there is no field name to pass it under.
EncodeResult encodeSingleValue(const BeaconKind& kind, std::string_view text) {
    if (kind.fields.empty() && !text.empty()) {
        EncodeResult result;
        result.error = std::string(kind.name) + " takes no value; got " + quoted(text);
        return result;
    }
    std::vector<FieldValue> given;
    // The name is passed as it stands in the table, while encodeBeacon compares it with its
    // command-line spelling, so the two must be equal for the field to be found.
    if (!kind.fields.empty()) given.push_back({std::string(kind.fields[0].name), std::string(text)});
    return encodeBeacon(kind, given, Spelling::CommandLine);
}

}  // namespace railcab::beacons
