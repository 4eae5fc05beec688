// The keys of a scenario file, table by table, as data: the reader reads every key through its
// entry here (type, range, unit, the value taken when it is absent), and the scenario reference
// for authors is written from the same entries, so the file format and its documentation cannot
// part ways.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace railcab::sim {

/// What a key's value is written as.
enum class KeyType {
    Integer,     ///< a whole number
    Number,      ///< a number, with or without a fraction
    Text,        ///< a string
    Flag,        ///< true or false
    NumberList,  ///< an array of numbers
    KeyCode,     ///< a key's name ("mode_up") or its code
    Word,        ///< one of a few strings, listed in the range
    Table,       ///< a [table]
    TableArray,  ///< an array of [[tables]]
    Rows,        ///< an array of arrays, one row of values an entry
};

/// Whether a key must be given, and what its absence means.
enum class Need {
    Required,   ///< the file is refused without it
    Defaulted,  ///< absent, it takes `fallback`
    Optional,   ///< absent, it means what `absent` says
};

/// One key of one table.
struct ScenarioKey {
    std::string_view name;
    KeyType type;
    Need need;
    double fallback;  ///< a Defaulted number, integer or flag (1 true, 0 false) when the key is absent
    double minimum;   ///< the range of a number or integer, or of each entry of a list
    double maximum;
    std::string_view unit;   ///< "m", "km/h", "s", "km/h/s" or empty
    std::string_view range;  ///< the range in words where it depends on other keys; empty: minimum to maximum
    std::string_view absent;   ///< what an Optional key's absence means
    std::string_view meaning;  ///< what the key does to the run, for authors
};

/// One table of the file: a [table], an array of [[tables]], or the top of the file.
struct ScenarioTable {
    std::string_view header;  ///< as written: "[train]", "[[route.beacon]]"; empty for the top of the file
    std::string_view meaning;
    std::span<const ScenarioKey> keys;
};

// Ranges the reader shares with the run: the host clock is int32 milliseconds, and a route
// reaches this far either side of its origin.
inline constexpr double kMaxClockSeconds = 2147483.0;
inline constexpr double kMaxPosition = 1e7;
/// A stand where no stop is ends the run once it has lasted this long, s, unless [run]
/// stand_limit says otherwise: nothing more will happen there but the duration running out.
inline constexpr double kDefaultStandLimit = 120.0;

inline constexpr ScenarioKey kTopKeys[] = {
    {"title", KeyType::Text, Need::Optional, 0, 0, 0, "", "", "no title",
     "the run's name in the summary and the report"},
    {"description", KeyType::Text, Need::Optional, 0, 0, 0, "", "", "none",
     "a sentence or two for the report"},
    {"train", KeyType::Table, Need::Required, 0, 0, 0, "", "", "", "the train: [train] below"},
    {"run", KeyType::Table, Need::Optional, 0, 0, 0, "", "", "every [run] key at its default",
     "where and how long the run goes: [run] below"},
    {"route", KeyType::Table, Need::Optional, 0, 0, 0, "", "", "a bare line",
     "the beacons, signal sections and stops: [[route.beacon]], [[route.section]], [[route.stop]] below"},
    {"driver", KeyType::TableArray, Need::Optional, 0, 0, 0, "", "", "the driver does nothing",
     "what the driver does, one action a table: [[driver]] below"},
    {"expect", KeyType::Table, Need::Optional, 0, 0, 0, "", "",
     "every stop served, no emergency brake and the run reaching its end are checked, nothing else",
     "what the run must come to: [expect] below"},
};

