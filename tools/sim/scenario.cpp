// Reads scenario files strictly: every key known, every value of the right type and in range,
// and every fault reported with its place in the file.
#include "sim/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "hostcall/utf8_path.h"
#include "sim/beacon_fields.h"

namespace railcab::sim {

namespace {

constexpr double kMaxClockSeconds = 2147483.0;  // the host clock is int32 milliseconds

std::string numberText(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string typeName(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a number with a fraction";
        case toml::node_type::boolean:
            return "true or false";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::table:
            return "a table";
        default:
            return "a date or time";
    }
}

/// Collects faults with their place in the file.
class Faults {
public:
    explicit Faults(std::string path) : path_(std::move(path)) {}

    void at(const toml::source_region& where, const std::string& message) {
        lines_.push_back(placed(where, message));
    }
    /// Something that reads but may not be meant: shown beside the run, never refusing it.
    void note(const toml::source_region& where, const std::string& message) {
        notes_.push_back(placed(where, "note: " + message));
    }
    const std::vector<std::string>& notes() const { return notes_; }
    bool any() const { return !lines_.empty(); }
    std::string text() const {
        std::string all;
        for (const std::string& l : lines_)
            all += (all.empty() ? "" : "\n") + l;
        return all;
    }

private:
    std::string placed(const toml::source_region& where, const std::string& message) const {
        std::ostringstream line;
        line << path_ << ":" << where.begin.line << ":" << where.begin.column << ": ";
        // The parser quotes the character it stopped at, which may be a line break: shown
        // escaped, so that every fault stays on its one line.
        for (const char c : message) {
            if (c == '\n') {
                line << "\\n";
            } else if (c == '\r') {
                line << "\\r";
            } else if (c == '\t') {
                line << "\\t";
            } else {
                line << c;
            }
        }
        return line.str();
    }

    std::string path_;
    std::vector<std::string> lines_;
    std::vector<std::string> notes_;
};

/// One table of the file, read key by key. Whatever was not asked for is an unknown key.
class TableReader {
public:
    TableReader(Faults& faults, const toml::table& table, std::string name)
        : faults_(faults), table_(table), name_(std::move(name)) {}

    const toml::table& table() const { return table_; }
    const std::string& name() const { return name_; }

    const toml::node* node(const std::string& key) {
        known_.insert(key);
        return table_.get(key);
    }
    bool has(const std::string& key) const { return table_.contains(key); }

    std::optional<double> number(const std::string& key, bool required, double min, double max,
                                 const std::string& unit = "") {
        const toml::node* n = node(key);
        if (n == nullptr) return missing(key, required);
        double v = 0.0;
        if (const auto* i = n->as_integer()) {
            v = static_cast<double>(i->get());
        } else if (const auto* f = n->as_floating_point()) {
            v = f->get();
        } else {
            faults_.at(n->source(), name_ + " " + key + " must be a number, got " + typeName(*n));
            return std::nullopt;
        }
        if (!std::isfinite(v) || v < min || v > max) {
            faults_.at(n->source(), name_ + " " + key + " must be a number from " + numberText(min) + " to " +
                                        numberText(max) + (unit.empty() ? "" : " " + unit) + ", got " +
                                        numberText(v));
            return std::nullopt;
        }
        return v;
    }

    std::optional<int64_t> integer(const std::string& key, bool required, int64_t min, int64_t max) {
        const toml::node* n = node(key);
        if (n == nullptr) return missing(key, required);
        return integerOf(*n, key, min, max);
    }

    std::optional<int64_t> integerOf(const toml::node& n, const std::string& key, int64_t min, int64_t max) {
        const auto* i = n.as_integer();
        if (i == nullptr) {
            faults_.at(n.source(), name_ + " " + key + " must be an integer, got " + typeName(n));
            return std::nullopt;
        }
        if (i->get() < min || i->get() > max) {
            faults_.at(n.source(), name_ + " " + key + " must be an integer from " + std::to_string(min) +
                                       " to " + std::to_string(max) + ", got " + std::to_string(i->get()));
            return std::nullopt;
        }
        return i->get();
    }

    std::optional<std::string> string(const std::string& key, bool required) {
        const toml::node* n = node(key);
        if (n == nullptr) return missing(key, required);
        if (const auto* s = n->as_string()) return s->get();
        faults_.at(n->source(), name_ + " " + key + " must be a string, got " + typeName(*n));
        return std::nullopt;
    }

