// Building beacon data from named fields and reading it back, the way the train reads it.
#include "beacon/beacon_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "host/constants.h"
#include "trackside/beacon.h"

namespace railcab::tools {

namespace {

// Packs named fields into one beacon number and explains any number in words. Packing looks up
// each field in kBeaconFields, checks its range and sums value times scale; beacons with a single
// value are looked up by name in a table instead. Reading goes through the train's own decode
// functions, so the text follows what the train takes from the data, including values that packing
// would refuse. describeBeacon ties the reading side together: a headline, then field lines and
// prose for the three multi-field types, or one table lookup for the others.
constexpr AnnouncementKindName kKinds[] = {
    {"automatic", ANNOUNCE_AUTOMATIC, "automatic announcement"},
    {"station", ANNOUNCE_STATION, "station announcement, made when the doors open"},
    {"radio", ANNOUNCE_RADIO, "radio message"},
    {"automatic-ending-destinations", ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS,
     "automatic announcement that ends the destination announcements"},
};

// The number that closes an entry must match its values, because the loops here stop at it and a
// value beyond it would never be found. A type may have more than one entry:
// BEACON_ORIGIN_COUNTDOWN has one for data 0 and one for data 1.
constexpr SingleValueKind kSingleKinds[] = {
    {"cctv",
     BEACON_CCTV,
     "picture",
     {{"off", CCTV_OFF, "both CCTV screens dark"},
      {"tube", CCTV_ON_Tube, "the tube picture on the first CCTV screen"},
      {"surface", CCTV_ON_Surface, "the surface picture on the second CCTV screen"}},
     3},
    {"origin-departure",
     BEACON_ORIGIN_COUNTDOWN,
     "",
     {{"", 0, "the train has left its origin station: later stops make station announcements"}},
     1},
    {"countdown-arming",
     BEACON_ORIGIN_COUNTDOWN,
     "",
     {{"", 1, "arms the departure countdown of the next stop: 20 s, lamps off until the doors open"}},
     1},
    {"power-rail",
     BEACON_POWER_RAIL,
     "rail",
     {{"on", POWERRAIL_ON, "the power rail is live again: traction returns at once"},
      {"off", POWERRAIL_OFF, "a gap in the power rail: traction is lost once the train is below 30 km/h"}},
     2},
    {"ato-permission",
     BEACON_ATO_PERMISSION,
     "permission",
     {{"on", 1, "the ATO may drive and start here"},
      {"off", 0,
       "the ATO may not drive here (an engaged ATO applies the emergency brake) and the departure "
       "countdown is disabled"}},
     2},
    {"whistle",
     BEACON_WHISTLE,
     "permission",
     {{"on", 1, "the horn sounds the whistle from here"},
      {"off", 0, "the horn no longer sounds the whistle"}},
     2},
};

// The lower end is fixed at 0 because encodeFields refuses negative values for every field.
std::string rangeText(const BeaconField& f) {
    std::ostringstream out;
    out << "0 to " << f.maximum;
    if (*f.unit != '\0') out << ' ' << f.unit;
    return out.str();
}

// Type and key must both match, since a key is only meaningful within its type. A null result
// means the type has no such field, and the caller turns that into an error.
const BeaconField* findField(int32_t type, std::string_view key) {
    for (const BeaconField& f : kBeaconFields) {
        if (f.type == type && key == f.key) return &f;
    }
    return nullptr;
}

/// The fields of a multi-field type, in the order of kBeaconFields, as the train decodes them.
std::vector<int32_t> decodedFields(int32_t type, int32_t data) {
    // writeFields pairs these values with kBeaconFields by position alone. A changed order on one
    // side would print values under the wrong labels without any error, so both must be changed
    // together.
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
            return {};
    }
}

// Null for an unknown kind, such as 0, 5 or a negative one; the caller puts its own wording in its
// place.
const char* kindMeaning(int32_t kind) {
    for (const AnnouncementKindName& k : kKinds) {
        if (k.kind == kind) return k.meaning;
    }
    return nullptr;
}

/// A speed or length as the train holds it; whole values without a decimal point or exponent.
std::string formatFloat(float v) {
    const double d = static_cast<double>(v);
    // The limit keeps the cast to int64_t in range, which would otherwise be undefined for huge
    // values. 500.0f gives "500"; fractions, infinities and NaN fall through to the stream.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    std::ostringstream out;
    out << d;
    return out.str();
}

/// Field lines: label, value and unit, with a note on how the train takes the value.
void writeFields(std::ostream& out, int32_t type, int32_t data) {
    const std::vector<int32_t> values = decodedFields(type, data);
    std::vector<const BeaconField*> fields;
    for (const BeaconField& f : kBeaconFields) {
        if (f.type == type) fields.push_back(&f);
    }
    // The longest label sets the column. With a width of 12, a label of 7 characters gets 12 - 7 +
    // 2 = 7 spaces, so even the longest is followed by two.
    size_t width = 0;
    for (const BeaconField* f : fields)
        width = std::max(width, std::string_view(f->label).size());

    // Worked out for every type but read only in the ATC branch. The notes need these converted
    // values beside the raw ones, because the raw 0 of an end speed does not show that the train
    // takes it as -1.
    const AtcSectionValues taken = atcSectionValues(decodeAtcSection(data));
    // Bounded by both lists, so a type with no decoded values prints no lines.
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        const BeaconField& f = *fields[i];
        const int32_t v = values[i];
        out << "  " << f.label << std::string(width - std::string_view(f.label).size() + 2, ' ') << v;
        if (*f.unit != '\0') out << ' ' << f.unit;
        std::string note;
        if (type == BEACON_ATC_SECTION) {
            const std::string_view key = f.key;
            if (key == "length" && v == 0) {
                note = "no end in reach: " + formatFloat(taken.length) + " m";
            } else if (key == "length" && v < 0) {
                note = "negative: the section's end counts as already passed";
            } else if ((key == "end" && taken.end < 0.0f) || (key == "advance" && taken.advance < 0.0f) ||
                       (key == "start" && taken.start < 0.0f)) {
                // A raw 0 gets here only for the end and advance speeds, which are converted to
                // -1. A start of 0 stays 0, a real speed, and so gets no note; a start speed is
                // noted only when it is negative.
                note = v == 0 ? "none given, taken as -1" : "below 0: no speed";
            }
        } else if (type == BEACON_ANNOUNCEMENT && std::string_view(f.key) == "kind") {
            const char* meaning = kindMeaning(v);
            note = meaning != nullptr ? meaning : "no announcement of this kind";
        } else if (type == BEACON_STOPPING_POINT && std::string_view(f.key) == "max-cars" && v == 0) {
            note = "any train";
        }
        if (!note.empty()) out << "  (" << note << ')';
        out << '\n';
    }
}

