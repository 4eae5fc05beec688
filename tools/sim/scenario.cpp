// The scenario file's schema: the tables and keys of a scenario, their ranges and what they mean
// for the run, read strictly, with every fault reported with its place in the file.
#include "sim/scenario.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

#include "beacons/encode.h"
#include "hostcall/utf8_path.h"
#include "strict_toml/strict_toml.h"

namespace railcab::sim {

namespace {

using strict_toml::Faults;
using strict_toml::numberText;
using strict_toml::subTable;
using strict_toml::tableArray;
using strict_toml::TableReader;
using strict_toml::typeName;

// Whole seconds only: 2147483 s is 2147483000 ms and still fits an int32, whose top is 2147483647.
// The same bound limits start times, scheduled arrivals and timed driver actions.
constexpr double kMaxClockSeconds = 2147483.0;  // the host clock is int32 milliseconds
constexpr double kMaxPosition = 1e7;            // m either side of the route's origin

// Fills the train from [train]. An optional key that is absent leaves the value TrainSpec already
// has. The two notch counts are read first because they fix how long the acceleration and
// deceleration lists must be.
void readTrain(TableReader& t, TrainSpec& train) {
    const auto brake = t.integer("brake_notches", true, 1, 99);
    const auto power = t.integer("power_notches", true, 1, 99);
    const auto cancel = t.integer("cancel_notch", false, 0, 99);
    const auto medium = t.integer("medium_notch", false, 0, 99);
    const auto cars = t.integer("cars", false, 1, 2147);
    if (brake) train.spec.brakeNotches = static_cast<int32_t>(*brake);
    if (power) train.spec.powerNotches = static_cast<int32_t>(*power);
    if (cancel) train.spec.cancelNotch = static_cast<int32_t>(*cancel);
    if (medium) train.spec.mediumNotch = static_cast<int32_t>(*medium);
    if (cars) train.spec.cars = static_cast<int32_t>(*cars);

    // The list must have as many values as there are notches: power_notches = 5 asks for five
    // accelerations. Without a usable count there is no length to check against.
    if (power) {
        if (auto v = t.numbers("power_acceleration", true, static_cast<size_t>(*power), 0.0, 20.0,
                               "one per power notch")) {
            train.powerAcceleration = *v;
        }
    } else {
        // The result is dropped on purpose. The call only asks the reader for the key before
        // finish(), so that a bad notch count does not also bring a complaint about the list that
        // depends on it.
        t.node("power_acceleration");
    }
    if (brake) {
        if (auto v = t.numbers("brake_deceleration", true, static_cast<size_t>(*brake), 0.0, 20.0,
                               "one per service brake notch")) {
            train.brakeDeceleration = *v;
        }
    } else {
        t.node("brake_deceleration");
    }
    if (auto v = t.number("emergency_deceleration", true, 0.1, 20.0, "km/h/s"))
        train.emergencyDeceleration = *v;
    if (auto v = t.number("acceleration_fall_speed", false, 1.0, 400.0, "km/h"))
        train.accelerationFallSpeed = *v;
    if (auto v = t.number("acceleration_fall_exponent", false, 0.0, 4.0)) train.accelerationFallExponent = *v;
    // The count of 3 passed here is what makes the indexing of the three coefficients below valid.
    if (auto v = t.numbers("resistance", false, 3, 0.0, 10.0, "a, b and c of a + b*v + c*v*v")) {
        train.resistanceA = (*v)[0];
        train.resistanceB = (*v)[1];
        train.resistanceC = (*v)[2];
    }
    t.finish();
}

// Fills the run settings from [run]. Each key that is absent keeps the default of RunSettings,
// which is why the check on the sum at the end works on the fields and not on the keys.
void readRun(TableReader& t, RunSettings& run) {
    if (auto v = t.integer("initialize", false, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max())) {
        run.initializeMode = static_cast<int32_t>(*v);
    }
    if (auto v = t.number("start_position", false, -kMaxPosition, kMaxPosition, "m")) run.startPosition = *v;
    if (auto v = t.number("start_speed", false, -400.0, 400.0, "km/h")) run.startSpeed = *v;
    if (auto v = t.number("start_time", false, 0.0, kMaxClockSeconds, "s")) run.startTime = *v;
    if (auto v = t.number("duration", false, 0.001, 86400.0, "s")) run.duration = *v;
    if (auto v = t.boolean("end_at_last_stop")) run.endAtLastStop = *v;
    if (auto v = t.number("end_position", false, -kMaxPosition, kMaxPosition, "m")) run.endPosition = *v;
    if (auto v = t.number("stand_limit", false, 1.0, 86400.0, "s")) run.standLimit = *v;
    // Each value can be in range while the sum is not: start_time = 2147000 with duration = 1000
    // gives 2148000, past the limit of 2147483. The fault points at the table, since neither key
    // is wrong by itself.
    if (run.startTime + run.duration > kMaxClockSeconds) {
        t.faults().at(t.table().source(), "[run] start_time + duration must stay below " +
                                              numberText(kMaxClockSeconds) +
                                              " s (the host clock is int32 ms)");
    }
    t.finish();
}

/// The fields of a beacon given by kind, as written; nothing, with a fault, at a value that is
/// none of an integer, true/false or a name.
std::optional<std::vector<beacons::FieldValue>> beaconFields(TableReader& t) {
    // Fields are gathered in the order the table yields them, without judging their names; whether
    // a kind has such a field is left to encodeBeacon.
    std::vector<beacons::FieldValue> fields;
    for (auto&& [key, value] : t.table()) {
        const std::string k(key.str());
        if (k == "at" || k == "kind") continue;
        // Asked for before its type is looked at, so the reader has seen the key by the time
        // finish() runs, whatever its value turns out to be.
        t.node(k);
        if (const auto* i = value.as_integer()) {
            fields.push_back({k, i->get()});
        } else if (const auto* s = value.as_string()) {
            fields.push_back({k, s->get()});
        } else if (const auto* bo = value.as_boolean()) {
            // true becomes 1 and false becomes 0, so the encoder gets a switch as an ordinary
            // integer field.
            fields.push_back({k, static_cast<int64_t>(bo->get() ? 1 : 0)});
        } else {
            t.faults().at(
                value.source(),
                t.name() + " " + k + " must be an integer, true/false or a name, got " + typeName(value));
            return std::nullopt;
        }
    }
    return fields;
}

/// A beacon by its kind and named fields, encoded as the train's receiver reads it. False when
/// it is refused; the table is then finished where its other keys are worth reporting.
bool readNamedBeacon(TableReader& t, RouteBeacon& b) {
    const auto kind = t.string("kind", true);
    // Returns without finish(), as does the next check: with no kind, or with the fields only
    // partly walked, the remaining keys have not been asked for and cannot be judged.
    if (!kind) return false;
    const auto fields = beaconFields(t);
    if (!fields) return false;
    const beacons::EncodeResult encoded = beacons::encodeBeacon(*kind, *fields, beacons::Spelling::File);
    if (!encoded.beacon) {
        // The fault's place: the field at fault, else the kind when it names none, else the beacon.
        const toml::node* n = encoded.field.empty() ? nullptr : t.table().get(encoded.field);
        const bool unknownKind = beacons::findBeaconKind(*kind, beacons::Spelling::File) == nullptr;
        t.faults().at(n != nullptr  ? n->source()
                      : unknownKind ? t.table().get("kind")->source()
                                    : t.table().source(),
                      t.name() + ": " + encoded.error);
        t.finish();
        return false;
    }
    // Notes do not refuse the beacon. They are collected beside the faults, and parseScenario
    // hands them on in Scenario::notes.
    for (const std::string& note : encoded.notes)
        t.faults().note(t.table().source(), t.name() + ": " + note);
    b.type = encoded.beacon->type;
    b.data = encoded.beacon->data;
    return true;
}

/// A beacon by its raw type and data, as the host passes them.
bool readRawBeacon(TableReader& t, RouteBeacon& b) {
    // Type and data are both read before either is tested, so a table lacking both gets both
    // faults. The full int32 range is allowed, which makes the casts below lossless.
    const auto type =
        t.integer("type", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const auto data =
        t.integer("data", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!type || !data) {
        t.finish();
        return false;
    }
    b.type = static_cast<int32_t>(*type);
    b.data = static_cast<int32_t>(*data);
    return true;
}

// Reads one beacon in either of its two forms and appends it only when its position and content
// are both usable. The order in the file is kept here; parseScenario sorts by position later.
void readBeacon(TableReader& t, std::vector<RouteBeacon>& out) {
    RouteBeacon b;
    const auto at = t.number("at", true, -kMaxPosition, kMaxPosition, "m");
    // The presence of kind alone picks the form. With it, every key but at and kind is handed on
    // as a field, even one called type or data; without it, type and data are both required.
    if (!(t.has("kind") ? readNamedBeacon(t, b) : readRawBeacon(t, b))) return;
    t.finish();
    // Tested only after finish(), so a beacon without a position still has its other keys checked.
    if (!at) return;
    b.at = *at;
    out.push_back(b);
}

// Reads one stopping point. Name and position are required, and the stop is appended only when it
// has both; the remaining keys overwrite the defaults of StopPoint.
void readStop(TableReader& t, std::vector<StopPoint>& out) {
    StopPoint s;
    const auto name = t.string("name", true);
    const auto at = t.number("at", true, -kMaxPosition, kMaxPosition, "m");
    if (auto v = t.number("tolerance", false, 0.0, 100.0, "m")) s.tolerance = *v;
    if (auto v = t.number("dwell", false, 0.0, 3600.0, "s")) s.dwell = *v;
    if (auto v = t.number("arrive", false, 0.0, kMaxClockSeconds, "s")) s.arrive = *v;
    if (auto v = t.number("arrival_within", false, 0.0, kMaxClockSeconds, "s")) {
        s.arrivalWithin = *v;
        // A tolerance on the arrival means nothing without a scheduled time to measure from, so
        // the key is refused when arrive is absent.
        if (!t.has("arrive")) {
            t.faults().at(t.table().get("arrival_within")->source(),
                          t.name() + " arrival_within needs the stop's arrive (its scheduled arrival, s)");
        }
    }
    t.finish();
    if (!name || !at) return;
    s.name = *name;
    s.at = *at;
    out.push_back(s);
}

// Accepts a key by its exact name from kKeyNames or by its code, 0 to 13. Nothing is returned both
// for an absent key and for a faulty one; callers need not tell them apart, because a recorded
// fault makes parseScenario drop the whole scenario.
std::optional<int32_t> keyCode(TableReader& t, const std::string& key) {
    const toml::node* n = t.node(key);
    if (n == nullptr) return std::nullopt;
    if (const auto* s = n->as_string()) {
        for (const KeyName& k : kKeyNames) {
            if (s->get() == k.name) return k.code;
        }
        std::string names;
        for (const KeyName& k : kKeyNames)
            names += (names.empty() ? "" : ", ") + std::string(k.name);
        t.faults().at(n->source(), t.name() + " " + key + ": unknown key name '" + s->get() +
                                       "' (names: " + names + ", or a code 0 to 13)");
        return std::nullopt;
    }
    if (auto v = t.integerOf(*n, key, 0, 13)) return static_cast<int32_t>(*v);
    return std::nullopt;
}

/// How many of `keys` the table has.
int presentKeys(const TableReader& t, std::initializer_list<const char*> keys) {
    int count = 0;
    for (const char* k : keys)
        count += t.has(k) ? 1 : 0;
    return count;
}

/// When the driver acts: at a time, at a position, or a delay after the doors close at a stop.
bool readTrigger(TableReader& t, const std::vector<StopPoint>& stops, Trigger& trigger) {
    // Turns false only for the faults found in this function. A value refused by the reader itself
    // leaves it true, and the scenario is then rejected through the collected faults.
    bool ok = true;
    const int count = presentKeys(t, {"time", "at", "after_stop"});
    if (count != 1) {
        t.faults().at(t.table().source(), t.name() +
                                              " needs exactly one of 'time' (s), 'at' (m) or 'after_stop' "
                                              "(a stop's name), got " +
                                              std::to_string(count));
        // Reading goes on after a wrong count, so that the values given are checked as well. With
        // several triggers the last one read stands, which does no harm as the action is dropped.
        ok = false;
    }
    if (auto v = t.number("time", false, 0.0, kMaxClockSeconds, "s")) trigger = {TriggerKind::Time, *v, ""};
    if (auto v = t.number("at", false, -kMaxPosition, kMaxPosition, "m"))
        trigger = {TriggerKind::Position, *v, ""};
    if (auto v = t.string("after_stop", false)) {
        // For this kind the value is the delay in seconds after the stop, 0 until a delay key
        // replaces it: after_stop = "North" with delay = 5 ends as AfterStop, 5.0, "North".
        trigger = {TriggerKind::AfterStop, 0.0, *v};
        if (std::none_of(stops.begin(), stops.end(), [&](const StopPoint& s) { return s.name == *v; })) {
            t.faults().at(t.table().get("after_stop")->source(),
                          t.name() + " after_stop names no stop of [[route.stop]]: '" + *v + "'");
            ok = false;
        }
    }
    if (t.has("delay")) {
        // Depends on the trigger kind settled above, so this block has to stay below the three
        // trigger reads.
        if (trigger.kind != TriggerKind::AfterStop) {
            t.faults().at(t.table().get("delay")->source(), t.name() + " delay goes only with after_stop");
            t.node("delay");
            ok = false;
        } else if (auto v = t.number("delay", false, 0.0, 3600.0, "s")) {
            trigger.value = *v;
        }
    }
    return ok;
}

/// The handles, keys and horn: what the driver does with a value (a notch, a position, a key).
void readHandleOrKey(TableReader& t, const TrainSpec& train, DriverAction& a) {
    // The brake handle has one position past the service notches for emergency. With brake_notches
    // = 8, brake takes 0 to 9 and 9 is the emergency position.
    const int32_t emergency = train.spec.brakeNotches + 1;
    // Here and below the action is rebuilt whole, carrying over only its trigger and line. The
    // hold goes back to 0, so readHold has to run after this.
    if (auto v = t.integer("power", false, 0, train.spec.powerNotches))
        a = {a.trigger, ActionKind::Power, static_cast<int32_t>(*v), 0.0, a.line};
    if (auto v = t.integer("brake", false, 0, emergency))
        a = {a.trigger, ActionKind::Brake, static_cast<int32_t>(*v), 0.0, a.line};
    if (auto v = t.integer("reverser", false, -1, 1))
        a = {a.trigger, ActionKind::Reverser, static_cast<int32_t>(*v), 0.0, a.line};
    if (auto v = keyCode(t, "key")) a = {a.trigger, ActionKind::Key, *v, 0.0, a.line};
    if (auto v = keyCode(t, "key_down")) a = {a.trigger, ActionKind::KeyDown, *v, 0.0, a.line};
    if (auto v = keyCode(t, "key_up")) a = {a.trigger, ActionKind::KeyUp, *v, 0.0, a.line};
    if (auto v = t.integer("horn", false, 0, 2))
        a = {a.trigger, ActionKind::Horn, static_cast<int32_t>(*v), 0.0, a.line};
}

/// The ATO departure and the doors, which take no value of their own.
bool readAtoStartOrDoors(TableReader& t, DriverAction& a) {
    bool ok = true;
    if (t.has("ato_start")) {
        const auto v = t.boolean("ato_start");
        if (v && !*v) {
            t.faults().at(t.table().get("ato_start")->source(),
                          t.name() + " ato_start must be true when given");
            ok = false;
        }
        // The kind is set even when the value was refused, so that readHold still accepts a hold
        // beside it and does not add a second, misleading fault.
        a = {a.trigger, ActionKind::AtoStart, 0, 0.0, a.line};
    }
    if (auto v = t.string("doors", false)) {
        if (*v == "open" || *v == "close") {
            a = {a.trigger, *v == "open" ? ActionKind::DoorsOpen : ActionKind::DoorsClose, 0, 0.0, a.line};
        } else {
            t.faults().at(t.table().get("doors")->source(),
                          t.name() + " doors must be \"open\" or \"close\", got '" + *v + "'");
            ok = false;
        }
    }
    return ok;
}

/// What the driver does: exactly one action.
bool readDoing(TableReader& t, const TrainSpec& train, DriverAction& a) {
    bool ok = true;
    const int count = presentKeys(
        t, {"power", "brake", "reverser", "key", "key_down", "key_up", "horn", "ato_start", "doors"});
    if (count != 1) {
        t.faults().at(t.table().source(), t.name() +
                                              " needs exactly one action of power, brake, reverser, key, "
                                              "key_down, key_up, horn, ato_start or doors, got " +
                                              std::to_string(count));
        ok = false;
    }
    readHandleOrKey(t, train, a);
    // The call stands to the left of && so that it runs even when ok is already false. The other
    // way round, a wrong action count would leave ato_start and doors unread.
    return readAtoStartOrDoors(t, a) && ok;
}

/// How long a key, or the ATO start buttons, stay held.
bool readHold(TableReader& t, DriverAction& a) {
    if (!t.has("hold")) return true;
    if (a.kind != ActionKind::Key && a.kind != ActionKind::AtoStart) {
        t.faults().at(t.table().get("hold")->source(), t.name() + " hold goes only with key or ato_start");
        t.node("hold");
        return false;
    }
    if (auto v = t.number("hold", false, 0.0, 3600.0, "s")) a.hold = *v;
    return true;
}

// Reads one [[driver]] table into an action. The train and the stops must have been read before:
// they give the range of the handle notches and the names that after_stop may use.
void readAction(TableReader& t, const TrainSpec& train, const std::vector<StopPoint>& stops,
                std::vector<DriverAction>& out) {
    DriverAction a;
    // Set before the action is read, because the assignments that rebuild the action copy the line
    // from it.
    a.line = static_cast<int>(t.table().source().begin.line);
    // In this order, so that the faults of one action read from its trigger to its hold.
    const bool triggerOk = readTrigger(t, stops, a.trigger);
    const bool doingOk = readDoing(t, train, a);
    const bool holdOk = readHold(t, a);
    t.finish();
    // The three results are combined only here. Chaining the calls with && would stop at the first
    // fault and leave the later keys unread.
    if (triggerOk && doingOk && holdOk) out.push_back(a);
}

/// [[route.section]]: from a position on, the signal ahead shows an aspect.
void readSection(TableReader& t, std::vector<SignalSection>& out) {
    const auto from = t.number("from", true, -kMaxPosition, kMaxPosition, "m");
    const auto aspect = t.integer("aspect", true, 0, 255);
    t.finish();
    if (from && aspect) out.push_back({*from, static_cast<int32_t>(*aspect)});
}

/// [route]: the beacons, signal sections and stopping points along the line.
void readRoute(Faults& faults, const toml::table& route, Scenario& s) {
    // Each array is optional and each entry gets a reader of its own, so a fault names the kind of
    // table it sits in. The outer reader finishes last, once all three arrays have been asked for.
    TableReader r(faults, route, "[route]");
    for (const toml::table* b : tableArray(r, "beacon", "route.beacon")) {
        TableReader t(faults, *b, "[[route.beacon]]");
        readBeacon(t, s.beacons);
    }
    for (const toml::table* sec : tableArray(r, "section", "route.section")) {
        TableReader t(faults, *sec, "[[route.section]]");
        readSection(t, s.signals);
    }
    for (const toml::table* st : tableArray(r, "stop", "route.stop")) {
        TableReader t(faults, *st, "[[route.stop]]");
        readStop(t, s.stops);
    }
    r.finish();
}

/// The driver's actions name stops, so two stops of one name would leave the driver guessing.
void checkStopNames(Faults& faults, const toml::table& root, const std::vector<StopPoint>& stops) {
    for (size_t i = 0; i < stops.size(); ++i) {
        // Compares each stop with those before it, so a pair is reported once; three stops of one
        // name give three faults.
        for (size_t j = 0; j < i; ++j) {
            if (stops[i].name == stops[j].name) {
                faults.at(root.source(), "two stops are named '" + stops[i].name + "'");
            }
        }
    }
}

/// [expect]: what the run must come to besides its stops and its end.
void readExpect(TableReader& t, const std::vector<StopPoint>& stops, Expectations& e) {
    // Well inside the range of int, so the cast in the lambda below cannot overflow.
    constexpr int64_t kMaxCount = 1000000;
    const auto count = [&](const char* key) -> std::optional<int> {
        if (auto v = t.integer(key, false, 0, kMaxCount)) return static_cast<int>(*v);
        return std::nullopt;
    };
    // An absent key keeps the default count of Expectations here, whereas the optional fields
    // below are assigned directly and become empty when their key is absent.
    if (auto v = count("emergency_brakes")) e.emergencyBrakes = *v;
    e.maxAtcInterventions = count("max_atc_interventions");
    e.vigilanceAlarms = count("vigilance_alarms");
    e.atoStartsCompleted = count("ato_starts_completed");
    e.maxOverCurve = t.number("max_over_curve_kmh", false, 0.0, 400.0, "km/h");
    e.arrivalWithin = t.number("arrival_within", false, 0.0, kMaxClockSeconds, "s");
    // One stop with a scheduled arrival is enough. The stops must therefore be read before this
    // table.
    if (e.arrivalWithin &&
        std::none_of(stops.begin(), stops.end(), [](const StopPoint& s) { return s.arrive.has_value(); })) {
        t.faults().at(
            t.table().get("arrival_within")->source(),
            "[expect] arrival_within applies to the stops with an arrive time, and no stop has one");
    }
    t.finish();
}

/// Every table of the file, in the order an author reads them: the driver's actions last, since
/// they name the train's notches and the route's stops.
void readScenario(Faults& faults, const toml::table& root, Scenario& s) {
    TableReader top(faults, root, "the scenario");
    if (auto v = top.string("title", false)) s.title = *v;
    if (auto v = top.string("description", false)) s.description = *v;

    if (const toml::table* train = subTable(top, "train")) {
        TableReader t(faults, *train, "[train]");
        readTrain(t, s.train);
    } else if (!root.contains("train")) {
        faults.at(root.source(), "the scenario needs a [train] table");
    }
    if (const toml::table* run = subTable(top, "run")) {
        TableReader t(faults, *run, "[run]");
        readRun(t, s.run);
    }
    if (const toml::table* route = subTable(top, "route")) readRoute(faults, *route, s);
    checkStopNames(faults, root, s.stops);
    if (const toml::table* expect = subTable(top, "expect")) {
        TableReader t(faults, *expect, "[expect]");
        readExpect(t, s.stops, s.expect);
    }
    for (const toml::table* d : tableArray(top, "driver", "driver")) {
        TableReader t(faults, *d, "[[driver]]");
        readAction(t, s.train, s.stops, s.actions);
    }
    top.finish();
}

}  // namespace

// Turns the text into a scenario or into the list of its faults. Text that does not parse ends at
// once; otherwise every table is read first, so one attempt shows the author the faults of the
// whole file.
std::optional<Scenario> parseScenario(const std::string& text, const std::string& path, std::string& error) {
    Faults faults(path);
    const std::optional<toml::table> root = strict_toml::parse(text, path, faults);
    if (!root) {
        error = faults.text();
        return std::nullopt;
    }
    Scenario s;
    s.path = path;
    readScenario(faults, *root, s);
    // The gate the readers rely on: after a fault they may leave defaults or lack entries in the
    // scenario, and here it is thrown away whole, so no half-read one gets out.
    if (faults.any()) {
        error = faults.text();
        return std::nullopt;
    }
    s.notes = faults.notes();
    // The run passes the route in position order; stops of one position keep their file order.
    const auto byAt = [](const auto& a, const auto& b) { return a.at < b.at; };
    std::stable_sort(s.beacons.begin(), s.beacons.end(), byAt);
    std::stable_sort(s.stops.begin(), s.stops.end(), byAt);
    std::stable_sort(s.signals.begin(), s.signals.end(),
                     [](const SignalSection& a, const SignalSection& b) { return a.from < b.from; });
    return s;
}

// Reads the whole file and leaves the rest to parseScenario. The path is UTF-8 and is converted
// before opening, while the messages keep it as the user wrote it.
std::optional<Scenario> loadScenario(const std::string& path, std::string& error) {
    // Binary mode hands the parser the bytes as they are in the file, without the line-end
    // translation that text mode does on Windows.
    std::ifstream in(hostcall::pathFromUtf8(path), std::ios::binary);
    if (!in) {
        error = path + ": cannot read the scenario file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseScenario(text.str(), path, error);
}

}  // namespace railcab::sim
