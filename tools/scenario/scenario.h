// A scenario: the train, the route and the driver of one host-free run, read from a TOML file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cab/keys.h"
#include "core/records.h"
#include "scenario/scenario_keys.h"

namespace railcab::sim {

/// Where something stands in the scenario file: line and column from 1; 0 where it has no place
/// (a scenario built in code).
struct SourcePos {
    uint32_t line = 0;
    uint32_t column = 0;
};

/// How the train moves: notch counts for the plug-in and the dynamics for the simulator.
/// Accelerations and decelerations are in km/h per second, as train authors give them.
struct TrainSpec {
    VehicleSpec spec{8, 5, 2, 4, 8};        ///< passed to SetVehicleSpec
    std::vector<double> powerAcceleration;  ///< per power notch 1.., at low speed
    double accelerationFallSpeed = 40.0;    ///< km/h: above it the acceleration falls
    double accelerationFallExponent = 1.0;  ///< a × (fall speed / v)^exponent above the fall speed
    std::vector<double> brakeDeceleration;  ///< per service notch 1..
    double emergencyDeceleration = 4.5;
    double resistanceA = 0.0;  ///< running resistance a + b·v + c·v², km/h/s with v in km/h
    double resistanceB = 0.0;
    double resistanceC = 0.0;
    SourcePos where{};  ///< its [train] header
};

/// A beacon placed on the route.
struct RouteBeacon {
    double at = 0.0;  ///< m; passed when the train's front reaches it
    int32_t type = 0;
    int32_t data = 0;
    bool named = false;   ///< given by its kind and fields rather than its type and data
    SourcePos where{};    ///< its [[route.beacon]] header
    SourcePos atPos{};    ///< its `at` value
    SourcePos typePos{};  ///< its `type` value, or its `kind`
    /// Each field of its kind, in the kind's field order; every one its `data` value when raw.
    std::array<SourcePos, 4> fields{};
};

/// From `from` on, the signal ahead shows `aspect`.
struct SignalSection {
    double from = 0.0;
    int32_t aspect = 0;
    SourcePos where{};      ///< its [[route.section]] header
    SourcePos fromPos{};    ///< its `from` value
    SourcePos aspectPos{};  ///< its `aspect` value
};

/// A platform stopping point: the host opens the doors when the train stands within `tolerance`
/// of it and closes them after `dwell`.
struct StopPoint {
    std::string name;
    double at = 0.0;         ///< m
    double tolerance = 1.0;  ///< m, either side; NaN: not known (where a recorded session's doors opened)
    double dwell = 20.0;     ///< s
    std::optional<double> arrive;  ///< scheduled arrival, s of run time
    /// s either side of `arrive` the arrival must come in; nothing: the [expect] table's, if any
    std::optional<double> arrivalWithin{};
    SourcePos where{};         ///< its [[route.stop]] header
    SourcePos atPos{};         ///< its `at` value
    SourcePos tolerancePos{};  ///< its `tolerance` value, or its header when not given
};

enum class TriggerKind { Time, Position, AfterStop };

struct Trigger {
    TriggerKind kind = TriggerKind::Time;
    double value = 0.0;  ///< s for Time, m for Position, delay in s for AfterStop
    std::string stop;    ///< AfterStop: the stop whose doors closing starts the delay
};

enum class ActionKind { Power, Brake, Reverser, Key, KeyDown, KeyUp, Horn, AtoStart, DoorsOpen, DoorsClose };

/// One thing the driver does.
struct DriverAction {
    Trigger trigger;
    ActionKind kind = ActionKind::Power;
    int32_t value = 0;  ///< notch, position, key code or horn type
    double hold =
        0.0;  ///< s a key (or the ATO start buttons) is held; 0: one frame, or until the start completes
    SourcePos where{};       ///< its [[driver]] header
    SourcePos triggerPos{};  ///< its time, at or after_stop value
};

// What a stop and the last stop mean to a run: the simulation runs by them, and `railcab check`
// reads a scenario by them without running it.
/// A stand this far from a stopping point still counts as an attempt at it.
inline constexpr double kStopCaptureWindow = 50.0;
/// True for a stop that lies behind the train's front at its start by more than its tolerance:
/// the train never comes to it.
inline bool behindStart(const StopPoint& stop, double startPosition) {
    return stop.at + stop.tolerance < startPosition;
}
/// The run goes on this long after the train is done with its last stop, so that the departure
/// from it shows in the outputs.
inline constexpr int32_t kRunOnAfterLastStopMs = 5000;

struct RunSettings {
    int32_t initializeMode = 1;
    double startPosition = 0.0;              ///< m
    double startSpeed = 0.0;                 ///< km/h
    double startTime = 0.0;                  ///< s; the host clock at the first frame
    double duration = 600.0;                 ///< s; the run ends after this much simulated time at most
    bool endAtLastStop = true;               ///< end a few seconds after the doors close at the last stop
    std::optional<double> endPosition;       ///< m; end when the front passes it
    double standLimit = kDefaultStandLimit;  ///< s
};

/// What the run must come to, besides every stop served and the run reaching its end: the
/// [expect] table. What it leaves out is not checked, save the emergency brakes (none).
struct Expectations {
    int emergencyBrakes = 0;
    std::optional<int> maxAtcInterventions;
    std::optional<int> vigilanceAlarms;
    std::optional<int> atoStartsCompleted;
    std::optional<double> maxOverCurve;   ///< km/h over the supervised braking curve
    std::optional<double> arrivalWithin;  ///< s, for every stop with an `arrive` that sets none
};

struct Scenario {
    std::string path;
    std::string title;
    std::string description;
    TrainSpec train;
    RunSettings run;
    std::vector<RouteBeacon> beacons;    ///< in position order
    std::vector<SignalSection> signals;  ///< in position order
    std::vector<StopPoint> stops;        ///< in position order
    std::vector<DriverAction> actions;   ///< in file order
    Expectations expect;
    std::vector<std::string> notes;  ///< "FILE:LINE:COLUMN: note: ..." for what reads but may not be meant
    /// Where the keys of [train] and [run] stand ("train.cancel_notch"), for what is said about them.
    std::vector<std::pair<std::string, SourcePos>> keyPlaces;