inline constexpr ScenarioKey kTrainKeys[] = {
    {"brake_notches", KeyType::Integer, Need::Required, 0, 1, 99, "", "", "",
     "service brake notches; the notch above the last is the emergency brake. ATC and TASC brake up "
     "to the last service notch; the standstill holds of the cab apply notch 3"},
    {"power_notches", KeyType::Integer, Need::Required, 0, 1, 99, "", "", "",
     "power notches; the highest is the most the ATO applies"},
    {"cancel_notch", KeyType::Integer, Need::Defaulted, 2, 0, 99, "", "", "",
     "the lightest brake notch that ATC and TASC apply, and the notch from which the brake lamp lights; "
     "at most brake_notches"},
    {"medium_notch", KeyType::Integer, Need::Defaulted, 4, 0, 99, "", "", "",
     "passed to the plug-in with the other notch counts; the plug-in does not read it"},
    {"cars", KeyType::Integer, Need::Defaulted, 8, 1, 2147, "cars", "", "",
     "the train's length in cars, compared with the car range of stopping-point beacons"},
    {"power_acceleration", KeyType::NumberList, Need::Required, 0, 0, 20, "km/h/s",
     "0 to 20 each, one per power notch", "", "the acceleration of each power notch from a stand, P1 first"},
    {"acceleration_fall_speed", KeyType::Number, Need::Defaulted, 40, 1, 400, "km/h", "", "",
     "above this speed the motors run out of current and the pull of every notch falls"},
    {"acceleration_fall_exponent", KeyType::Number, Need::Defaulted, 1, 0, 4, "", "", "",
     "how steeply the pull falls above the fall speed: the notch's acceleration times (fall speed / "
     "speed) to this power; 1 falls as 1/v, 0 keeps the pull constant"},
    {"brake_deceleration", KeyType::NumberList, Need::Required, 0, 0, 20, "km/h/s",
     "0 to 20 each, one per service brake notch", "",
     "the deceleration of each service brake notch, B1 first"},
    {"emergency_deceleration", KeyType::Number, Need::Required, 0, 0.1, 20, "km/h/s", "", "",
     "the deceleration of the emergency brake (the notch above the service notches)"},
    {"resistance", KeyType::NumberList, Need::Optional, 0, 0, 10, "km/h/s", "3 entries, 0 to 10 each",
     "[0, 0, 0]: no resistance",
     "running resistance [a, b, c]: a + b·v + c·v² km/h/s with v in km/h, against the motion and at a "
     "stand against the pull"},
};

inline constexpr ScenarioKey kRunKeys[] = {
    {"initialize", KeyType::Integer, Need::Defaulted, 1, -2147483648.0, 2147483647.0, "",
     "any 32-bit integer", "",
     "the Initialize mode: 1 starts with every function off, any other value under ATS-SN with ATC ready"},
    {"start_position", KeyType::Number, Need::Defaulted, 0, -kMaxPosition, kMaxPosition, "m", "", "",
     "where the train's front stands at the start; beacons behind it are never passed"},
    {"start_speed", KeyType::Number, Need::Defaulted, 0, -400, 400, "km/h", "", "",
     "the train's speed at the start; negative runs backwards"},
    {"start_time", KeyType::Number, Need::Defaulted, 0, 0, kMaxClockSeconds, "s", "", "",
     "the host clock at the first frame; start_time + duration must stay below 2147483 s"},
    {"duration", KeyType::Number, Need::Defaulted, 600, 0.001, 86400, "s", "", "",
     "the run ends after this much simulated time at the latest"},
    {"end_at_last_stop", KeyType::Flag, Need::Defaulted, 1, 0, 0, "", "", "",
     "end the run 5 s after the doors close at the last stop"},
    {"end_position", KeyType::Number, Need::Optional, 0, -kMaxPosition, kMaxPosition, "m", "",
     "the run ends at a stop or at its duration", "end the run when the train's front passes this position"},
    {"stand_limit", KeyType::Number, Need::Defaulted, kDefaultStandLimit, 1, 86400, "s", "", "",
     "a stand where no stop is (outside every stop's tolerance), or a wait at the start before the train "
     "first moves, ends the run once it has lasted this long"},
};

inline constexpr ScenarioKey kRouteKeys[] = {
    {"beacon", KeyType::TableArray, Need::Optional, 0, 0, 0, "", "", "no beacons",
     "[[route.beacon]] below. The train meets the beacons in position order, those at one position in the "
     "order written"},
    {"beacons", KeyType::Rows, Need::Optional, 0, 0, 0, "",
     "each row [at, type, data]: at -10000000 to 10000000 m, type and data any 32-bit integer", "no beacons",
     "the beacons one row each, `beacons = [[0, 7, 500808070], ...]`: the short form for long generated "
     "lists. A row is read as a [[route.beacon]] with at, type and data; at one position the "
     "[[route.beacon]] tables come first, then the rows, each in the order written"},
    {"section", KeyType::TableArray, Need::Optional, 0, 0, 0, "", "",
     "no signal: the ATC has no signal speed", "[[route.section]] below"},
    {"stop", KeyType::TableArray, Need::Optional, 0, 0, 0, "", "", "no stops", "[[route.stop]] below"},
};

