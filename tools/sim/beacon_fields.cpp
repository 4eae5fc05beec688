// Beacons by their named fields: the kinds, their fields' ranges, the packing and what the train
// makes of a beacon.
#include "sim/beacon_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "host/constants.h"
#include "trackside/beacon.h"

namespace railcab::tools {

namespace {

// Each row holds the name a user types, the value that goes into the data, the long meaning for
// describeBeacon() and the brief text for summarizeBeacon(). Names are kept with hyphens;
// spelled() turns them into the form used in files, so comparisons must go through it.
constexpr BeaconWord kAnnouncementWords[] = {
    {"automatic", ANNOUNCE_AUTOMATIC, "automatic announcement", "automatic announcement"},
    {"station", ANNOUNCE_STATION, "station announcement, made when the doors open", "station announcement"},
    {"radio", ANNOUNCE_RADIO, "radio message", "radio message"},
    {"automatic-ending-destinations", ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS,
     "automatic announcement that ends the destination announcements", "announcement ending destinations"},
};

// The value here is the whole beacon data, not one group of digits within it. Data that equals
// none of these values is still described, by the fallback in describeSingle().
constexpr BeaconWord kPictureWords[] = {
    {"off", CCTV_OFF, "both CCTV screens dark", "CCTV off"},
    {"tube", CCTV_ON_Tube, "the tube picture on the first CCTV screen", "CCTV tube picture"},
    {"surface", CCTV_ON_Surface, "the surface picture on the second CCTV screen", "CCTV surface picture"},
};

constexpr BeaconWord kRailWords[] = {
    {"on", POWERRAIL_ON, "the power rail is live again: traction returns at once", "power rail live"},
    {"off", POWERRAIL_OFF, "a gap in the power rail: traction is lost once the train is below 30 km/h",
     "power rail gap begins"},
};

// The values are plain 1 and 0, so wordField() derives the range 0 to 1 from them and "on" encodes
// to data 1.
constexpr BeaconWord kAtoWords[] = {
    {"on", 1, "the ATO may drive and start here", "ATO allowed"},
    {"off", 0,
     "the ATO may not drive here (an engaged ATO applies the emergency brake) and the departure "
     "countdown is disabled",
     "ATO forbidden"},
};

constexpr BeaconWord kWhistleWords[] = {
    {"on", 1, "the horn sounds the whistle from here", "whistle allowed"},
    {"off", 0, "the horn no longer sounds the whistle", "whistle not allowed"},
};

/// The fields of a multi-field type, from the plug-in's layout table, in its order.
std::vector<BeaconFieldInfo> digitFields(int32_t type, std::initializer_list<std::string_view> required) {
    // Scale and maximum come from kBeaconFields, so encoding follows the plug-in's own layout. A
    // name in `required` that matches no key is passed over silently and leaves its field
    // optional, so a key renamed in the table must be renamed in makeKinds() too.
    std::vector<BeaconFieldInfo> fields;
    // The table's order is kept because writeFields() pairs these fields with the values of
    // decodedFields() by index.
    for (const BeaconField& f : kBeaconFields) {
        if (f.type != type) continue;
        const std::string_view name = f.key;
        const bool isRequired = std::find(required.begin(), required.end(), name) != required.end();
        // Among the multi-field types, only the announcement's kind is given by words. The other
        // fields get an empty span, which encodeBeacon() takes as "expects a number".
        const bool isAnnouncement = type == BEACON_ANNOUNCEMENT && name == "announcement";
        fields.push_back({name, f.label, f.unit, f.scale, 0, f.maximum, isRequired,
                          isAnnouncement ? std::span<const BeaconWord>(kAnnouncementWords)
                                         : std::span<const BeaconWord>()});
    }
    return fields;
}

/// The one field of a single-value kind: the whole data value, given by one of its words.
std::vector<BeaconFieldInfo> wordField(std::string_view name, std::string_view label,
                                       std::span<const BeaconWord> words) {
    // The range is taken from the words themselves, whatever their order. The list must not be
    // empty, since its first entry is read before the loop.
    int32_t low = words[0].value;
    int32_t high = words[0].value;
    for (const BeaconWord& w : words) {
        low = std::min(low, w.value);
        high = std::max(high, w.value);
    }
    // Scale 1 makes the value the entire data, and the field is required, because without it there
    // would be nothing to place.
    return {{name, label, "", 1, low, high, true, words}};
}

// Two kinds share BEACON_ORIGIN_COUNTDOWN and have no fields; only their fixed data, 0 or 1, tells
// them apart. A lookup by type alone is therefore not enough, and singleMatch() compares the data
// as well. For the kinds with fields the fixed data is 0, so it adds nothing to the packed value.
std::vector<BeaconKind> makeKinds() {
    return {
        {"stopping-point", BEACON_STOPPING_POINT, "TASC stopping point (maximum cars 0: every train)",
         digitFields(BEACON_STOPPING_POINT, {"distance"}), 0, ""},
        {"atc-section", BEACON_ATC_SECTION, "ATC route section (end or advance 0: none given)",
         digitFields(BEACON_ATC_SECTION, {"length", "start"}), 0, ""},
        {"announcement", BEACON_ANNOUNCEMENT, "announcement",
         digitFields(BEACON_ANNOUNCEMENT, {"announcement", "length"}), 0, ""},
        {"cctv", BEACON_CCTV, "CCTV picture", wordField("picture", "CCTV picture", kPictureWords), 0, ""},
        {"origin-departure",
         BEACON_ORIGIN_COUNTDOWN,
         "the train has left its origin station: later stops make station announcements",
         {},
         0,
         "left the origin station"},
        {"countdown-arming",
         BEACON_ORIGIN_COUNTDOWN,
         "arms the departure countdown of the next stop: 20 s, lamps off until the doors open",
         {},
         1,
         "departure countdown armed"},
        {"power-rail", BEACON_POWER_RAIL, "power rail", wordField("rail", "power rail", kRailWords), 0, ""},
        {"ato-permission", BEACON_ATO_PERMISSION, "ATO permission",
         wordField("permission", "ATO permission", kAtoWords), 0, ""},
        {"whistle", BEACON_WHISTLE, "whistle permission",
         wordField("permission", "whistle permission", kWhistleWords), 0, ""},
    };
}

const std::vector<BeaconKind>& kinds() {
    // Built on first use and never changed afterwards, so the pointers and spans handed out by the
    // lookups below stay valid until the program ends.
    static const std::vector<BeaconKind> all = makeKinds();
    return all;
}

// Gives for example "0 to 1"; the unit follows only if the field has one.
std::string rangeText(const BeaconFieldInfo& f) {
    std::string text = std::to_string(f.minimum) + " to " + std::to_string(f.maximum);
    if (!f.unit.empty()) text += " " + std::string(f.unit);
    return text;
}

std::string wordList(const BeaconFieldInfo& f, Spelling spelling) {
    std::string text;
    for (const BeaconWord& w : f.words)
        text += (text.empty() ? "" : ", ") + spelled(w.name, spelling);
    return text;
}

/// How an error names a field: as the option, the key, or (the command line's one value of a
/// single-value kind) in words.
std::string fieldRef(const BeaconKind& kind, const BeaconFieldInfo& f, Spelling spelling) {
    // A single-value kind takes its value on the command line without an option name, so the text
    // says "the rail of a power-rail beacon" and does not mention a --rail option.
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

// Goes by the first letter: "an atc-section", "a whistle". The 'x' stands in for an empty word, so
// that word[0] is not read, and gives "a".
std::string article(std::string_view word) {
    return std::string_view("aeiou").find(word.empty() ? 'x' : word[0]) != std::string_view::npos ? "an"
                                                                                                  : "a";
}

std::string quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

/// The fields of a multi-field type as the train decodes them, in the order of kBeaconFields.
std::vector<int32_t> decodedFields(int32_t type, int32_t data) {
    // The order in each list must match the order of that type's rows in kBeaconFields. If the two
    // drift apart, writeFields() prints values beside the wrong labels.
    switch (type) {
        case BEACON_STOPPING_POINT: {
            const StoppingPoint p = decodeStoppingPoint(data);
            return {p.minCars, p.maxCars, p.distance};
        }
        case BEACON_ATC_SECTION: {
            const AtcSection a = decodeAtcSection(data);
            return {a.length, a.start, a.end, a.advance};
        }
        case BEACON_ANNOUNCEMENT: {
            const Announcement a = decodeAnnouncement(data);
            return {a.kind, a.length};
        }
        default:
            // Other types have no separate fields; the empty list makes the loop in writeFields()
            // print nothing.
            return {};
    }
}

const BeaconKind* fieldKind(int32_t type) {
    // Skips kinds without fields and single-value kinds, whose data has no parts to list. nullptr
    // tells describeBeacon() to leave out the field table.
    for (const BeaconKind& k : kinds()) {
        if (k.type == type && !k.fields.empty() && !k.singleValue()) return &k;
    }
    return nullptr;
}

const BeaconWord* announcementWord(int32_t kind) {
    for (const BeaconWord& w : kAnnouncementWords) {
        if (w.value == kind) return &w;
    }
    // A kind that no word names is possible, since the data may hold any number; callers must test
    // for nullptr.
    return nullptr;
}

/// A speed or length as the train holds it; whole values without a decimal point or exponent.
std::string formatFloat(float v) {
    const double d = static_cast<double>(v);
    // 45.0 gives "45", while 12.5 fails the floor test and goes through the stream. The bound of
    // 1e15 keeps the cast within int64_t and also sends infinity to the stream; a NaN fails the
    // first comparison and ends up there too.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    std::ostringstream out;
    out << d;
    return out.str();
}

/// Field lines: label, value and unit, with a note on how the train takes the value.
void writeFields(std::ostream& out, const BeaconKind& kind, int32_t data) {
    const std::vector<int32_t> values = decodedFields(kind.type, data);
    // The longest label sets the column: each label is padded to that width plus two spaces, so
    // the values line up.
    size_t width = 0;
    for (const BeaconFieldInfo& f : kind.fields)
        width = std::max(width, f.label.size());

    // Decoded whatever the kind is, but read only in the ATC section branch below. The notes there
    // rest on what the train makes of the digits, while the printed value is the raw field.
    const AtcSectionValues taken = atcSectionValues(decodeAtcSection(data));
    // Both sizes bound the loop, so a kind with more fields than decoded values stops early and
    // does not read past the end.
    for (size_t i = 0; i < kind.fields.size() && i < values.size(); ++i) {
        const BeaconFieldInfo& f = kind.fields[i];
        const int32_t v = values[i];
        out << "  " << f.label << std::string(width - f.label.size() + 2, ' ') << v;
        if (!f.unit.empty()) out << ' ' << f.unit;
        std::string note;
        if (kind.type == BEACON_ATC_SECTION) {
            if (f.name == "length" && v == 0) {
                note = "no end in reach: " + formatFloat(taken.length) + " m";
            } else if (f.name == "length" && v < 0) {
                note = "negative: the section's end counts as already passed";
            } else if ((f.name == "end" && taken.end < 0.0f) ||
                       (f.name == "advance" && taken.advance < 0.0f) ||
                       (f.name == "start" && taken.start < 0.0f)) {
                // The value the train holds is below 0 in both cases. The raw field tells them
                // apart: 0 means that no speed was given, anything else that the data itself was
                // negative.
                note = v == 0 ? "none given, taken as -1" : "below 0: no speed";
            }
        } else if (kind.type == BEACON_ANNOUNCEMENT && f.name == "announcement") {
            const BeaconWord* w = announcementWord(v);
            note = w != nullptr ? std::string(w->meaning) : "no announcement of this kind";
        } else if (kind.type == BEACON_STOPPING_POINT && f.name == "max-cars" && v == 0) {
            note = "any train";
        }
        if (!note.empty()) out << "  (" << note << ')';
        out << '\n';
    }
}

void describeStoppingPoint(std::ostream& out, int32_t data, std::optional<int32_t> trainCars) {
    const StoppingPoint p = decodeStoppingPoint(data);
    std::string whom;
    // Maximum 0 has to be tested first. With minimum 4 and maximum 0 the beacon applies to every
    // train, yet the comparison of the two limits would report that it applies to none.
    if (p.maxCars == 0) {
        whom = "every train";
    } else if (p.minCars <= p.maxCars) {
        whom = "trains of " + std::to_string(p.minCars) + " to " + std::to_string(p.maxCars) + " cars";
    } else {
        out << "Applies to no train: the minimum cars are above the maximum. The beacon changes nothing.\n";
        return;
    }
    out << "Applies to " << whom << ". ";
    // Without a train length the text stays general. With one, stoppingPointApplies() decides, and
    // a train that ignores the beacon gets no account of what TASC does.
    if (trainCars) {
        if (!stoppingPointApplies(p, *trainCars)) {
            out << "A train of " << *trainCars << " cars ignores it.\n";
            return;
        }
        out << "A train of " << *trainCars << " cars takes it. ";
    }
    out << "TASC takes " << p.distance
        << " m as the distance to the stopping point and, if it was idle, starts its stopping pattern";
    // Widened to 64 bits before the sign is turned, because the lowest int32_t has no positive
    // counterpart. A distance of -5 reads as 5 m past the stopping point.
    if (p.distance < 0)
        out << "; a negative distance puts the train " << -static_cast<int64_t>(p.distance)
            << " m past the stopping point, so TASC brakes at once";
    out << ".\n";
}

// Below 0 is how the train holds a missing speed; 0 itself is a real value here and prints as "0
// km/h".
std::string speedOrNone(float v) { return v < 0.0f ? std::string("none") : formatFloat(v) + " km/h"; }

void describeAtcSection(std::ostream& out, int32_t data) {
    const AtcSection a = decodeAtcSection(data);
    const AtcSectionValues v = atcSectionValues(a);
    out << "Starts a new ATC section";
    // The length is judged by the raw field, where 0 stands for no end in reach. The speeds below
    // come from the converted values, where a missing one is negative.
    if (a.length == 0) {
        out << " with no end in reach";
    } else if (a.length < 0) {
        out << " of " << a.length << " m, whose end counts as already passed: the end speed applies at once";
    } else {
        out << " of " << a.length << " m";
    }
    out << ". Route speeds: " << speedOrNone(v.start) << " from here, " << speedOrNone(v.end)
        << " from the section's end, " << speedOrNone(v.advance)
        << " from the end of the section after it.\n";
    out << "The signal speeds move one section on, and the ATC takes the lower of route and signal speed "
           "in each place, braking the train from the start speed to the end speed over the section";
    if (v.end < 0.0f) out << " (no end speed: to a stand at the section's end)";
    out << ".\n";
    if (v.start < 0.0f)
        out << "With no start speed the ATC holds the emergency brake while it is in charge.\n";
    // The fields use the lowest nine digits. An int32_t has at most one digit above them, so data
    // 1045000123 reports the digit 1 as ignored.
    if (data / 1000000000 != 0) {
        out << "The digit before the section length (" << data / 1000000000 << ") is ignored.\n";
    }
}

void describeAnnouncement(std::ostream& out, int32_t data) {
    const Announcement a = decodeAnnouncement(data);
    // Follows the decoded kind, not the words table, so a kind without a word still gets a
    // sentence from the default branch.
    switch (a.kind) {
        case ANNOUNCE_AUTOMATIC:
            out << "Starts an automatic announcement of " << a.length
                << " ms (the PA lamp blinks), unless the driver's PA is on or another announcement runs: "
                   "then it is dropped.\n";
            break;
        case ANNOUNCE_STATION:
            out << "Arms the station announcement, " << a.length
                << " ms long, made shortly after the doors next open; it replaces one already armed.\n";
            break;
        case ANNOUNCE_RADIO:
            out << "Starts a radio message of " << a.length
                << " ms (the radio lamp blinks), unless one is being broadcast: then it is dropped.\n";
            break;
        case ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS:
            out << "Starts an automatic announcement of " << a.length
                << " ms, unless the driver's PA is on or another announcement runs, and then ends the "
                   "destination announcements of the run.\n";
            break;
        default:
            out << "No announcement: the train only remembers the kind (" << a.kind << ").\n";
            break;
    }
    // The kind and the length fill the lowest six digits; data 12345678 reports 12 as ignored.
    if (data / 1000000 != 0) out << "The digits before the kind (" << data / 1000000 << ") are ignored.\n";
}

/// The kind and word (nullptr for a kind without fields) that place exactly this single-value
/// beacon, if any does.
std::pair<const BeaconKind*, const BeaconWord*> singleMatch(int32_t type, int32_t data) {
    // The search goes on past a kind whose type fits but whose data does not. Origin-countdown
    // data 1 passes origin-departure, whose fixed data is 0, and matches countdown-arming.
    for (const BeaconKind& k : kinds()) {
        if (k.type != type) continue;
        if (k.fields.empty() && k.fixedData == data) return {&k, nullptr};
        // Must come before fields[0] is read, since a kind without fields whose fixed data differs
        // also gets this far.
        if (!k.singleValue()) continue;
        for (const BeaconWord& w : k.fields[0].words) {
            if (w.value == data) return {&k, &w};
        }
    }
    return {nullptr, nullptr};
}

void describeSingle(std::ostream& out, int32_t type, int32_t data) {
    // An exact match uses the table's own wording. The switch below is reached only by data that
    // no word or fixed value covers, and tells what the train does with such a number.
    const auto [kind, word] = singleMatch(type, data);
    if (kind != nullptr) {
        out << "  " << kind->name;
        if (word != nullptr) out << ' ' << word->name;
        out << ": " << (word != nullptr ? word->meaning : kind->meaning) << ".\n";
        return;
    }
    switch (type) {
        case BEACON_CCTV:
            out << "The train stores picture " << data
                << ", which neither CCTV screen shows: both are dark.\n";
            break;
        case BEACON_ORIGIN_COUNTDOWN:
            out << "Only data 0 (origin departure) and 1 (countdown arming) mean anything; this beacon "
                   "changes "
                   "nothing.\n";
            break;
        case BEACON_POWER_RAIL:
            out << "The train stores rail state " << data
                << ", which is neither on nor off: traction stays as it is.\n";
            break;
        case BEACON_ATO_PERMISSION:
            out << "The train stores permission " << data
                << ": not 1, so the ATO cannot be started; not 0, so an engaged ATO drives on.\n";
            break;
        case BEACON_WHISTLE:
            out << "The train stores " << data << ": not 1, so the horn does not sound the whistle.\n";
            break;
        default:
            out << "The train ignores beacons of this type.\n";
            break;
    }
}

void addNotes(EncodeResult& result, int32_t type, int32_t data) {
    // Notes are not errors: the beacon is still made. They are worked out from the packed data, so
    // they tell what the train will read and not what the user typed.
    if (type == BEACON_STOPPING_POINT) {
        const StoppingPoint p = decodeStoppingPoint(data);
        // The maximum must not be 0, because then the minimum does not count and the second note
        // applies instead. At most one of the two is added.
        if (p.maxCars != 0 && p.minCars > p.maxCars) {
            result.notes.push_back("minimum cars " + std::to_string(p.minCars) + " is above maximum cars " +
                                   std::to_string(p.maxCars) + ": the stopping point applies to no train");
        }
        if (p.maxCars == 0 && p.minCars != 0) {
            result.notes.push_back(
                "with maximum cars 0 the stopping point applies to every train; the minimum "
                "is not looked at");
        }
    } else if (type == BEACON_ANNOUNCEMENT) {
        const Announcement a = decodeAnnouncement(data);
        // Reached when the kind was given as a number within the range that none of the words
        // stands for.
        if (announcementWord(a.kind) == nullptr) {
            result.notes.push_back("announcement kind " + std::to_string(a.kind) +
                                   " makes no announcement: the train only remembers it");
        }
    }
}

}  // namespace

std::string spelled(std::string_view name, Spelling spelling) {
    std::string text(name);
    // "max-cars" becomes "max_cars" in a file; for the command line the name stays as it is
    // stored.
    if (spelling == Spelling::File) std::replace(text.begin(), text.end(), '-', '_');
    return text;
}

std::optional<int32_t> parseInt32(std::string_view text) {
    int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    // The whole text must be one decimal number. "-12" is taken; "+12", " 12" and "12m" are
    // refused, and so is a value too large for int32_t, which from_chars reports as an error and
    // does not wrap.
    if (text.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

std::span<const BeaconKind> beaconKinds() { return kinds(); }

const BeaconKind* findBeaconKind(std::string_view name, Spelling spelling) {
    for (const BeaconKind& k : kinds()) {
        // The stored name is converted, not the one given, so a file must write "atc_section";
        // "atc-section" finds nothing there.
        if (spelled(k.name, spelling) == name) return &k;
    }
    return nullptr;
}

const char* beaconRole(int32_t type) {
    switch (type) {
        case BEACON_CCTV:
            return "CCTV picture";
        case BEACON_ORIGIN_COUNTDOWN:
            return "origin departure / departure countdown arming";
        case BEACON_POWER_RAIL:
            return "power rail";
        case BEACON_ATO_PERMISSION:
            return "ATO permission";
        case BEACON_STOPPING_POINT:
            return "stopping point";
        case BEACON_ATC_SECTION:
            return "ATC route section";
        case BEACON_WHISTLE:
            return "whistle permission";
        case BEACON_ANNOUNCEMENT:
            return "announcement";
        default:
            // summarizeBeacon() compares against this very word to recognise a type without a
            // role, so the two must change together.
            return "none";
    }
}

// Adds up each given value times its field's scale, so the fields may come in any order and an
// optional one left out counts as 0. The first problem found ends the work with an error and the
// name of the field at fault.
EncodeResult encodeBeacon(const BeaconKind& kind, std::span<const FieldValue> given, Spelling spelling) {
    EncodeResult result;
    // Fills the shared result and returns a copy of it. Every use is a return that comes before
    // the beacon is set, so a caller never gets an error together with a beacon.
    const auto fail = [&](std::string field, std::string message) {
        result.field = std::move(field);
        result.error = std::move(message);
        return result;
    };
    const std::string kindName = spelled(kind.name, spelling);
    std::vector<bool> seen(kind.fields.size(), false);
    // Summed in 64 bits so that a total beyond int32_t can be seen and reported below, where a
    // 32-bit sum would already have overflowed.
    int64_t data = kind.fixedData;
    for (const FieldValue& g : given) {
        size_t i = 0;
        // Leaves i at the matching field, or at the number of fields when the name is unknown.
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
        // A second value would be added to the first and not replace it: a permission of "on"
        // given twice would make data 2.
        if (seen[i]) return fail(g.name, ref + " is given twice");
        seen[i] = true;

        int64_t n = 0;
        if (const auto* text = std::get_if<std::string>(&g.value)) {
            // Text for a field with words must be one of them, so the text "1" is refused for an
            // ATO permission. The integer 1 is accepted, because a number skips this step and
            // meets only the range check.
            if (!f.words.empty()) {
                const BeaconWord* word = nullptr;
                for (const BeaconWord& w : f.words) {
                    if (spelled(w.name, spelling) == *text) word = &w;
                }
                if (word == nullptr)
                    return fail(g.name,
                                ref + " must be one of " + wordList(f, spelling) + "; got " + quoted(*text));
                n = word->value;
            } else {
                const std::optional<int32_t> v = parseInt32(*text);
                if (!v) {
                    return fail(g.name, ref + " must be a whole number from " + rangeText(f) + "; got " +
                                            quoted(*text));
                }
                n = *v;
            }
        } else {
            n = std::get<int64_t>(g.value);
        }
        // Applies to words and numbers alike. A value outside its range would spill into the
        // digits of the next field, or go below zero and take from them, and the train would
        // decode different fields from the ones given.
        if (n < f.minimum || n > f.maximum) {
            return fail(g.name, ref + " must be " +
                                    (f.words.empty() ? std::string("a whole number")
                                                     : "one of " + wordList(f, spelling) + " or a number") +
                                    " from " + rangeText(f) + "; got " + std::to_string(n));
        }
        data += n * f.scale;
    }
    // Can only be checked once everything given has been seen. The field name in the error stays
    // empty, as there is no given field to point at.
    for (size_t i = 0; i < kind.fields.size(); ++i) {
        if (kind.fields[i].required && !seen[i]) {
            return fail("", article(kindName) + " " + kindName + " beacon needs the field " +
                                fieldRef(kind, kind.fields[i], spelling));
        }
    }
    // Each field can be within its range and the sum still too large: a total of 3000000000 fits
    // in 64 bits but is above 2147483647.
    if (data > std::numeric_limits<int32_t>::max()) {
        std::ostringstream out;
        out << "these fields make data " << data << ", beyond the largest beacon data "
            << std::numeric_limits<int32_t>::max();
        if (kind.type == BEACON_STOPPING_POINT) out << "; give fewer minimum cars";
        // For a stopping point the error names min-cars, the field the message asks to lower; for
        // other kinds no single field is named.
        return fail(kind.type == BEACON_STOPPING_POINT ? spelled("min-cars", spelling) : "", out.str());
    }
    // The check above makes this cast keep the value. The notes are made from the packed form, as
    // they decode it again.
    const int32_t packed = static_cast<int32_t>(data);
    addNotes(result, kind.type, packed);
    result.beacon = Beacon{kind.type, packed};
    return result;
}

EncodeResult encodeBeacon(std::string_view kind, std::span<const FieldValue> given, Spelling spelling) {
    if (const BeaconKind* k = findBeaconKind(kind, spelling)) return encodeBeacon(*k, given, spelling);
    // The kind names are listed in the caller's spelling, so one can be copied from the message
    // straight into the file or command.
    std::string names;
    for (const BeaconKind& k : kinds())
        names += (names.empty() ? "" : ", ") + spelled(k.name, spelling);
    EncodeResult result;
    result.error = "unknown beacon kind '" + std::string(kind) + "' (kinds: " + names + ")";
    return result;
}

EncodeResult encodeSingleValue(const BeaconKind& kind, std::string_view text) {
    // An empty text counts as no value, which is right for a kind without fields: it goes on and
    // is encoded from its fixed data alone.
    if (kind.fields.empty() && !text.empty()) {
        EncodeResult result;
        result.error = std::string(kind.name) + " takes no value; got " + quoted(text);
        return result;
    }
    std::vector<FieldValue> given;
    // An empty text is passed on for a kind with a field, so encodeBeacon() refuses it with the
    // list of words allowed. Only the first field is ever filled; a kind with further required
    // fields comes back with an error naming the missing one.
    if (!kind.fields.empty()) given.push_back({std::string(kind.fields[0].name), std::string(text)});
    return encodeBeacon(kind, given, Spelling::CommandLine);
}

std::string describeBeacon(int32_t type, int32_t data, std::optional<int32_t> trainCars) {
    std::ostringstream out;
    out << "type " << type << " (" << beaconRole(type) << "), data " << data << '\n';
    // Only multi-field types get the table of fields; for the others the sentence below already
    // covers the whole value. The train length matters to stopping points alone.
    const BeaconKind* kind = fieldKind(type);
    if (kind != nullptr) writeFields(out, *kind, data);
    switch (type) {
        case BEACON_STOPPING_POINT:
            describeStoppingPoint(out, data, trainCars);
            break;
        case BEACON_ATC_SECTION:
            describeAtcSection(out, data);
            break;
        case BEACON_ANNOUNCEMENT:
            describeAnnouncement(out, data);
            break;
        default:
            describeSingle(out, type, data);
            break;
    }
    return out.str();
}

std::string summarizeBeacon(int32_t type, int32_t data) {
    switch (type) {
        case BEACON_STOPPING_POINT: {
            const StoppingPoint p = decodeStoppingPoint(data);
            std::string text = "stopping point in " + std::to_string(p.distance) + " m";
            // A maximum of 0 means every train, so no car range is shown. Otherwise the text reads
            // like "stopping point in 120 m for 1-6 cars".
            if (p.maxCars != 0)
                text += " for " + std::to_string(p.minCars) + "-" + std::to_string(p.maxCars) + " cars";
            return text;
        }
        case BEACON_ATC_SECTION: {
            const AtcSection a = decodeAtcSection(data);
            // A dash marks an end or advance speed that was not given, while the start speed is
            // printed as it stands. Length 0, start 40, end 25 and advance 0 give "ATC section
            // open, 40/25/- km/h".
            const auto speed = [](int32_t v) { return v == 0 ? std::string("-") : std::to_string(v); };
            return "ATC section " + (a.length == 0 ? std::string("open") : std::to_string(a.length) + " m") +
                   ", " + std::to_string(a.start) + "/" + speed(a.end) + "/" + speed(a.advance) + " km/h";
        }
        case BEACON_ANNOUNCEMENT: {
            const Announcement a = decodeAnnouncement(data);
            const BeaconWord* w = announcementWord(a.kind);
            const std::string what = w != nullptr ? std::string(w->brief) : "no announcement";
            return what + ", " + std::to_string(a.length) + " ms";
        }
        default:
            break;
    }
    const auto [kind, word] = singleMatch(type, data);
    // The word is tested first because the kind is set along with it, and for such kinds the short
    // text belongs to the word. The kind's own brief serves those without fields.
    if (word != nullptr) return std::string(word->brief);
    if (kind != nullptr) return std::string(kind->brief);
    // Origin-countdown data other than 0 and 1 lands here: the type has a role but the beacon
    // changes nothing. The string_view makes this a comparison of text; two plain char pointers
    // would be compared by address.
    if (std::string_view(beaconRole(type)) == "none" || type == BEACON_ORIGIN_COUNTDOWN)
        return "type " + std::to_string(type) + ", no effect";
    // What remains is a known type with a value no word names, shown as it is: "CCTV picture 7" if
    // 7 is not one of the pictures.
    return std::string(beaconRole(type)) + " " + std::to_string(data);
}

}  // namespace railcab::tools