    /// The place of a [train] or [run] key given as "train.cancel_notch"; line 0 when it was not given.
    SourcePos placeOf(const std::string& tableDotKey) const;
};

/// Reads a scenario file. On any fault returns nothing and sets `error` to one line per fault
/// site: "FILE:LINE:COLUMN: what was expected". Never throws.
std::optional<Scenario> loadScenario(const std::string& path, std::string& error);

/// The same from text already in memory; `path` only names it in messages.
std::optional<Scenario> parseScenario(const std::string& text, const std::string& path, std::string& error);

/// A fault or note of the reader with its place apart from its message.
struct ScenarioMessage {
    SourcePos where;
    std::string message;
};

/// A scenario read from text, with what the reader said about it.
struct ScenarioRead {
    std::optional<Scenario> scenario;     ///< nothing when any fault refused the file
    std::vector<ScenarioMessage> faults;  ///< what refused it: the first few of them
    std::vector<ScenarioMessage> notes;   ///< what reads but may not be meant
    size_t unshownFaults = 0;             ///< the faults past those kept
    std::string unshown;                  ///< a line that says so, without the file's name; empty without
};

/// How [route] beacons rows of plain numbers are read: by a scan of their own, many times faster
/// than the TOML parser builds them, or by the parser, as every other value is. Both give the
/// same scenario, faults and notes; the parser's way is there to show that they do.
enum class RowsRead { Scanned, Parsed };

/// The same as parseScenario, for a caller that shows each fault with its line of the file.
ScenarioRead readScenario(const std::string& text, const std::string& path,
                          RowsRead rows = RowsRead::Scanned);

/// The whole text of a scenario file, or nothing with `error` saying why it cannot be read.
std::optional<std::string> scenarioText(const std::string& path, std::string& error);

/// The key codes a scenario may name, with the name it uses ("master_switch" is 2).
struct KeyName {
    const char* name;
    int32_t code;
};
inline constexpr KeyName kKeyNames[] = {
    {"controller", KEY_CONTROLLER},
    {"master_switch", KEY_MASTER_SWITCH},
    {"mode_down", KEY_MODE_DOWN},
    {"mode_up", KEY_MODE_UP},
    {"pa", KEY_PA},
    {"ato_start_1", KEY_ATO_START_1},
    {"air_conditioning", KEY_AC_SWITCH},
    {"cab_light", KEY_CAB_LIGHT},
    {"ato_start_2", KEY_ATO_START_2},
};

}  // namespace railcab::sim
