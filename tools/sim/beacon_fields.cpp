// Beacons by their named fields: ranges, packing and a readable description.
#include "sim/beacon_fields.h"

#include <limits>

#include "trackside/beacon.h"

namespace railcab::sim {

namespace {

// Powers of ten that place each field's digit group in the data value.
constexpr int64_t kStopMinCars = 1000000;
constexpr int64_t kStopMaxCars = 10000;
constexpr int64_t kSectionLength = 1000000;
constexpr int64_t kSectionStart = 10000;
constexpr int64_t kSectionEnd = 100;
constexpr int64_t kAnnounceKind = 100000;

std::vector<BeaconKindInfo> makeKinds() {
    const std::vector<std::string_view> yesNo{"no", "yes"};
    return {
        {"cctv",
         BEACON_CCTV,
         "which picture the CCTV screens show",
         {{"picture", 0, 2, "", true, "off, tube or surface", {"off", "tube", "surface"}}},
         0},
        {"origin_departure", BEACON_ORIGIN_COUNTDOWN, "the train has left its origin station", {}, 0},
        {"countdown_arm",
         BEACON_ORIGIN_COUNTDOWN,
         "arms the departure countdown of the next stop (20 s)",
         {},
         1},
        {"power_rail",
         BEACON_POWER_RAIL,
         "whether the power rail is live from here on",
         {{"live", 0, 1, "", true, "false at the start of a gap, true at its end", yesNo}},
         0},
        {"ato_permission",
         BEACON_ATO_PERMISSION,
         "whether the line ahead allows ATO operation",
         {{"allowed", 0, 1, "", true, "false forbids the ATO and disables the countdown", yesNo}},
         0},
        {"stopping_point",
         BEACON_STOPPING_POINT,
         "arms TASC with the distance to a stopping point",
         {{"distance", 0, 9999, "m", true, "from the beacon to the stopping point", {}},
          {"min_cars", 0, 2147, "cars", false, "shortest train the point is for", {}},
          {"max_cars", 0, 99, "cars", false, "longest train the point is for; 0: every train", {}}},
         0},
        {"atc_section",
         BEACON_ATC_SECTION,
         "starts an ATC section: its length and route speeds",
         {{"length", 0, 999, "m", true, "section length; 0: no end in reach", {}},
          {"start", 0, 99, "km/h", true, "route speed at the section start", {}},
          {"end", 0, 99, "km/h", false, "route speed from the section end; 0: none given", {}},
          {"advance",
           0,
           99,
           "km/h",
           false,
           "route speed from the end of the next section; 0: none given",
           {}}},
         0},
        {"whistle",
         BEACON_WHISTLE,
         "whether the horn sounds the whistle from here on",
         {{"allowed", 0, 1, "", true, "true lets the horn sound the whistle", yesNo}},
         0},
        {"announcement",
         BEACON_ANNOUNCEMENT,
         "an announcement or radio message",
         {{"announcement",
           1,
           4,
           "",
           true,
           "automatic, station, radio or automatic_ending_destinations",
           {"", "automatic", "station", "radio", "automatic_ending_destinations"}},
          {"length", 0, 99999, "ms", true, "how long it lasts", {}}},
         0},
    };
}

std::string rangeText(const BeaconFieldInfo& f) {
    std::string text = std::to_string(f.min) + " to " + std::to_string(f.max);
    if (!f.unit.empty()) text += " " + std::string(f.unit);
    return text;
}

std::string wordList(const BeaconFieldInfo& f) {
    std::string text;
    for (const std::string_view w : f.names) {
        if (w.empty()) continue;
        if (!text.empty()) text += ", ";
        text += w;
    }
    return text;
}

std::string fieldList(const BeaconKindInfo& k) {
    std::string text;
    for (const BeaconFieldInfo& f : k.fields) {
        if (!text.empty()) text += ", ";
        text += f.name;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

const std::vector<BeaconKindInfo>& beaconKinds() {
    static const std::vector<BeaconKindInfo> kinds = makeKinds();
    return kinds;
}

const BeaconKindInfo* findBeaconKind(std::string_view name) {
    for (const BeaconKindInfo& k : beaconKinds()) {
        if (k.name == name) return &k;
    }
    return nullptr;
}

std::optional<EncodedBeacon> encodeBeacon(std::string_view kind, std::span<const BeaconFieldValue> fields,
                                          BeaconEncodeError& error) {
    const BeaconKindInfo* info = findBeaconKind(kind);
    if (info == nullptr) {
        std::string kinds;
        for (const BeaconKindInfo& k : beaconKinds())
            kinds += (kinds.empty() ? "" : ", ") + std::string(k.name);
        error = {"", "unknown beacon kind '" + std::string(kind) + "' (kinds: " + kinds + ")"};
        return std::nullopt;
    }

    std::vector<int64_t> values(info->fields.size(), 0);
    std::vector<bool> given(info->fields.size(), false);
    for (const BeaconFieldValue& v : fields) {
        size_t i = 0;
        while (i < info->fields.size() && info->fields[i].name != v.name)
            ++i;
        if (i == info->fields.size()) {
            error = {v.name, "a " + std::string(kind) + " beacon has no field '" + v.name +
                                 "' (fields: " + fieldList(*info) + ")"};
            return std::nullopt;
        }
        const BeaconFieldInfo& f = info->fields[i];
        if (given[i]) {
            error = {v.name, "field '" + v.name + "' is given twice"};
            return std::nullopt;
        }
        given[i] = true;
        int64_t n = 0;
        if (const auto* word = std::get_if<std::string>(&v.value)) {
            size_t w = 0;
            while (w < f.names.size() && (f.names[w].empty() || f.names[w] != *word))
                ++w;
            if (w == f.names.size()) {
                error = {v.name,
                         "field '" + v.name + "' must be " +
                             (f.names.empty() ? "a number, " + rangeText(f) : "one of " + wordList(f)) +
                             ", got '" + *word + "'"};
                return std::nullopt;
            }
            n = static_cast<int64_t>(w);
        } else {
            n = std::get<int64_t>(v.value);
        }
        if (n < f.min || n > f.max) {
            error = {v.name, "field '" + v.name + "' must be " + rangeText(f) + ", got " + std::to_string(n)};
            return std::nullopt;
        }
        values[i] = n;
    }
    for (size_t i = 0; i < info->fields.size(); ++i) {
        if (info->fields[i].required && !given[i]) {
            error = {"", "a " + std::string(kind) + " beacon needs the field '" +
                             std::string(info->fields[i].name) + "' (" +
                             std::string(info->fields[i].meaning) + ")"};
            return std::nullopt;
        }
    }

    int64_t data = info->fixedData;
    switch (info->type) {
        case BEACON_STOPPING_POINT:  // fields: distance, min_cars, max_cars
            data = values[1] * kStopMinCars + values[2] * kStopMaxCars + values[0];
            break;
        case BEACON_ATC_SECTION:  // fields: length, start, end, advance
            data =
                values[0] * kSectionLength + values[1] * kSectionStart + values[2] * kSectionEnd + values[3];
            break;
        case BEACON_ANNOUNCEMENT:  // fields: announcement, length
            data = values[0] * kAnnounceKind + values[1];
            break;
        default:
            if (!values.empty()) data = values[0];
            break;
    }
    if (data > std::numeric_limits<int32_t>::max()) {
        error = {"min_cars",
                 "the fields do not fit in one beacon: min_cars above 2146 needs max_cars and "
                 "distance small enough for the data to stay at or below 2147483647"};
        return std::nullopt;
    }
    return EncodedBeacon{info->type, static_cast<int32_t>(data)};
}

std::string describeBeacon(int32_t type, int32_t data) {
    const auto speed = [](int32_t v) { return v == 0 ? std::string("-") : std::to_string(v); };
    switch (type) {
        case BEACON_CCTV:
            return data == CCTV_ON_Tube      ? "CCTV tube picture"
                   : data == CCTV_ON_Surface ? "CCTV surface picture"
                   : data == CCTV_OFF        ? "CCTV off"
                                             : "CCTV " + std::to_string(data);
        case BEACON_ORIGIN_COUNTDOWN:
            return data == 0   ? "left the origin station"
                   : data == 1 ? "departure countdown armed"
                               : "type 2, no effect";
        case BEACON_POWER_RAIL:
            return data == POWERRAIL_OFF  ? "power rail gap begins"
                   : data == POWERRAIL_ON ? "power rail live"
                                          : "power rail ?";
        case BEACON_ATO_PERMISSION:
            return data == 1   ? "ATO allowed"
                   : data == 0 ? "ATO forbidden"
                               : "ATO permission " + std::to_string(data);
        case BEACON_STOPPING_POINT: {
            const StoppingPoint p = decodeStoppingPoint(data);
            std::string text = "stopping point in " + std::to_string(p.distance) + " m";
            if (p.maxCars != 0)
                text += " for " + std::to_string(p.minCars) + "-" + std::to_string(p.maxCars) + " cars";
            return text;
        }
        case BEACON_ATC_SECTION: {
            const AtcSection a = decodeAtcSection(data);
            return "ATC section " + (a.length == 0 ? std::string("open") : std::to_string(a.length) + " m") +
                   ", " + std::to_string(a.start) + "/" + speed(a.end) + "/" + speed(a.advance) + " km/h";
        }
        case BEACON_WHISTLE:
            return data == 1 ? "whistle allowed" : "whistle not allowed";
        case BEACON_ANNOUNCEMENT: {
            const Announcement a = decodeAnnouncement(data);
            static constexpr const char* kKinds[] = {"none", "automatic announcement", "station announcement",
                                                     "radio message", "announcement ending destinations"};
            const std::string what = a.kind >= 0 && a.kind <= 4 ? kKinds[a.kind] : "no announcement";
            return what + ", " + std::to_string(a.length) + " ms";
        }
        default:
            return "type " + std::to_string(type) + ", no effect";
    }
}

}  // namespace railcab::sim
