// What the train makes of a beacon, in words: the decoded fields with notes on how the train takes
// them, then what it does, kind by kind; and the one-line form for the simulator's event list.
#include "beacons/describe.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "beacons/kinds.h"
#include "core/constants.h"
#include "trackside/beacon.h"

namespace railcab::beacons {

namespace {

/// The fields of a multi-field type as the train decodes them, in the order of kBeaconFields.
std::vector<int32_t> decodedFields(int32_t type, int32_t data) {
    // The order of each list matters: writeFields pairs entry i with the i-th field of the kind,
    // so a swapped entry would print a value under the wrong label and compile all the same.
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
            // With an empty list the loop in writeFields prints no field lines.
            return {};
    }
}

// Finds the kind whose several fields can be printed one per line. It gives nullptr for a type
// that has only fixed or single-value kinds; describeBeacon then prints no field lines and leaves
// the wording to describeSingle.
const BeaconKind* fieldKind(int32_t type) {
    for (const BeaconKind& k : beaconKinds()) {
        if (k.type == type && !k.fields.empty() && !k.singleValue()) return &k;
    }
    return nullptr;
}

/// A speed or length as the train holds it; whole values without a decimal point or exponent.
std::string formatFloat(float v) {
    // Whole values go through int64_t, so 75.0f prints as "75". The bound of 1e15 keeps the cast
    // within the range of int64_t and sends infinity to the stream; NaN fails the first comparison
    // and goes there too. The stream prints six significant digits at most.
    const double d = static_cast<double>(v);
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    std::ostringstream out;
    out << d;
    return out.str();
}

/// Field lines: label, value and unit, with a note on how the train takes the value.
void writeFields(std::ostream& out, const BeaconKind& kind, int32_t data) {
    const std::vector<int32_t> values = decodedFields(kind.type, data);
    // The widest label sets the column. A label of 6 characters beside a widest one of 10 gets 10
    // - 6 + 2 = 6 spaces. The width is unsigned, so it must be the true maximum or the subtraction
    // below would wrap round.
    size_t width = 0;
    for (const BeaconFieldInfo& f : kind.fields)
        width = std::max(width, f.label.size());

    // Worked out for any kind, but the result means something only for an ATC section, so it is
    // read only behind the check for that type below.
    const AtcSectionValues taken = atcSectionValues(decodeAtcSection(data));
    // Stops at the shorter of the two lists, so a field without a decoded value is left out
    // instead of being read past the end.
    for (size_t i = 0; i < kind.fields.size() && i < values.size(); ++i) {
        const BeaconFieldInfo& f = kind.fields[i];
        const int32_t v = values[i];
        out << "  " << f.label << std::string(width - f.label.size() + 2, ' ') << v;
        if (!f.unit.empty()) out << ' ' << f.unit;
        std::string note;
        if (kind.type == BEACON_ATC_SECTION) {
            if (f.name == "length" && v == 0) {
                // Shows the length the train puts in place of 0, taken from atcSectionValues so
                // that the note follows any change made there.
                note = "no end in reach: " + formatFloat(taken.length) + " m";
            } else if (f.name == "length" && v < 0) {
                note = "negative: the section's end counts as already passed";
            } else if ((f.name == "end" && taken.end < 0.0f) ||
                       (f.name == "advance" && taken.advance < 0.0f) ||
                       (f.name == "start" && taken.start < 0.0f)) {
                // The condition looks at the speed as the train holds it, the wording at the
                // decoded number. A 0 that became negative was not given; a number that was
                // already negative was given that way.
                note = v == 0 ? "none given, taken as -1" : "below 0: no speed";
            }
        } else if (kind.type == BEACON_ANNOUNCEMENT && f.name == "announcement") {
            const BeaconWord* w = announcementWord(v);
            note = w != nullptr ? std::string(w->meaning) : "no announcement of this kind";
        } else if (kind.type == BEACON_STOPPING_POINT && f.name == "max-cars" && v == 0) {
            // A maximum of 0 lifts the limit on cars, whatever the minimum says, which agrees with
            // describeStoppingPoint.
            note = "any train";
        }
        if (!note.empty()) out << "  (" << note << ')';
        out << '\n';
    }
}

// A maximum of 0 has to be tested first: a minimum of 4 with a maximum of 0 means every train, and
// would otherwise fall into the branch for no train. A minimum of 8 with a maximum of 4 does end
// there, and returns before the distance is described.
void describeStoppingPoint(std::ostream& out, int32_t data, std::optional<int32_t> trainCars) {
    const StoppingPoint p = decodeStoppingPoint(data);
    std::string whom;
    if (p.maxCars == 0) {
        whom = "every train";
    } else if (p.minCars <= p.maxCars) {
        whom = "trains of " + std::to_string(p.minCars) + " to " + std::to_string(p.maxCars) + " cars";
    } else {
        out << "Applies to no train: the minimum cars are above the maximum. The beacon changes nothing.\n";
        return;
    }
    out << "Applies to " << whom << ". ";
    if (trainCars) {
        // Whether the train fits is asked of stoppingPointApplies and not worked out again here. A
        // train that ignores the beacon gets no text about TASC.
        if (!stoppingPointApplies(p, *trainCars)) {
            out << "A train of " << *trainCars << " cars ignores it.\n";
            return;
        }
        out << "A train of " << *trainCars << " cars takes it. ";
    }
    out << "TASC takes " << p.distance
        << " m as the distance to the stopping point and, if it was idle, starts its stopping pattern";
    // The distance is widened before the minus sign because the lowest int32_t has no positive
    // counterpart in 32 bits. A distance of -5 reads as 5 m past the stopping point.
    if (p.distance < 0)
        out << "; a negative distance puts the train " << -static_cast<int64_t>(p.distance)
            << " m past the stopping point, so TASC brakes at once";
    out << ".\n";
}

// Only a negative speed counts as none; a speed of exactly 0 is printed as "0 km/h".
std::string speedOrNone(float v) { return v < 0.0f ? std::string("none") : formatFloat(v) + " km/h"; }

// Two views of the same data are used: the decoded integers in a tell an open or negative length
// apart, and the values in v, as the train holds them, give the speeds and show which are absent.
void describeAtcSection(std::ostream& out, int32_t data) {
    const AtcSection a = decodeAtcSection(data);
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
    out << "The signal speeds move one section on, and the ATC takes the lower of route and signal speed in "
           "each place, braking the train from the start speed to the end speed over the section";
    // Tested on the converted speed, so this agrees with the "none" that speedOrNone prints above.
    if (v.end < 0.0f) out << " (no end speed: to a stand at the section's end)";
    out << ".\n";
    if (v.start < 0.0f)
        out << "With no start speed the ATC holds the emergency brake while it is in charge.\n";
    // Integer division leaves only what stands above the lowest nine digits: 1234567890 gives 1.
    // An int32_t allows no more than one such digit, from -2 to 2.
    if (data / 1000000000 != 0) {
        out << "The digit before the section length (" << data / 1000000000 << ") is ignored.\n";
    }
}

// The kind selects the sentence and the length is only quoted in it. A kind without a case of its
// own gets no length, since nothing is announced.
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
    // The division drops the lowest six digits, so data 12345678 reports 12. This comes after the
    // switch and so applies to every kind, the unknown ones included.
    if (data / 1000000 != 0) out << "The digits before the kind (" << data / 1000000 << ") are ignored.\n";
}

