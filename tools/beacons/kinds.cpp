// The beacon kinds and their fields: the words an author may give, the digit groups of the
// multi-field kinds (from the plug-in's own layout table) and the role of each beacon type.
#include "beacons/kinds.h"

#include <algorithm>

#include "core/constants.h"
#include "trackside/beacon.h"

namespace railcab::beacons {

namespace {

// Each entry holds the name, the data value, the meaning for full descriptions and a brief form
// for the one-line summary. describeSingle adds the full stop after a meaning, so the texts in
// these tables end without one.
constexpr BeaconWord kAnnouncementWords[] = {
    {"automatic", ANNOUNCE_AUTOMATIC, "automatic announcement", "automatic announcement"},
    {"station", ANNOUNCE_STATION, "station announcement, made when the doors open", "station announcement"},
    {"radio", ANNOUNCE_RADIO, "radio message", "radio message"},
    {"automatic-ending-destinations", ANNOUNCE_AUTOMATIC_ENDING_DESTINATIONS,
     "automatic announcement that ends the destination announcements", "announcement ending destinations"},
};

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

// Data other than 1 and 0 matches neither word, and describeSingle then explains it as "not 1" and
// "not 0".
constexpr BeaconWord kAtoWords[] = {
    {"on", 1, "the ATO may drive and start here", "ATO allowed"},
    {"off", 0,
     "the ATO may not drive here (an engaged ATO applies the emergency brake) "
     "and the departure countdown is disabled",
     "ATO forbidden"},
};

constexpr BeaconWord kWhistleWords[] = {
    {"on", 1, "the horn sounds the whistle from here", "whistle allowed"},
    {"off", 0, "the horn no longer sounds the whistle", "whistle not allowed"},
};

/// The fields of a multi-field type, from the plug-in's layout table, in its order.
std::vector<BeaconFieldInfo> digitFields(int32_t type, std::initializer_list<std::string_view> required) {
    std::vector<BeaconFieldInfo> fields;
    for (const BeaconField& f : kBeaconFields) {
        // The layout table holds the fields of all multi-field types together. Keeping its order
        // matters, because decodedFields returns its values in that order.
        if (f.type != type) continue;
        const std::string_view name = f.key;
        // Required names are compared with the table's keys exactly. A name that matches no key is
        // not reported; the field would simply become optional.
        const bool isRequired = std::find(required.begin(), required.end(), name) != required.end();
        const bool isAnnouncement = type == BEACON_ANNOUNCEMENT && name == "announcement";
        // The minimum is 0 for all digit fields, so encoding refuses negative values even though
        // decoding negative data can produce them. An empty word list makes fieldNumber read text
        // as a number.
        fields.push_back({name, f.label, f.unit, f.scale, 0, f.maximum, isRequired,
                          isAnnouncement ? std::span<const BeaconWord>(kAnnouncementWords)
                                         : std::span<const BeaconWord>()});
    }
    return fields;
}

/// The one field of a single-value kind: the whole data value, given by one of its words.
std::vector<BeaconFieldInfo> wordField(std::string_view name, std::string_view label,
                                       std::span<const BeaconWord> words) {
    // The list must hold at least one word, as the first sets the starting range. For "on" = 1 and
    // "off" = 0, low goes from 1 to 0 and high stays 1, so numbers from 0 to 1 are accepted.
    int32_t low = words[0].value;
    int32_t high = words[0].value;
    for (const BeaconWord& w : words) {
        low = std::min(low, w.value);
        high = std::max(high, w.value);
    }
    // With a scale of 1 and the kind's fixed data of 0, the packed data is exactly the word's
    // value. The field is required, so leaving it out is an error and not a silent 0.
    return {{name, label, "", 1, low, high, true, words}};
}

std::vector<BeaconKind> makeKinds() {
    // The order here is the order in which the error for an unknown kind lists them. The two
    // origin kinds share one type and differ only in their fixed data, 0 and 1, so finding a kind
    // by type alone is not enough for them.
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
    // Built once, on the first call, and not changed afterwards. The spans and pointers handed out
    // by beaconKinds and findBeaconKind rely on this vector staying in place.
    static const std::vector<BeaconKind> all = makeKinds();
    return all;
}

}  // namespace

std::string spelled(std::string_view name, Spelling spelling) {
    std::string text(name);
    // The tables hold names with hyphens, which is the command line's spelling. For files
    // "max-cars" becomes "max_cars".
    if (spelling == Spelling::File) std::replace(text.begin(), text.end(), '-', '_');
    return text;
}

std::span<const BeaconKind> beaconKinds() { return kinds(); }

const BeaconKind* findBeaconKind(std::string_view name, Spelling spelling) {
    for (const BeaconKind& k : kinds()) {
        // The table's name is converted, not the caller's, so "atc_section" is found only with the
        // file spelling and "atc-section" only with the command line's.
        if (spelled(k.name, spelling) == name) return &k;
    }
    return nullptr;
}

const BeaconWord* announcementWord(int32_t kind) {
    // A null result is the test used elsewhere for a kind that makes no announcement, so callers
    // must check it before reading the word.
    for (const BeaconWord& w : kAnnouncementWords) {
        if (w.value == kind) return &w;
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
            // summarizeBeacon compares with this exact text to recognise types without an effect,
            // so the two must be changed together.
            return "none";
    }
}

}  // namespace railcab::beacons