inline constexpr ScenarioKey kBeaconKeys[] = {
    {"at", KeyType::Number, Need::Required, 0, -kMaxPosition, kMaxPosition, "m", "", "",
     "where the beacon lies; the plug-in gets it on the frame after the train's front has passed it"},
    {"kind", KeyType::Text, Need::Optional, 0, 0, 0, "", "a beacon kind, below",
     "the beacon is given by type and data",
     "the beacon by its kind and named fields, as `railcab beacon encode` names them with _ for -"},
    {"type", KeyType::Integer, Need::Optional, 0, -2147483648.0, 2147483647.0, "", "any 32-bit integer",
     "required without kind", "the beacon type the host passes (without kind)"},
    {"data", KeyType::Integer, Need::Optional, 0, -2147483648.0, 2147483647.0, "", "any 32-bit integer",
     "required without kind", "the beacon data the host passes (without kind)"},
};

inline constexpr ScenarioKey kSectionKeys[] = {
    {"from", KeyType::Number, Need::Required, 0, -kMaxPosition, kMaxPosition, "m", "", "",
     "from here on the signal ahead shows the aspect; the plug-in gets it when the train's front passes, "
     "after a beacon at the same place"},
    {"aspect", KeyType::Integer, Need::Required, 0, 0, 255, "", "", "",
     "the signal aspect passed to SetSignal; the train knows 101 to 112 (reference.md, Signal aspects) "
     "and takes any other as no signal speed"},
};

inline constexpr ScenarioKey kStopKeys[] = {
    {"name", KeyType::Text, Need::Required, 0, 0, 0, "", "not empty", "",
     "the stop's name in the summary, and for [[driver]] after_stop; two stops may not share one"},
    {"at", KeyType::Number, Need::Required, 0, -kMaxPosition, kMaxPosition, "m", "", "",
     "the stopping point: where the train's front should come to a stand"},
    {"tolerance", KeyType::Number, Need::Defaulted, 1, 0, 100, "m", "", "",
     "how far from the point, either side, the doors still open"},
    {"dwell", KeyType::Number, Need::Defaulted, 20, 0, 3600, "s", "", "",
     "how long the doors stay open before the host closes them"},
    {"arrive", KeyType::Number, Need::Optional, 0, 0, kMaxClockSeconds, "s", "", "no time set",
     "the run time at which the timetable wants the train here"},
    {"arrival_within", KeyType::Number, Need::Optional, 0, 0, kMaxClockSeconds, "s", "",
     "[expect] arrival_within, if given",
     "with arrive: the train must arrive within this many seconds of it, "
     "either side (an expectation of the run)"},
};

inline constexpr ScenarioKey kDriverKeys[] = {
    // When: exactly one of time, at and after_stop.
    {"time", KeyType::Number, Need::Optional, 0, 0, kMaxClockSeconds, "s", "", "",
     "when: at this run time (exactly one of time, at and after_stop)"},
    {"at", KeyType::Number, Need::Optional, 0, -kMaxPosition, kMaxPosition, "m", "", "",
     "when: once the train's front has reached this position"},
    {"after_stop", KeyType::Text, Need::Optional, 0, 0, 0, "", "the name of a [[route.stop]]", "",
     "when: after the doors close at this stop (and delay)"},
    {"delay", KeyType::Number, Need::Defaulted, 0, 0, 3600, "s", "", "",
     "with after_stop: how long after the doors close"},
    // What: exactly one of these.
    {"power", KeyType::Integer, Need::Optional, 0, 0, 0, "", "0 to power_notches", "",
     "what: move the power handle to this notch (exactly one of power, brake, reverser, key, key_down, "
     "key_up, horn, ato_start and doors)"},
    {"brake", KeyType::Integer, Need::Optional, 0, 0, 0, "", "0 to brake_notches + 1 (the emergency brake)",
     "", "what: move the brake handle to this notch"},
    {"reverser", KeyType::Integer, Need::Optional, 0, -1, 1, "", "", "",
     "what: the reverser: 1 forward, 0 neutral, -1 backward"},
    {"key", KeyType::KeyCode, Need::Optional, 0, 0, 13, "", "", "",
     "what: press a key and let it go after hold (one frame without hold)"},
    {"key_down", KeyType::KeyCode, Need::Optional, 0, 0, 13, "", "", "",
     "what: press a key and keep it down"},
    {"key_up", KeyType::KeyCode, Need::Optional, 0, 0, 13, "", "", "", "what: let a key go"},
    {"horn", KeyType::Integer, Need::Optional, 0, 0, 2, "", "", "", "what: blow the horn of this type"},
    {"ato_start", KeyType::Flag, Need::Optional, 0, 0, 0, "", "true", "",
     "what: press both ATO start buttons (keys 10 and 13) and hold them until the plug-in's start click, "
     "for hold seconds, or 10 s at most"},
    {"doors", KeyType::Word, Need::Optional, 0, 0, 0, "", "\"open\" or \"close\"", "",
     "what: open or close the doors (the host also opens them at a stop and closes them after its dwell)"},
    {"hold", KeyType::Number, Need::Defaulted, 0, 0, 3600, "s", "", "",
     "with key or ato_start: how long the key or the buttons stay down; 0: one frame, or until the start "
     "completes"},
};

