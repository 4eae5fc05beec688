// Strict reading of TOML files: unknown keys, types, ranges, and the place of every fault.
#include "strict_toml/strict_toml.h"

#include <cmath>
#include <sstream>

namespace railcab::strict_toml {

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

void Faults::at(const toml::source_region& where, const std::string& message) {
    lines_.push_back(placed(where, message));
    placedFaults_.push_back({where.begin.line, where.begin.column, message});
}

void Faults::note(const toml::source_region& where, const std::string& message) {
    notes_.push_back(placed(where, "note: " + message));
    placedNotes_.push_back({where.begin.line, where.begin.column, message});
}

std::string Faults::text() const {
    std::string all;
    for (const std::string& l : lines_)
        all += (all.empty() ? "" : "\n") + l;
    return all;
}

std::string Faults::placed(const toml::source_region& where, const std::string& message) const {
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

std::optional<toml::table> parse(const std::string& text, const std::string& path, Faults& faults) {
    try {
        return toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        faults.at(e.source(), "not valid TOML: " + std::string(e.description()));
        return std::nullopt;
    }
}

const toml::node* TableReader::node(const std::string& key) {
    known_.insert(key);
    return table_.get(key);
}

std::optional<double> TableReader::number(const std::string& key, bool required, double min, double max,
                                          const std::string& unit) {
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

std::optional<int64_t> TableReader::integer(const std::string& key, bool required, int64_t min, int64_t max) {
    const toml::node* n = node(key);
    if (n == nullptr) return missing(key, required);
    return integerOf(*n, key, min, max);
}

std::optional<int64_t> TableReader::integerOf(const toml::node& n, const std::string& key, int64_t min,
                                              int64_t max) {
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

std::optional<std::string> TableReader::string(const std::string& key, bool required) {
    const toml::node* n = node(key);
    if (n == nullptr) return missing(key, required);
    if (const auto* s = n->as_string()) return s->get();
    faults_.at(n->source(), name_ + " " + key + " must be a string, got " + typeName(*n));
    return std::nullopt;
}

std::optional<bool> TableReader::boolean(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (const auto* b = n->as_boolean()) return b->get();
    faults_.at(n->source(), name_ + " " + key + " must be true or false, got " + typeName(*n));
    return std::nullopt;
}

std::optional<std::vector<double>> TableReader::numbers(const std::string& key, bool required, size_t count,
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
            faults_.at(e.source(), name_ + " " + key + " entries must be from " + numberText(min) + " to " +
                                       numberText(max) + ", got " + numberText(v));
            ok = false;
            continue;
        }
        out.push_back(v);
    }
    if (!ok) return std::nullopt;
    return out;
}

void TableReader::finish() {
    for (auto&& [key, value] : table_) {
        const std::string k(key.str());
        if (known_.count(k) != 0) continue;
        std::string list;
        for (const std::string& known : known_)
            list += (list.empty() ? "" : ", ") + known;
        faults_.at(key.source(), "unknown key '" + k + "' in " + name_ + " (known keys: " + list + ")");
    }
}

std::nullopt_t TableReader::missing(const std::string& key, bool required) {
    if (required) faults_.at(table_.source(), name_ + " needs the key '" + key + "'");
    return std::nullopt;
}

const toml::table* subTable(TableReader& parent, const std::string& key) {
    const toml::node* n = parent.node(key);
    if (n == nullptr) return nullptr;
    if (const auto* t = n->as_table()) return t;
    parent.faults().at(n->source(), "'" + key + "' must be a table ([" + key + "]), got " + typeName(*n));
    return nullptr;
}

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

}  // namespace railcab::strict_toml