    std::optional<bool> boolean(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        if (const auto* b = n->as_boolean()) return b->get();
        faults_.at(n->source(), name_ + " " + key + " must be true or false, got " + typeName(*n));
        return std::nullopt;
    }

    /// An array of numbers, each in [min, max], of exactly `count` entries when count > 0.
    std::optional<std::vector<double>> numbers(const std::string& key, bool required, size_t count,
                                               double min, double max, const std::string& countWhy) {
        const toml::node* n = node(key);
        if (n == nullptr) return missing(key, required);
        const toml::array* a = n->as_array();
        if (a == nullptr) {
            faults_.at(n->source(), name_ + " " + key + " must be an array of numbers, got " + typeName(*n));
            return std::nullopt;
        }
        if (count > 0 && a->size() != count) {
            faults_.at(n->source(), name_ + " " + key + " must have " + std::to_string(count) + " entries (" +
                                        countWhy + "), got " + std::to_string(a->size()));
            return std::nullopt;
        }
        std::vector<double> out;
        bool ok = true;
        for (const toml::node& e : *a) {
            double v = 0.0;
            if (const auto* i = e.as_integer()) {
                v = static_cast<double>(i->get());
            } else if (const auto* f = e.as_floating_point()) {
                v = f->get();
            } else {
                faults_.at(e.source(), name_ + " " + key + " entries must be numbers, got " + typeName(e));
                ok = false;
                continue;
            }
            if (!std::isfinite(v) || v < min || v > max) {
                faults_.at(e.source(), name_ + " " + key + " entries must be from " + numberText(min) +
                                           " to " + numberText(max) + ", got " + numberText(v));
                ok = false;
                continue;
            }
            out.push_back(v);
        }
        if (!ok) return std::nullopt;
        return out;
    }

    /// Reports every key that no one asked for.
    void finish() {
        for (auto&& [key, value] : table_) {
            const std::string k(key.str());
            if (known_.count(k) != 0) continue;
            std::string list;
            for (const std::string& known : known_)
                list += (list.empty() ? "" : ", ") + known;
            faults_.at(key.source(), "unknown key '" + k + "' in " + name_ + " (known keys: " + list + ")");
        }
    }

    std::nullopt_t missing(const std::string& key, bool required) {
        if (required) faults_.at(table_.source(), name_ + " needs the key '" + key + "'");
        return std::nullopt;
    }

    Faults& faults() { return faults_; }

private:
    Faults& faults_;
    const toml::table& table_;
    std::string name_;
    std::set<std::string> known_;
};

/// A sub-table of `parent` (absent is fine), or nullptr with a fault when it is not a table.
const toml::table* subTable(TableReader& parent, const std::string& key) {
    const toml::node* n = parent.node(key);
    if (n == nullptr) return nullptr;
    if (const auto* t = n->as_table()) return t;
    parent.faults().at(n->source(), "'" + key + "' must be a table ([" + key + "]), got " + typeName(*n));
    return nullptr;
}

/// The entries of an array of tables (absent is fine).
std::vector<const toml::table*> tableArray(TableReader& parent, const std::string& key,
                                           const std::string& header) {
    std::vector<const toml::table*> out;
    const toml::node* n = parent.node(key);
    if (n == nullptr) return out;
    const toml::array* a = n->as_array();
    if (a == nullptr) {
        parent.faults().at(n->source(), "'" + key + "' must be an array of tables ([[" + header +
                                            "]]), got " + typeName(*n));
        return out;
    }
    for (const toml::node& e : *a) {
        if (const auto* t = e.as_table()) {
            out.push_back(t);
        } else {
            parent.faults().at(e.source(),
                               "entries of [[" + header + "]] must be tables, got " + typeName(e));
        }
    }
    return out;
}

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

