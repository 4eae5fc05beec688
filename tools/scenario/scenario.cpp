// The scenario file's schema: the tables and keys of a scenario, their ranges and what they mean
// for the run, read strictly, with every fault reported with its place in the file.
#include "scenario/scenario.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "beacons/encode.h"
#include "core/constants.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "scenario/scenario_keys.h"
#include "strict_toml/strict_toml.h"

namespace railcab::sim {

namespace {

using strict_toml::Faults;
using strict_toml::numberText;
using strict_toml::subTable;
using strict_toml::tableArray;
using strict_toml::TableReader;
using strict_toml::typeName;

// Every key is read through its entry of the key tables, so the reference written from them
// says what the reader does.

consteval const ScenarioKey& trainKey(std::string_view name) { return scenarioKey(kTrainKeys, name); }
consteval const ScenarioKey& runKey(std::string_view name) { return scenarioKey(kRunKeys, name); }

SourcePos placeOf(const toml::source_region& where) { return {where.begin.line, where.begin.column}; }

/// Where a key's value stands, or the table's own place when the key is not there.
SourcePos placeOfKey(const toml::table& table, std::string_view key) {
    const toml::node* n = table.get(key);
    return placeOf(n != nullptr ? n->source() : table.source());
}

bool required(const ScenarioKey& k) { return k.need == Need::Required; }

std::optional<double> number(TableReader& t, const ScenarioKey& k) {
    return t.number(k.name, required(k), k.minimum, k.maximum, k.unit);
}

/// A number that takes its table's default when absent.
double numberOr(TableReader& t, const ScenarioKey& k) { return number(t, k).value_or(k.fallback); }

std::optional<int64_t> integer(TableReader& t, const ScenarioKey& k) {
    return t.integer(k.name, required(k), static_cast<int64_t>(k.minimum), static_cast<int64_t>(k.maximum));
}

/// An integer whose range depends on other keys (the train's notches).
std::optional<int64_t> integerIn(TableReader& t, const ScenarioKey& k, int64_t min, int64_t max) {
    return t.integer(k.name, required(k), min, max);
}

int32_t integerOr(TableReader& t, const ScenarioKey& k) {
    return static_cast<int32_t>(integer(t, k).value_or(static_cast<int64_t>(k.fallback)));
}

std::optional<std::string> text(TableReader& t, const ScenarioKey& k) {
    return t.string(k.name, required(k));
}

std::optional<std::vector<double>> numbers(TableReader& t, const ScenarioKey& k, size_t count,
                                           const std::string& countWhy) {
    return t.numbers(k.name, required(k), count, k.minimum, k.maximum, countWhy);
}

/// Where each key of a table that was given stands, as "table.key", for what is said about it.
void keepPlaces(const TableReader& t, std::span<const ScenarioKey> keys, const std::string& table,
                Scenario& s) {
    for (const ScenarioKey& k : keys) {
        if (const toml::node* n = t.table().get(k.name))
            s.keyPlaces.push_back({table + "." + std::string(k.name), placeOf(n->source())});
    }
}

/// The plug-in takes the notch counts as given; counts that do not fit together read, but make the
/// plug-in ask for notches the train does not have as meant.
void noteInconsistentNotches(TableReader& t, const VehicleSpec& spec) {
    const auto place = [&](const char* key) {
        const toml::node* n = t.table().get(key);
        return n != nullptr ? n->source() : t.table().source();
    };
    const int32_t emergency = spec.brakeNotches + 1;
    if (emergency < kHoldingNotch) {
        t.faults().note(
            place("brake_notches"),
            "[train] has " + std::to_string(spec.brakeNotches) + " service brake notch" +
                (spec.brakeNotches == 1 ? "" : "es") + ", so its emergency notch is " +
                std::to_string(emergency) + ", yet the plug-in holds a standing train with notch " +
                std::to_string(kHoldingNotch) +
                " as given (give brake_notches = " + std::to_string(kHoldingNotch - 1) + " or more)");
    }
    if (spec.cancelNotch > spec.brakeNotches) {
        t.faults().note(place("cancel_notch"),
                        "[train] cancel_notch " + std::to_string(spec.cancelNotch) + " is above the " +
                            std::to_string(spec.brakeNotches) + " service brake notch" +
                            (spec.brakeNotches == 1 ? "" : "es") +
                            ": the plug-in applies it as given, so an ATC brake asks for notch " +
                            std::to_string(spec.cancelNotch) +
                            (spec.cancelNotch >= emergency ? ", the emergency brake or beyond" : "") +
                            " (give a cancel notch from 1 to brake_notches)");
    }
}

void readTrain(TableReader& t, TrainSpec& train) {
    const auto brake = integer(t, trainKey("brake_notches"));
    const auto power = integer(t, trainKey("power_notches"));
    if (brake) train.spec.brakeNotches = static_cast<int32_t>(*brake);
    if (power) train.spec.powerNotches = static_cast<int32_t>(*power);
    train.spec.cancelNotch = integerOr(t, trainKey("cancel_notch"));
    train.spec.mediumNotch = integerOr(t, trainKey("medium_notch"));
    train.spec.cars = integerOr(t, trainKey("cars"));

    const ScenarioKey& powerAcceleration = trainKey("power_acceleration");
    if (power) {
        if (auto v = numbers(t, powerAcceleration, static_cast<size_t>(*power), "one per power notch")) {
            train.powerAcceleration = *v;
        }
    } else {
        t.node(std::string(powerAcceleration.name));
    }
    const ScenarioKey& brakeDeceleration = trainKey("brake_deceleration");
    if (brake) {
        if (auto v =
                numbers(t, brakeDeceleration, static_cast<size_t>(*brake), "one per service brake notch")) {
            train.brakeDeceleration = *v;
        }
    } else {
        t.node(std::string(brakeDeceleration.name));
    }
    if (auto v = number(t, trainKey("emergency_deceleration"))) train.emergencyDeceleration = *v;
    train.accelerationFallSpeed = numberOr(t, trainKey("acceleration_fall_speed"));
    train.accelerationFallExponent = numberOr(t, trainKey("acceleration_fall_exponent"));
    if (auto v = numbers(t, trainKey("resistance"), 3, "a, b and c of a + b*v + c*v*v")) {
        train.resistanceA = (*v)[0];
        train.resistanceB = (*v)[1];
        train.resistanceC = (*v)[2];
    }
    t.finish();
    if (brake) noteInconsistentNotches(t, train.spec);
}

void readRun(TableReader& t, RunSettings& run) {
    run.initializeMode = integerOr(t, runKey("initialize"));
    run.startPosition = numberOr(t, runKey("start_position"));
    run.startSpeed = numberOr(t, runKey("start_speed"));
    run.startTime = numberOr(t, runKey("start_time"));
    run.duration = numberOr(t, runKey("duration"));
    const ScenarioKey& endAtLastStop = runKey("end_at_last_stop");
    run.endAtLastStop = t.boolean(std::string(endAtLastStop.name)).value_or(endAtLastStop.fallback != 0.0);
    run.endPosition = number(t, runKey("end_position"));
    run.standLimit = numberOr(t, runKey("stand_limit"));
    if (run.startTime + run.duration > kMaxClockSeconds) {
        t.faults().at(t.table().source(), "[run] start_time + duration must stay below " +
                                              numberText(kMaxClockSeconds) +
                                              " s (the host clock is int32 ms)");
    }
    t.finish();
}

consteval const ScenarioKey& beaconKey(std::string_view name) { return scenarioKey(kBeaconKeys, name); }

/// The fields of a beacon given by kind, as written; nothing, with a fault, at a value that is
/// none of an integer, true/false or a name. A field that takes a number takes no text: a quoted
/// number ("500") is refused rather than read as the number it spells, and so is true/false.
std::optional<std::vector<beacons::FieldValue>> beaconFields(TableReader& t,
                                                             const beacons::BeaconKind* kind) {
    std::vector<beacons::FieldValue> fields;
    for (auto&& [key, value] : t.table()) {
        const std::string k(key.str());
        if (k == beaconKey("at").name || k == beaconKey("kind").name) continue;
        t.node(k);
        const beacons::BeaconFieldInfo* field = nullptr;
        if (kind != nullptr) {
            for (const beacons::BeaconFieldInfo& f : kind->fields) {
                if (beacons::spelled(f.name, beacons::Spelling::File) == k) field = &f;
            }
        }
        const bool numberOnly = field != nullptr && field->words.empty();
        if (const auto* i = value.as_integer()) {
            fields.push_back({k, i->get()});
        } else if (numberOnly && (value.is_string() || value.is_boolean())) {
            const auto* quoted = value.as_string();
            t.faults().at(value.source(),
                          t.name() + " " + k + " must be a number, got " + typeName(value) +
                              (quoted != nullptr && beacons::parseInt32(quoted->get())
                                   ? ": write " + k + " = " + quoted->get() + " without the quotes"
                                   : ""));
            return std::nullopt;
        } else if (const auto* s = value.as_string()) {
            fields.push_back({k, s->get()});
        } else if (const auto* bo = value.as_boolean()) {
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
    const auto kind = text(t, beaconKey("kind"));
    if (!kind) return false;
    const beacons::BeaconKind* known = beacons::findBeaconKind(*kind, beacons::Spelling::File);
    const auto fields = beaconFields(t, known);
    if (!fields) return false;
    const beacons::EncodeResult encoded = beacons::encodeBeacon(*kind, *fields, beacons::Spelling::File);
    if (!encoded.beacon) {
        // The fault's place: the field at fault, else the kind when it names none, else the beacon.
        const toml::node* n = encoded.field.empty() ? nullptr : t.table().get(encoded.field);
        t.faults().at(n != nullptr       ? n->source()
                      : known == nullptr ? t.table().get("kind")->source()
                                         : t.table().source(),
                      t.name() + ": " + encoded.error);
        t.finish();
        return false;
    }
    for (const std::string& note : encoded.notes)
        t.faults().note(t.table().source(), t.name() + ": " + note);
    b.type = encoded.beacon->type;
    b.data = encoded.beacon->data;
    b.named = true;
    b.typePos = placeOfKey(t.table(), "kind");
    for (size_t i = 0; i < known->fields.size() && i < b.fields.size(); ++i) {
        b.fields[i] = placeOfKey(t.table(), beacons::spelled(known->fields[i].name, beacons::Spelling::File));
    }
    return true;
}

/// A beacon by its raw type and data, as the host passes them. What the named form notes about
/// its fields is noted here too.
bool readRawBeacon(TableReader& t, RouteBeacon& b) {
    // Without a kind, both are needed.
    const auto whole = [&t](const ScenarioKey& k) {
        return t.integer(k.name, true, static_cast<int64_t>(k.minimum), static_cast<int64_t>(k.maximum));
    };
    const auto type = whole(beaconKey("type"));
    const auto data = whole(beaconKey("data"));
    if (!type || !data) {
        t.finish();
        return false;
    }
    b.type = static_cast<int32_t>(*type);
    b.data = static_cast<int32_t>(*data);
    for (const std::string& note : beacons::beaconNotes(b.type, b.data))
        t.faults().note(t.table().source(), t.name() + ": " + note);
    b.typePos = placeOfKey(t.table(), "type");
    b.fields.fill(placeOfKey(t.table(), "data"));
    return true;
}

void readBeacon(TableReader& t, std::vector<RouteBeacon>& out) {
    RouteBeacon b;
    const auto at = number(t, beaconKey("at"));
    if (!(t.has("kind") ? readNamedBeacon(t, b) : readRawBeacon(t, b))) return;
    t.finish();
    if (!at) return;
    b.at = *at;
    b.where = placeOf(t.table().source());
    b.atPos = placeOfKey(t.table(), "at");
    out.push_back(b);
}

consteval const ScenarioKey& routeKey(std::string_view name) { return scenarioKey(kRouteKeys, name); }

/// What an author who wrote beacon tables under the rows' name, or rows under the tables', is told.
constexpr std::string_view kTablesUnderRowsName =
    "[route] beacons holds rows [at, type, data], not tables: write a beacon table as [[route.beacon]] "
    "(no s), or the beacon as a row, beacons = [[at, type, data], ...]";
constexpr std::string_view kRowsUnderTablesName =
    "[route] beacon = [[...]] writes rows under the name of the beacon tables: write rows as "
    "beacons = [[at, type, data], ...] (with an s), or each beacon as a [[route.beacon]] table";

/// The rows' name in a message: "[route] beacons row 3", counting from 1.
std::string rowName(size_t index) { return "[route] beacons row " + std::to_string(index + 1); }

/// A type or data already known to be an integer, in the 32 bits the host passes.
std::optional<int32_t> wholeInRange(Faults& faults, SourcePos where, int64_t v, size_t index,
                                    const ScenarioKey& k) {
    const auto min = static_cast<int64_t>(k.minimum);
    const auto max = static_cast<int64_t>(k.maximum);
    if (v >= min && v <= max) return static_cast<int32_t>(v);
    faults.at(where.line, where.column,
              rowName(index) + " " + std::string(k.name) + " must be an integer from " + std::to_string(min) +
                  " to " + std::to_string(max) + ", got " + std::to_string(v));
    return std::nullopt;
}

/// A type or data that is not an integer: what it is and how to write it.
std::string notWholeText(size_t index, const ScenarioKey& k, const std::string& type) {
    return rowName(index) + " " + std::string(k.name) + " must be an integer, got " + type;
}

/// The type or data of a row: a 32-bit integer, as the host passes it.
std::optional<int32_t> rowWhole(Faults& faults, const toml::node& n, size_t index, const ScenarioKey& k) {
    if (const auto* i = n.as_integer()) return wholeInRange(faults, placeOf(n.source()), i->get(), index, k);
    std::string why = notWholeText(index, k, typeName(n));
    if (const auto* quoted = n.as_string()) {
        why += beacons::parseInt32(quoted->get())
                   ? ": write " + quoted->get() + " without the quotes"
                   : ": a row takes the type and data the host passes; give a beacon by its kind as a "
                     "[[route.beacon]] table with kind";
    }
    faults.at(n.source(), why);
    return std::nullopt;
}

/// A position already known to be a number, in the range of a [[route.beacon]] at.
std::optional<double> atInRange(Faults& faults, SourcePos where, double v, size_t index) {
    const ScenarioKey& k = beaconKey("at");
    if (std::isfinite(v) && v >= k.minimum && v <= k.maximum) return v;
    faults.at(where.line, where.column,
              rowName(index) + " at must be a number from " + numberText(k.minimum) + " to " +
                  numberText(k.maximum) + " " + std::string(k.unit) + ", got " + numberText(v));
    return std::nullopt;
}

/// The position of a row.
std::optional<double> rowAt(Faults& faults, const toml::node& n, size_t index) {
    if (const auto* i = n.as_integer())
        return atInRange(faults, placeOf(n.source()), static_cast<double>(i->get()), index);
    if (const auto* f = n.as_floating_point()) return atInRange(faults, placeOf(n.source()), f->get(), index);
    faults.at(n.source(), rowName(index) + " at must be a number, got " + typeName(n));
    return std::nullopt;
}

/// Where a row and its three values stand.
struct RowPlaces {
    SourcePos row;
    SourcePos at;
    SourcePos type;
    SourcePos data;
};

/// A row whose three values are good: the beacon, with the notes its type and data draw.
void keepRow(Faults& faults, size_t index, double at, int32_t type, int32_t data, const RowPlaces& where,
             std::vector<RouteBeacon>& out) {
    RouteBeacon b;
    b.at = at;
    b.type = type;
    b.data = data;
    for (const std::string& note : beacons::beaconNotes(b.type, b.data))
        faults.note(where.row.line, where.row.column, rowName(index) + ": " + note);
    b.where = where.row;
    b.atPos = where.at;
    b.typePos = where.type;
    b.fields.fill(where.data);
    out.push_back(b);
}

/// [route] beacons: one row [at, type, data] a beacon, each read as a [[route.beacon]] with type
/// and data would be, and placed where it is written; every fault of a row at the row, or at
/// the value in it.
void readBeaconRows(Faults& faults, const toml::node& n, std::vector<RouteBeacon>& out) {
    const toml::array* rows = n.as_array();
    if (rows == nullptr) {
        faults.at(n.source(), n.is_table()
                                  ? std::string(kTablesUnderRowsName)
                                  : "[route] beacons must be an array of rows [at, type, data], got " +
                                        typeName(n) + " (beacons = [[0, 7, 500808070], ...])");
        return;
    }
    out.reserve(out.size() + rows->size());
    bool tablesSaid = false;  // tables in the rows are one mistake, said once
    for (size_t index = 0; index < rows->size(); ++index) {
        const toml::node& e = (*rows)[index];
        const toml::array* row = e.as_array();
        if (e.is_table()) {
            if (!tablesSaid) faults.at(e.source(), std::string(kTablesUnderRowsName));
            tablesSaid = true;
        } else if (row == nullptr || row->size() != 3) {
            faults.at(e.source(),
                      row == nullptr
                          ? rowName(index) + " must be a row [at, type, data], got " + typeName(e) +
                                " (each beacon is an array of its own: beacons = [[0, 7, 500808070], ...])"
                          : rowName(index) + " has " + std::to_string(row->size()) +
                                (row->size() == 1 ? " entry" : " entries") +
                                "; a row is [at, type, data]: the position in m, and the type and "
                                "data the host passes");
        }
        if (row == nullptr || row->size() != 3) continue;
        const toml::node& atNode = (*row)[0];
        const toml::node& typeNode = (*row)[1];
        const toml::node& dataNode = (*row)[2];
        const auto at = rowAt(faults, atNode, index);
        const auto type = rowWhole(faults, typeNode, index, beaconKey("type"));
        const auto data = rowWhole(faults, dataNode, index, beaconKey("data"));
        if (!at || !type || !data) continue;
        keepRow(faults, index, *at, *type, *data,
                {placeOf(e.source()), placeOf(atNode.source()), placeOf(typeNode.source()),
                 placeOf(dataNode.source())},
                out);
    }
}

/// Where the rows of plain numbers are read by a scan of their own, not by the parser.
constexpr strict_toml::RowsKey kBeaconRowsKey{"route", "beacons", 3};

/// The same rows when they were all plain numbers, read straight from the text: the same
/// beacons, faults and notes as the parser's rows give.
void readBeaconRows(Faults& faults, const strict_toml::Rows& rows, std::vector<RouteBeacon>& out) {
    static const std::string kFraction = typeName(toml::value<double>(0.0));
    out.reserve(out.size() + rows.places.size());
    for (size_t index = 0; index < rows.places.size(); ++index) {
        const uint32_t line = rows.places[index].line;
        const strict_toml::RowCell* cell = &rows.cells[index * rows.width];
        const auto place = [line](const strict_toml::RowCell& c) { return SourcePos{line, c.column}; };
        const auto whole = [&](const strict_toml::RowCell& c,
                               const ScenarioKey& k) -> std::optional<int32_t> {
            if (c.integer) return wholeInRange(faults, place(c), c.whole, index, k);
            faults.at(line, c.column, notWholeText(index, k, kFraction));
            return std::nullopt;
        };
        const auto at =
            atInRange(faults, place(cell[0]),
                      cell[0].integer ? static_cast<double>(cell[0].whole) : cell[0].number, index);
        const auto type = whole(cell[1], beaconKey("type"));
        const auto data = whole(cell[2], beaconKey("data"));
        if (!at || !type || !data) continue;
        keepRow(faults, index, *at, *type, *data,
                {{line, rows.places[index].column}, place(cell[0]), place(cell[1]), place(cell[2])}, out);
    }
}

/// Reads every table of an array of tables, by one reader of the array's name.
template <typename Read>
void eachTable(Faults& faults, const std::vector<const toml::table*>& tables, const char* name, Read read) {
    if (tables.empty()) return;
    TableReader t(faults, *tables.front(), name);
    for (const toml::table* table : tables) {
        t.next(*table);
        read(t, *table);
    }
}

/// [[route.beacon]]: the beacon tables, with a word for rows written under their name.
void readBeaconTables(Faults& faults, TableReader& route, std::vector<RouteBeacon>& out) {
    const std::string_view key = routeKey("beacon").name;
    const toml::node* n = route.node(key);
    if (n == nullptr) return;
    const toml::array* entries = n->as_array();
    if (entries == nullptr ||
        std::none_of(entries->begin(), entries->end(), [](const toml::node& e) { return e.is_array(); })) {
        const std::vector<const toml::table*> tables = tableArray(route, std::string(key), "route.beacon");
        out.reserve(out.size() + tables.size());
        eachTable(faults, tables, "[[route.beacon]]",
                  [&out](TableReader& t, const toml::table&) { readBeacon(t, out); });
        return;
    }
    bool rowsSaid = false;  // rows among the tables are one mistake, said once
    for (const toml::node& e : *entries) {
        if (const auto* b = e.as_table()) {
            TableReader t(faults, *b, "[[route.beacon]]");
            readBeacon(t, out);
        } else if (e.is_array()) {
            if (!rowsSaid) faults.at(e.source(), std::string(kRowsUnderTablesName));
            rowsSaid = true;
        } else {
            faults.at(e.source(), "entries of [[route.beacon]] must be tables, got " + typeName(e));
        }
    }
}

consteval const ScenarioKey& stopKey(std::string_view name) { return scenarioKey(kStopKeys, name); }

void readStop(TableReader& t, std::vector<StopPoint>& out) {
    StopPoint s;
    auto name = text(t, stopKey("name"));
    const auto at = number(t, stopKey("at"));
    s.tolerance = numberOr(t, stopKey("tolerance"));
    s.dwell = numberOr(t, stopKey("dwell"));
    s.arrive = number(t, stopKey("arrive"));
    if (name && name->empty()) {
        // The driver's actions and the summary name stops; an empty name leaves nothing to name.
        t.faults().at(t.table().get("name")->source(), t.name() + " name must not be empty");
        name.reset();
    }
    s.arrivalWithin = number(t, stopKey("arrival_within"));
    if (s.arrivalWithin && !t.has("arrive")) {
        t.faults().at(t.table().get("arrival_within")->source(),
                      t.name() + " arrival_within needs the stop's arrive (its scheduled arrival, s)");
    }
    t.finish();
    if (!name || !at) return;
    s.name = *name;
    s.at = *at;
    s.where = placeOf(t.table().source());
    s.atPos = placeOfKey(t.table(), "at");
    s.tolerancePos = placeOfKey(t.table(), "tolerance");
    out.push_back(s);
}

std::optional<int32_t> keyCode(TableReader& t, const ScenarioKey& entry) {
    const std::string key(entry.name);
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
    if (auto v =
            t.integerOf(*n, key, static_cast<int64_t>(entry.minimum), static_cast<int64_t>(entry.maximum)))
        return static_cast<int32_t>(*v);
    return std::nullopt;
}

consteval const ScenarioKey& driverKey(std::string_view name) { return scenarioKey(kDriverKeys, name); }

/// How many of `keys` the table has.
int presentKeys(const TableReader& t, std::initializer_list<std::string_view> keys) {
    int count = 0;
    for (const std::string_view k : keys)
        count += t.has(std::string(k)) ? 1 : 0;
    return count;
}

/// The names of the stops, which the driver's actions name.
using StopNames = std::unordered_set<std::string>;

/// When the driver acts: at a time, at a position, or a delay after the doors close at a stop.
bool readTrigger(TableReader& t, const StopNames& stops, Trigger& trigger, SourcePos& where) {
    bool ok = true;
    const ScenarioKey& time = driverKey("time");
    const ScenarioKey& at = driverKey("at");
    const ScenarioKey& afterStop = driverKey("after_stop");
    const int count = presentKeys(t, {time.name, at.name, afterStop.name});
    if (count != 1) {
        t.faults().at(t.table().source(), t.name() +
                                              " needs exactly one of 'time' (s), 'at' (m) or 'after_stop' "
                                              "(a stop's name), got " +
                                              std::to_string(count));
        ok = false;
    }
    if (auto v = number(t, time)) trigger = {TriggerKind::Time, *v, ""};
    if (auto v = number(t, at)) trigger = {TriggerKind::Position, *v, ""};
    if (auto v = text(t, afterStop)) {
        trigger = {TriggerKind::AfterStop, 0.0, *v};
        if (stops.count(*v) == 0) {
            t.faults().at(t.table().get("after_stop")->source(),
                          t.name() + " after_stop names no stop of [[route.stop]]: '" + *v + "'");
            ok = false;
        }
    }
    for (const ScenarioKey* k : {&time, &at, &afterStop}) {
        if (const toml::node* n = t.table().get(k->name)) where = placeOf(n->source());
    }
    const ScenarioKey& delay = driverKey("delay");
    if (t.has(std::string(delay.name))) {
        if (trigger.kind != TriggerKind::AfterStop) {
            t.faults().at(t.table().get(delay.name)->source(), t.name() + " delay goes only with after_stop");
            t.node(std::string(delay.name));
            ok = false;
        } else {
            trigger.value = numberOr(t, delay);
        }
    }
    return ok;
}

/// The handles, keys and horn: what the driver does with a value (a notch, a position, a key).
void readHandleOrKey(TableReader& t, const TrainSpec& train, DriverAction& a) {
    const int32_t emergency = train.spec.brakeNotches + 1;
    const auto set = [&a](ActionKind kind, int64_t value) {
        a.kind = kind;
        a.value = static_cast<int32_t>(value);
        a.hold = 0.0;
    };
    if (auto v = integerIn(t, driverKey("power"), 0, train.spec.powerNotches)) set(ActionKind::Power, *v);
    if (auto v = integerIn(t, driverKey("brake"), 0, emergency)) set(ActionKind::Brake, *v);
    if (auto v = integer(t, driverKey("reverser"))) set(ActionKind::Reverser, *v);
    if (auto v = keyCode(t, driverKey("key"))) set(ActionKind::Key, *v);
    if (auto v = keyCode(t, driverKey("key_down"))) set(ActionKind::KeyDown, *v);
    if (auto v = keyCode(t, driverKey("key_up"))) set(ActionKind::KeyUp, *v);
    if (auto v = integer(t, driverKey("horn"))) set(ActionKind::Horn, *v);
}

/// The ATO departure and the doors, which take no value of their own.
bool readAtoStartOrDoors(TableReader& t, DriverAction& a) {
    bool ok = true;
    const std::string atoStart(driverKey("ato_start").name);
    if (t.has(atoStart)) {
        const auto v = t.boolean(atoStart);
        if (v && !*v) {
            t.faults().at(t.table().get(atoStart)->source(), t.name() + " ato_start must be true when given");
            ok = false;
        }
        a.kind = ActionKind::AtoStart;
        a.value = 0;
        a.hold = 0.0;
    }
    if (auto v = text(t, driverKey("doors"))) {
        if (*v == "open" || *v == "close") {
            a.kind = *v == "open" ? ActionKind::DoorsOpen : ActionKind::DoorsClose;
            a.value = 0;
            a.hold = 0.0;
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
    return readAtoStartOrDoors(t, a) && ok;
}

/// How long a key, or the ATO start buttons, stay held.
bool readHold(TableReader& t, DriverAction& a) {
    const ScenarioKey& hold = driverKey("hold");
    if (!t.has(std::string(hold.name))) return true;
    if (a.kind != ActionKind::Key && a.kind != ActionKind::AtoStart) {
        t.faults().at(t.table().get(hold.name)->source(), t.name() + " hold goes only with key or ato_start");
        t.node(std::string(hold.name));
        return false;
    }
    a.hold = numberOr(t, hold);
    return true;
}

void readAction(TableReader& t, const TrainSpec& train, const StopNames& stops,
                std::vector<DriverAction>& out) {
    DriverAction a;
    a.where = placeOf(t.table().source());
    // In this order, so that the faults of one action read from its trigger to its hold.
    const bool triggerOk = readTrigger(t, stops, a.trigger, a.triggerPos);
    const bool doingOk = readDoing(t, train, a);
    const bool holdOk = readHold(t, a);
    t.finish();
    if (triggerOk && doingOk && holdOk) out.push_back(a);
}

consteval const ScenarioKey& sectionKey(std::string_view name) { return scenarioKey(kSectionKeys, name); }

/// [[route.section]]: from a position on, the signal ahead shows an aspect.
void readSection(TableReader& t, std::vector<SignalSection>& out) {
    const auto from = number(t, sectionKey("from"));
    const auto aspect = integer(t, sectionKey("aspect"));
    t.finish();
    if (from && aspect) {
        out.push_back({*from, static_cast<int32_t>(*aspect), placeOf(t.table().source()),
                       placeOfKey(t.table(), "from"), placeOfKey(t.table(), "aspect")});
    }
}

/// A name as it reads: Latin letters in one case, and without the characters that take no room
/// (zero-width spaces and joiners, the word joiner, the byte-order mark, the soft hyphen, the marks
/// and overrides of text direction). Two names of one reading look the same to a driver.
std::string lookAlike(std::string_view name) {
    static constexpr std::string_view kUnseen[] = {
        "\u00AD", "\u061C", "\u180E", "\u200B", "\u200C", "\u200D", "\u200E", "\u200F", "\u202A", "\u202B",
        "\u202C", "\u202D", "\u202E", "\u2060", "\u2066", "\u2067", "\u2068", "\u2069", "\uFEFF"};
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        bool unseen = false;
        for (const std::string_view u : kUnseen) {
            if (name.substr(i, u.size()) == u) {
                i += u.size();
                unseen = true;
                break;
            }
        }
        if (unseen) continue;
        const char c = name[i++];
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

/// [route]: the beacons, signal sections and stopping points along the line.
void readRoute(Faults& faults, const toml::table& route, const strict_toml::Rows* plainRows, Scenario& s) {
    TableReader r(faults, route, "[route]");
    // The tables first, then the rows: at one position the run meets them in this order.
    readBeaconTables(faults, r, s.beacons);
    if (const toml::node* rows = r.node(routeKey("beacons").name)) {
        if (plainRows != nullptr) {
            readBeaconRows(faults, *plainRows, s.beacons);
        } else {
            readBeaconRows(faults, *rows, s.beacons);
        }
    }
    eachTable(faults, tableArray(r, std::string(routeKey("section").name), "route.section"),
              "[[route.section]]", [&](TableReader& t, const toml::table&) { readSection(t, s.signals); });
    // The driver's actions name stops, so two stops of one name would leave the driver guessing:
    // the second is the fault, named where it stands.
    std::unordered_map<std::string, uint32_t> firstLine;
    // Names that differ only by case or by characters that do not show read as one on the screen
    // and in the report: allowed, as they are different names, but said.
    std::unordered_map<std::string, std::pair<std::string, uint32_t>> firstLookAlike;
    eachTable(faults, tableArray(r, std::string(routeKey("stop").name), "route.stop"), "[[route.stop]]",
              [&](TableReader& t, const toml::table& st) {
                  const size_t before = s.stops.size();
                  readStop(t, s.stops);
                  if (s.stops.size() == before) return;
                  const std::string& name = s.stops.back().name;
                  const auto [first, isNew] = firstLine.emplace(name, st.source().begin.line);
                  if (!isNew) {
                      faults.at(st.get("name")->source(),
                                "[[route.stop]] name '" + name + "' is taken by the stop at line " +
                                    std::to_string(first->second) + "; give every stop a name of its own");
                      return;
                  }
                  const auto [alike, isNewLook] =
                      firstLookAlike.emplace(lookAlike(name), std::pair{name, st.source().begin.line});
                  if (!isNewLook) {
                      faults.note(st.get("name")->source(),
                                  "[[route.stop]] name '" + name + "' differs from '" + alike->second.first +
                                      "' (the stop at line " + std::to_string(alike->second.second) +
                                      ") only by case or by characters that do not show, so the two read "
                                      "alike; give the stops names that differ as they are read");
                  }
              });
    r.finish();
}

consteval const ScenarioKey& topKey(std::string_view name) { return scenarioKey(kTopKeys, name); }
consteval const ScenarioKey& expectKey(std::string_view name) { return scenarioKey(kExpectKeys, name); }

/// [expect]: what the run must come to besides its stops and its end.
void readExpect(TableReader& t, const std::vector<StopPoint>& stops, Expectations& e) {
    const auto count = [&](const ScenarioKey& k) -> std::optional<int> {
        if (auto v = integer(t, k)) return static_cast<int>(*v);
        return std::nullopt;
    };
    e.emergencyBrakes = integerOr(t, expectKey("emergency_brakes"));
    e.maxAtcInterventions = count(expectKey("max_atc_interventions"));
    e.vigilanceAlarms = count(expectKey("vigilance_alarms"));
    e.atoStartsCompleted = count(expectKey("ato_starts_completed"));
    e.maxOverCurve = number(t, expectKey("max_over_curve_kmh"));
    e.arrivalWithin = number(t, expectKey("arrival_within"));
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
void readScenario(Faults& faults, const toml::table& root, const strict_toml::Rows* plainRows, Scenario& s) {
    TableReader top(faults, root, "the scenario");
    if (auto v = text(top, topKey("title"))) s.title = *v;
    // A description may run over several lines.
    if (auto v = top.text(std::string(topKey("description").name), required(topKey("description"))))
        s.description = *v;

    if (const toml::table* train = subTable(top, std::string(topKey("train").name))) {
        TableReader t(faults, *train, "[train]");
        readTrain(t, s.train);
        keepPlaces(t, kTrainKeys, "train", s);
        s.train.where = placeOf(train->source());
    } else if (!root.contains("train")) {
        faults.at(root.source(), "the scenario needs a [train] table");
    }
    if (const toml::table* run = subTable(top, std::string(topKey("run").name))) {
        TableReader t(faults, *run, "[run]");
        readRun(t, s.run);
        keepPlaces(t, kRunKeys, "run", s);
    }
    if (const toml::table* route = subTable(top, std::string(topKey("route").name)))
        readRoute(faults, *route, plainRows, s);
    if (const toml::table* expect = subTable(top, std::string(topKey("expect").name))) {
        TableReader t(faults, *expect, "[expect]");
        readExpect(t, s.stops, s.expect);
    }
    StopNames stopNames;
    for (const StopPoint& stop : s.stops)
        stopNames.insert(stop.name);
    eachTable(faults, tableArray(top, std::string(topKey("driver").name), "driver"), "[[driver]]",
              [&](TableReader& t, const toml::table&) { readAction(t, s.train, stopNames, s.actions); });
    top.finish();
}

}  // namespace

namespace {

std::vector<ScenarioMessage> messages(const std::vector<strict_toml::Placed>& placed) {
    std::vector<ScenarioMessage> out;
    out.reserve(placed.size());
    for (const strict_toml::Placed& p : placed)
        out.push_back({{p.line, p.column}, p.message});
    return out;
}

/// Reads the text into `read` and returns the faults as one text, empty when there are none.
std::string readInto(const std::string& text, const std::string& path, RowsRead rowsRead,
                     ScenarioRead& read) {
    Faults faults(path);
    std::optional<strict_toml::Rows> plainRows;
    const std::optional<toml::table> root =
        rowsRead == RowsRead::Scanned ? strict_toml::parse(text, path, faults, &kBeaconRowsKey, &plainRows)
                                      : strict_toml::parse(text, path, faults);
    if (root) {
        Scenario s;
        s.path = path;
        readScenario(faults, *root, plainRows ? &*plainRows : nullptr, s);
        if (!faults.any()) {
            s.notes = faults.notes();
            // The run passes the route in position order; what stands at one position keeps the
            // order it was read in. A generated route comes in order, and is left as it is.
            const auto byAt = [](const auto& a, const auto& b) { return a.at < b.at; };
            const auto inOrder = [](auto& items, auto before) {
                if (!std::is_sorted(items.begin(), items.end(), before))
                    std::stable_sort(items.begin(), items.end(), before);
            };
            inOrder(s.beacons, byAt);
            inOrder(s.stops, byAt);
            inOrder(s.signals,
                    [](const SignalSection& a, const SignalSection& b) { return a.from < b.from; });
            read.scenario = std::move(s);
        }
    }
    read.faults = messages(faults.placedFaults());
    read.notes = messages(faults.placedNotes());
    read.unshownFaults = faults.unshown();
    if (read.unshownFaults > 0) read.unshown = strict_toml::unshownFaultsText(read.unshownFaults);
    return faults.text();
}

}  // namespace

SourcePos Scenario::placeOf(const std::string& tableDotKey) const {
    for (const auto& [key, where] : keyPlaces) {
        if (key == tableDotKey) return where;
    }
    return {};
}

ScenarioRead readScenario(const std::string& text, const std::string& path, RowsRead rows) {
    ScenarioRead read;
    readInto(text, path, rows, read);
    return read;
}

std::optional<Scenario> parseScenario(const std::string& text, const std::string& path, std::string& error) {
    ScenarioRead read;
    const std::string faults = readInto(text, path, RowsRead::Scanned, read);
    if (!read.scenario) error = faults;
    return std::move(read.scenario);
}

std::optional<std::string> scenarioText(const std::string& path, std::string& error) {
    return output::readWhole(hostcall::pathFromUtf8(path), strict_toml::kMaxBytes, "the scenario", error);
}

std::optional<Scenario> loadScenario(const std::string& path, std::string& error) {
    const std::optional<std::string> text = scenarioText(path, error);
    if (!text) return std::nullopt;
    return parseScenario(*text, path, error);
}

}  // namespace railcab::sim