/// The kind and word (nullptr for a kind without fields) that place exactly this single-value
/// beacon, if any does.
std::pair<const BeaconKind*, const BeaconWord*> singleMatch(int32_t type, int32_t data) {
    // The search goes on after a kind of the right type that does not fit, so several kinds may
    // share a type and differ in their data. The first match in table order wins. Two null
    // pointers mean no match; a kind with a null word means a match on the fixed data.
    for (const BeaconKind& k : beaconKinds()) {
        if (k.type != type) continue;
        if (k.fields.empty() && k.fixedData == data) return {&k, nullptr};
        // This skips multi-field kinds, and fields[0] below relies on it.
        if (!k.singleValue()) continue;
        for (const BeaconWord& w : k.fields[0].words) {
            if (w.value == data) return {&k, &w};
        }
    }
    return {nullptr, nullptr};
}

// The table is asked first, and the switch below handles only data that no kind or word names.
void describeSingle(std::ostream& out, int32_t type, int32_t data) {
    const auto [kind, word] = singleMatch(type, data);
    if (kind != nullptr) {
        out << "  " << kind->name;
        if (word != nullptr) out << ' ' << word->name;
        out << ": " << (word != nullptr ? word->meaning : kind->meaning) << ".\n";
        return;
    }
    // These texts count on the table naming the useful values. If the word for permission 1 were
    // removed from it, data 1 would arrive here and be described as "not 1".
    switch (type) {
        case BEACON_CCTV:
            out << "The train stores picture " << data
                << ", which neither CCTV screen shows: both are dark.\n";
            break;
        case BEACON_ORIGIN_COUNTDOWN:
            out << "Only data 0 (origin departure) and 1 (countdown arming) mean anything; "
                   "this beacon changes nothing.\n";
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
        // A type that is in the table but has no case here would also be called ignored when its
        // data matches nothing, so a new single-value type needs its own case.
        default:
            out << "The train ignores beacons of this type.\n";
            break;
    }
}

}  // namespace

// Builds the text from the top down: a heading, the field lines if the type has several fields,
// then the sentences on the effect. The number of cars is passed on only for a stopping point.
std::string describeBeacon(int32_t type, int32_t data, std::optional<int32_t> trainCars) {
    std::ostringstream out;
    out << "type " << type << " (" << beaconRole(type) << "), data " << data << '\n';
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

// The result has no line break at its end. A stopping point 300 m away for 4 to 8 cars gives
// "stopping point in 300 m for 4-8 cars"; with a maximum of 0 the cars are left out.
std::string summarizeBeacon(int32_t type, int32_t data) {
    switch (type) {
        case BEACON_STOPPING_POINT: {
            const StoppingPoint p = decodeStoppingPoint(data);
            std::string text = "stopping point in " + std::to_string(p.distance) + " m";
            if (p.maxCars != 0)
                text += " for " + std::to_string(p.minCars) + "-" + std::to_string(p.maxCars) + " cars";
            return text;
        }
        case BEACON_ATC_SECTION: {
            const AtcSection a = decodeAtcSection(data);
            // Only the end and advance speeds turn 0 into a dash; the start speed is printed as
            // decoded. A 600 m section with speeds 75, 0 and 55 gives "ATC section 600 m, 75/-/55
            // km/h".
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
    // The word goes first because a word match also sets the kind, whose brief text would hide
    // which value was sent.
    if (word != nullptr) return std::string(word->brief);
    if (kind != nullptr) return std::string(kind->brief);
    // The comparison through string_view is by characters, not by address. The countdown type is
    // named here because its unmatched data changes nothing, as describeSingle also says; other
    // known types show their role and the number.
    if (std::string_view(beaconRole(type)) == "none" || type == BEACON_ORIGIN_COUNTDOWN)
        return "type " + std::to_string(type) + ", no effect";
    return std::string(beaconRole(type)) + " " + std::to_string(data);
}

}  // namespace railcab::beacons