void describeStoppingPoint(std::ostream& out, int32_t data, std::optional<int32_t> trainCars) {
    const StoppingPoint p = decodeStoppingPoint(data);
    std::string whom;
    // Maximum 0 has to be tested first. In 12000150 the minimum 12 is above the maximum 0, which
    // the last branch would report as applying to no train although it applies to every one.
    if (p.maxCars == 0) {
        whom = "every train";
    } else if (p.minCars <= p.maxCars) {
        whom = "trains of " + std::to_string(p.minCars) + " to " + std::to_string(p.maxCars) + " cars";
    } else {
        out << "Applies to no train: the minimum cars are above the maximum. The beacon changes nothing.\n";
        return;
    }
    out << "Applies to " << whom << ". ";
    // Without a car count the text stays general. With one, the train's own rule decides, and a
    // train that ignores the beacon gets no sentence about TASC.
    if (trainCars) {
        if (!stoppingPointApplies(p, *trainCars)) {
            out << "A train of " << *trainCars << " cars ignores it.\n";
            return;
        }
        out << "A train of " << *trainCars << " cars takes it. ";
    }
    out << "TASC takes " << p.distance
        << " m as the distance to the stopping point and, if it was idle, starts its stopping pattern";
    // The distance is widened to 64 bits before its sign is turned, so the negation cannot
    // overflow: -150 reads as 150 m past the stopping point.
    if (p.distance < 0)
        out << "; a negative distance puts the train " << -static_cast<int64_t>(p.distance)
            << " m past the stopping point, so TASC brakes at once";
    out << ".\n";
}