    if (power) {
        if (auto v = t.numbers("power_acceleration", true, static_cast<size_t>(*power), 0.0, 20.0,
                               "one per power notch")) {
            train.powerAcceleration = *v;
        }
    } else {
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
    if (auto v = t.numbers("resistance", false, 3, 0.0, 10.0, "a, b and c of a + b*v + c*v*v")) {
        train.resistanceA = (*v)[0];
        train.resistanceB = (*v)[1];
        train.resistanceC = (*v)[2];
    }
    t.finish();
}

void readRun(TableReader& t, RunSettings& run) {
    if (auto v = t.integer("initialize", false, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max())) {
        run.initializeMode = static_cast<int32_t>(*v);
    }
    if (auto v = t.number("start_position", false, -1e7, 1e7, "m")) run.startPosition = *v;
    if (auto v = t.number("start_speed", false, -400.0, 400.0, "km/h")) run.startSpeed = *v;
    if (auto v = t.number("start_time", false, 0.0, kMaxClockSeconds, "s")) run.startTime = *v;
    if (auto v = t.number("duration", false, 0.001, 86400.0, "s")) run.duration = *v;
    if (auto v = t.boolean("end_at_last_stop")) run.endAtLastStop = *v;
    if (auto v = t.number("end_position", false, -1e7, 1e7, "m")) run.endPosition = *v;
    if (run.startTime + run.duration > kMaxClockSeconds) {
        t.faults().at(t.table().source(), "[run] start_time + duration must stay below " +
                                              numberText(kMaxClockSeconds) +
                                              " s (the host clock is int32 ms)");
    }
    t.finish();
}

void readBeacon(TableReader& t, std::vector<RouteBeacon>& out) {
    RouteBeacon b;
    const auto at = t.number("at", true, -1e7, 1e7, "m");
    if (t.has("kind")) {
        const auto kind = t.string("kind", true);
        if (!kind) return;
        std::vector<tools::FieldValue> fields;
        for (auto&& [key, value] : t.table()) {
            const std::string k(key.str());
            if (k == "at" || k == "kind") continue;
            t.node(k);
            if (const auto* i = value.as_integer()) {
                fields.push_back({k, i->get()});
            } else if (const auto* s = value.as_string()) {
                fields.push_back({k, s->get()});
            } else if (const auto* bo = value.as_boolean()) {
                fields.push_back({k, static_cast<int64_t>(bo->get() ? 1 : 0)});
            } else {
                t.faults().at(
                    value.source(),
                    t.name() + " " + k + " must be an integer, true/false or a name, got " + typeName(value));
                return;
            }
        }
        const tools::EncodeResult encoded = tools::encodeBeacon(*kind, fields, tools::Spelling::File);
        if (!encoded.beacon) {
            // The fault's place: the field at fault, else the kind when it names none, else the beacon.
            const toml::node* n = encoded.field.empty() ? nullptr : t.table().get(encoded.field);
            const bool unknownKind = tools::findBeaconKind(*kind, tools::Spelling::File) == nullptr;
            t.faults().at(n != nullptr  ? n->source()
                          : unknownKind ? t.table().get("kind")->source()
                                        : t.table().source(),
                          t.name() + ": " + encoded.error);
            t.finish();
            return;
        }
        for (const std::string& note : encoded.notes)
            t.faults().note(t.table().source(), t.name() + ": " + note);
        b.type = encoded.beacon->type;
        b.data = encoded.beacon->data;
    } else {
        const auto type =
            t.integer("type", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        const auto data =
            t.integer("data", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        if (!type || !data) {
            t.finish();
            return;
        }
        b.type = static_cast<int32_t>(*type);
        b.data = static_cast<int32_t>(*data);
    }
    t.finish();
    if (!at) return;
    b.at = *at;
    out.push_back(b);
}

void readStop(TableReader& t, std::vector<StopPoint>& out) {
    StopPoint s;
    const auto name = t.string("name", true);
    const auto at = t.number("at", true, -1e7, 1e7, "m");
    if (auto v = t.number("tolerance", false, 0.0, 100.0, "m")) s.tolerance = *v;
    if (auto v = t.number("dwell", false, 0.0, 3600.0, "s")) s.dwell = *v;
    if (auto v = t.number("arrive", false, 0.0, kMaxClockSeconds, "s")) s.arrive = *v;
    t.finish();
    if (!name || !at) return;
    s.name = *name;
    s.at = *at;
    out.push_back(s);
}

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

void readAction(TableReader& t, const TrainSpec& train, const std::vector<StopPoint>& stops,
                std::vector<DriverAction>& out) {
    DriverAction a;
    a.line = static_cast<int>(t.table().source().begin.line);

    const char* triggers[] = {"time", "at", "after_stop"};
    int triggerCount = 0;
    for (const char* k : triggers)
        triggerCount += t.has(k) ? 1 : 0;
    bool ok = true;
    if (triggerCount != 1) {
        t.faults().at(t.table().source(), t.name() +
                                              " needs exactly one of 'time' (s), 'at' (m) or 'after_stop' "
                                              "(a stop's name), got " +
                                              std::to_string(triggerCount));
        ok = false;
    }
    if (auto v = t.number("time", false, 0.0, kMaxClockSeconds, "s")) a.trigger = {TriggerKind::Time, *v, ""};
    if (auto v = t.number("at", false, -1e7, 1e7, "m")) a.trigger = {TriggerKind::Position, *v, ""};
    if (auto v = t.string("after_stop", false)) {
        a.trigger = {TriggerKind::AfterStop, 0.0, *v};
        if (std::none_of(stops.begin(), stops.end(), [&](const StopPoint& s) { return s.name == *v; })) {
            t.faults().at(t.table().get("after_stop")->source(),
                          t.name() + " after_stop names no stop of [[route.stop]]: '" + *v + "'");
            ok = false;
        }
    }
    if (t.has("delay")) {
        if (a.trigger.kind != TriggerKind::AfterStop) {
            t.faults().at(t.table().get("delay")->source(), t.name() + " delay goes only with after_stop");
            t.node("delay");
            ok = false;
        } else if (auto v = t.number("delay", false, 0.0, 3600.0, "s")) {
            a.trigger.value = *v;
        }
    }

    const char* actions[] = {"power",  "brake", "reverser",  "key",  "key_down",
                             "key_up", "horn",  "ato_start", "doors"};
    int actionCount = 0;
    for (const char* k : actions)
        actionCount += t.has(k) ? 1 : 0;
    if (actionCount != 1) {
        t.faults().at(t.table().source(), t.name() +
                                              " needs exactly one action of power, brake, reverser, key, "
                                              "key_down, key_up, horn, ato_start or doors, got " +
                                              std::to_string(actionCount));
        ok = false;
    }
    const int32_t emergency = train.spec.brakeNotches + 1;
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
    if (t.has("ato_start")) {
        const auto v = t.boolean("ato_start");
        if (v && !*v) {
            t.faults().at(t.table().get("ato_start")->source(),
                          t.name() + " ato_start must be true when given");
            ok = false;
        }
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
    if (t.has("hold")) {
        if (a.kind != ActionKind::Key && a.kind != ActionKind::AtoStart) {
            t.faults().at(t.table().get("hold")->source(),
                          t.name() + " hold goes only with key or ato_start");
            t.node("hold");
            ok = false;
        } else if (auto v = t.number("hold", false, 0.0, 3600.0, "s")) {
            a.hold = *v;
        }
    }
    t.finish();
    if (ok && actionCount == 1 && triggerCount == 1) out.push_back(a);
}

}  // namespace

std::optional<Scenario> parseScenario(const std::string& text, const std::string& path, std::string& error) {
    Faults faults(path);
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        faults.at(e.source(), "not valid TOML: " + std::string(e.description()));
        error = faults.text();
        return std::nullopt;
    }

    Scenario s;
    s.path = path;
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
    if (const toml::table* route = subTable(top, "route")) {
        TableReader r(faults, *route, "[route]");
        for (const toml::table* b : tableArray(r, "beacon", "route.beacon")) {
            TableReader t(faults, *b, "[[route.beacon]]");
            readBeacon(t, s.beacons);
        }
        for (const toml::table* sec : tableArray(r, "section", "route.section")) {
            TableReader t(faults, *sec, "[[route.section]]");
            const auto from = t.number("from", true, -1e7, 1e7, "m");
            const auto aspect = t.integer("aspect", true, 0, 255);
            t.finish();
            if (from && aspect) s.signals.push_back({*from, static_cast<int32_t>(*aspect)});
        }
        for (const toml::table* st : tableArray(r, "stop", "route.stop")) {
            TableReader t(faults, *st, "[[route.stop]]");
            readStop(t, s.stops);
        }
        r.finish();
    }
    for (size_t i = 0; i < s.stops.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (s.stops[i].name == s.stops[j].name) {
                faults.at(root.source(), "two stops are named '" + s.stops[i].name + "'");
            }
        }
    }
    for (const toml::table* d : tableArray(top, "driver", "driver")) {
        TableReader t(faults, *d, "[[driver]]");
        readAction(t, s.train, s.stops, s.actions);
    }
    top.finish();

    if (faults.any()) {
        error = faults.text();
        return std::nullopt;
    }
    s.notes = faults.notes();
    const auto byAt = [](const auto& a, const auto& b) { return a.at < b.at; };
    std::stable_sort(s.beacons.begin(), s.beacons.end(), byAt);
    std::stable_sort(s.stops.begin(), s.stops.end(), byAt);
    std::stable_sort(s.signals.begin(), s.signals.end(),
                     [](const SignalSection& a, const SignalSection& b) { return a.from < b.from; });
    return s;
}

std::optional<Scenario> loadScenario(const std::string& path, std::string& error) {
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