// What the run must come to; each failed expectation makes `railcab sim` exit 1.
inline constexpr ScenarioKey kExpectKeys[] = {
    {"emergency_brakes", KeyType::Integer, Need::Defaulted, 0, 0, 1000000, "", "", "",
     "how many emergency brakes the run has, from any cause (the returned brake at the emergency notch, or "
     "the ATC's emergency lamp)"},
    {"max_atc_interventions", KeyType::Integer, Need::Optional, 0, 0, 1000000, "", "", "not checked",
     "the most ATC service brake interventions allowed"},
    {"vigilance_alarms", KeyType::Integer, Need::Optional, 0, 0, 1000000, "", "", "not checked",
     "how many vigilance alarms the run has"},
    {"ato_starts_completed", KeyType::Integer, Need::Optional, 0, 0, 1000000, "", "", "not checked",
     "how many ATO starts complete"},
    {"max_over_curve_kmh", KeyType::Number, Need::Optional, 0, 0, 400, "km/h", "", "not checked",
     "the most the train may run over the braking curve the ATC supervises it by"},
    {"arrival_within", KeyType::Number, Need::Optional, 0, 0, kMaxClockSeconds, "s", "", "not checked",
     "every stop with an arrive time must be arrived at within this many seconds of it, either side, "
     "unless the stop gives its own"},
};

/// Every table, in the order an author writes them.
inline constexpr ScenarioTable kScenarioTables[] = {
    {"", "the title, and the tables that follow", kTopKeys},
    {"[train]", "how the train is built: its notches for the plug-in and how it moves (required)",
     kTrainKeys},
    {"[run]", "where the train starts and when the run ends", kRunKeys},
    {"[route]", "the line, along the train's front position in metres", kRouteKeys},
    {"[[route.beacon]]",
     "a trackside beacon: by kind and fields, or by type and data. The kinds and their fields are below",
     kBeaconKeys},
    {"[[route.section]]", "a signal section: from a position on, the signal ahead shows an aspect",
     kSectionKeys},
    {"[[route.stop]]",
     "a platform stop: the host opens the doors when the train stands within the tolerance of it", kStopKeys},
    {"[[driver]]", "one thing the driver does: when (one of time, at, after_stop) and what (one action)",
     kDriverKeys},
    {"[expect]",
     "what the run must come to besides every stop served within its tolerance, no emergency brake and the "
     "run reaching its end (the last stop, or end_position; the duration where neither is given); "
     "railcab sim exits 1 when the run fails one",
     kExpectKeys},
};

/// The entry of `name` in a table, found while compiling: a name that is not in the table does not
/// compile, so the reader cannot read a key that the reference does not list.
template <size_t N>
consteval const ScenarioKey& scenarioKey(const ScenarioKey (&table)[N], std::string_view name) {
    for (const ScenarioKey& k : table) {
        if (k.name == name) return k;
    }
    throw "no such key in the scenario's key table";
}

}  // namespace railcab::sim