// Only values below 0 mean no speed; 0 is printed as "0 km/h".
std::string speedOrNone(float v) { return v < 0.0f ? std::string("none") : formatFloat(v) + " km/h"; }

void describeAtcSection(std::ostream& out, int32_t data) {
    const AtcSection a = decodeAtcSection(data);
    // Both forms are needed: the raw length still tells 0 from a real distance, while the
    // converted speeds already carry -1 where none was given.
    const AtcSectionValues v = atcSectionValues(a);
    out << "Starts a new ATC section";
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
    // For example 500750000: length 500, start 75, and an end speed of 0 that is taken as -1, so
    // the train is braked to a stand.
    if (v.end < 0.0f) out << " (no end speed: to a stand at the section's end)";
    out << ".\n";
    // A start of 0 is kept as 0, so this sentence appears only for data with a negative start
    // speed.
    if (v.start < 0.0f)
        out << "With no start speed the ATC holds the emergency brake while it is in charge.\n";
    // The length takes three digits above the six of the speeds, so whatever is left from the
    // tenth digit up is unused. 1500756555 reports 1 and otherwise reads like 500756555.
    if (data / 1000000000 != 0) {
        out << "The digit before the section length (" << data / 1000000000 << ") is ignored.\n";
    }
}

void describeAnnouncement(std::ostream& out, int32_t data) {
    const Announcement a = decodeAnnouncement(data);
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
    // Kind and length fill six digits. 1105000 leaves 1 here and is described as kind 1 with 5000
    // ms.
    if (data / 1000000 != 0) out << "The digits before the kind (" << data / 1000000 << ") are ignored.\n";
}

void describeSingle(std::ostream& out, int32_t type, int32_t data) {
    for (const SingleValueKind& k : kSingleKinds) {
        // The search goes on after an entry of the right type without the right data, because a
        // later entry may share the type. Data 1 of BEACON_ORIGIN_COUNTDOWN is found only in the
        // second of its two entries.
        if (k.type != type) continue;
        for (int i = 0; i < k.valueCount; ++i) {
            if (k.values[i].data == data) {
                out << "  " << k.kind;
                if (*k.values[i].name != '\0') out << ' ' << k.values[i].name;
                out << ": " << k.values[i].meaning << ".\n";
                return;
            }
        }
    }
    // Reached when no table entry has this type and data. The stored but unlisted values are
    // explained here, and the default covers types with no role at all.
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

}  // namespace

std::optional<int32_t> parseInt32(std::string_view text) {
    int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    // All of the text must be used up, so "12m" fails, as does a number outside int32_t such as
    // 2147483648. from_chars takes a leading minus but no plus sign or leading space.
    if (text.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// The span points into a constant table that lives as long as the program, so callers may keep it.
std::span<const AnnouncementKindName> announcementKinds() { return kKinds; }

std::span<const SingleValueKind> singleValueKinds() { return kSingleKinds; }

// Returns text for any type, never null, which lets the error messages and the headline use it
// directly.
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
            return "none";
    }
}

// Fields may come in any order, since their scaled values are simply added, and one that is not
// given counts as 0. The first bad field ends the work with an error and no beacon.
EncodeResult encodeFields(int32_t type, std::span<const FieldValue> given) {
    EncodeResult result;
    int64_t data = 0;
    for (const FieldValue& g : given) {
        const BeaconField* f = findField(type, g.key);
        if (f == nullptr) {
            result.error = "a beacon of type " + std::to_string(type) + " (" + beaconRole(type) +
                           ") has no field --" + g.key;
            return result;
        }
        const std::optional<int32_t> v = parseInt32(g.text);
        // A value above the maximum would spill into the digits of the next field, and a negative
        // one would borrow from them; both would change a field the user did not name.
        if (!v || *v < 0 || *v > f->maximum) {
            std::ostringstream out;
            out << "--" << f->key << " (" << f->label << ") must be a whole number from " << rangeText(*f)
                << "; got ";
            // A number that was read but is out of range is shown plainly; text that is not a
            // whole number is shown in quotes as it was typed.
            if (v) {
                out << *v;
            } else {
                out << '"' << g.text << '"';
            }
            result.error = out.str();
            return result;
        }
        // Minimum cars 6, maximum cars 8 and distance 150 add up to 6000000 + 80000 + 150 =
        // 6080150. The sum is kept in 64 bits so that it can pass the int32_t limit and still be
        // compared with it.
        data += static_cast<int64_t>(*v) * f->scale;
    }
    // Fields that are each in range can still be too large together. Only the upper limit needs a
    // test because no part is negative, and it must come before the narrowing cast. Minimum cars
    // hold the highest digits, hence the hint.
    if (data > std::numeric_limits<int32_t>::max()) {
        std::ostringstream out;
        out << "these fields make data " << data << ", beyond the largest beacon data "
            << std::numeric_limits<int32_t>::max();
        if (type == BEACON_STOPPING_POINT) out << "; give fewer minimum cars";
        result.error = out.str();
        return result;
    }
    const int32_t packed = static_cast<int32_t>(data);
    if (type == BEACON_STOPPING_POINT) {
        // The packed number is decoded again so that the notes judge what the train will see,
        // including fields left at 0. Both cases are legal data, so they add a note and the beacon
        // is still returned.
        const StoppingPoint p = decodeStoppingPoint(packed);
        if (p.maxCars != 0 && p.minCars > p.maxCars) {
            result.notes.push_back("minimum cars " + std::to_string(p.minCars) + " is above maximum cars " +
                                   std::to_string(p.maxCars) + ": the stopping point applies to no train");
        }
        if (p.maxCars == 0 && p.minCars != 0) {
            result.notes.push_back(
                "with maximum cars 0 the stopping point applies to every train; the minimum "
                "is not looked at");
        }
    }
    // Set only on this path, so a result holds either a beacon or an error.
    result.beacon = Beacon{type, packed};
    return result;
}

// The names are gathered while searching and used only if nothing matches, when the list is
// complete. "up" for a power-rail beacon gives: the rail of a power-rail beacon must be one of on,
// off; got "up".
EncodeResult encodeSingleValue(const SingleValueKind& kind, std::string_view valueName) {
    EncodeResult result;
    std::string names;
    for (int i = 0; i < kind.valueCount; ++i) {
        if (valueName == kind.values[i].name) {
            result.beacon = Beacon{kind.type, kind.values[i].data};
            return result;
        }
        if (!names.empty()) names += ", ";
        names += kind.values[i].name;
    }
    // A kind with one unnamed value has no names to list, so its message says that it takes no
    // value.
    if (kind.valueCount == 1 && *kind.values[0].name == '\0') {
        result.error = std::string(kind.kind) + " takes no value; got \"" + std::string(valueName) + '"';
    } else {
        result.error = std::string("the ") + kind.valueLabel + " of a " + kind.kind +
                       " beacon must be one of " + names + "; got \"" + std::string(valueName) + '"';
    }
    return result;
}

// The car count matters only for stopping points; the other types disregard it. Any type and data
// can be passed, since types without a role end in describeSingle's default.
std::string describeBeacon(int32_t type, int32_t data, std::optional<int32_t> trainCars) {
    std::ostringstream out;
    out << "type " << type << " (" << beaconRole(type) << "), data " << data << '\n';
    switch (type) {
        case BEACON_STOPPING_POINT:
            writeFields(out, type, data);
            describeStoppingPoint(out, data, trainCars);
            break;
        case BEACON_ATC_SECTION:
            writeFields(out, type, data);
            describeAtcSection(out, data);
            break;
        case BEACON_ANNOUNCEMENT:
            writeFields(out, type, data);
            describeAnnouncement(out, data);
            break;
        default:
            describeSingle(out, type, data);
            break;
    }
    return out.str();
}

}  // namespace railcab::tools
