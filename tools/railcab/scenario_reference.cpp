// The scenario file reference, written from the tables the scenario reader reads its keys through
// and from the beacon vocabulary, so that it says what the reader does.
#include "railcab/scenario_reference.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "beacons/kinds.h"
#include "scenario/scenario.h"
#include "scenario/scenario_keys.h"

namespace railcab::commands {

namespace {

using sim::KeyType;
using sim::Need;
using sim::ScenarioKey;
using sim::ScenarioTable;

/// A number as an author writes it: no exponent, no trailing zeros.
std::string numberText(double v) {
    // Fifteen significant digits hide binary rounding, so 0.1 prints as "0.1" and 5.0 as "5",
    // where seventeen would show 0.10000000000000001. The format turns to an exponent below 0.0001
    // and from 1e15 up, so limits and defaults should stay between those. The buffer is far longer
    // than the longest result.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Names the type as the author sees it in TOML, so Text and Word both read "string". Leaving out a
// default lets a compiler that checks switches point at a newly added KeyType.
const char* typeName(KeyType t) {
    switch (t) {
        case KeyType::Integer:
            return "integer";
        case KeyType::Number:
            return "number";
        case KeyType::Text:
        case KeyType::Word:
            return "string";
        case KeyType::Flag:
            return "true or false";
        case KeyType::NumberList:
            return "array of numbers";
        case KeyType::KeyCode:
            return "key name or code";
        case KeyType::Table:
            return "table";
        case KeyType::TableArray:
            return "array of tables";
        case KeyType::Rows:
            return "array of rows";
    }
    // Reached only by a value outside the cases above; it also gives every path a return.
    return "";
}

// The fallback is stored as a number even for a flag, so a flag is translated first: 0 gives
// "false" and anything else "true", instead of "0" or "1" in the table. An optional key shows the
// table's own words for its absence, or "none" if there are none.
std::string defaultText(const ScenarioKey& k) {
    switch (k.need) {
        case Need::Required:
            return "required";
        case Need::Defaulted:
            if (k.type == KeyType::Flag) return k.fallback != 0.0 ? "true" : "false";
            return numberText(k.fallback);
        case Need::Optional:
            return std::string(k.absent.empty() ? "none" : k.absent);
    }
    return "";
}

// A range written out in the key's table wins over the numeric limits. Otherwise limits of 0 and
// 13 give "0 to 13", and types without limits leave the cell empty.
std::string rangeText(const ScenarioKey& k) {
    if (!k.range.empty()) return std::string(k.range);
    switch (k.type) {
        case KeyType::Integer:
        case KeyType::Number:
        case KeyType::KeyCode:
        case KeyType::NumberList:
            return numberText(k.minimum) + " to " + numberText(k.maximum);
        default:
            return "";
    }
}

/// "[[route.beacon]]" as a heading anchor: "routebeacon".
std::string anchor(std::string_view header) {
    // Dropping the brackets and dots matches the way Markdown renderers derive anchors from
    // headings. The name for an empty header must stay the lower-case, hyphenated form of the text
    // that heading returns for it, or the first link in the contents breaks.
    std::string a;
    for (const char c : header) {
        if (c != '[' && c != ']' && c != '.') a += c;
    }
    return a.empty() ? "the-top-of-the-file" : a;
}

/// A meaning from a table, as a sentence of its own.
std::string sentence(std::string_view text) {
    // Only a plain ASCII small letter is raised. The full stop is added without looking, so
    // meanings in the tables must not end with one.
    std::string s(text);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s + ".";
}

// Used for both the contents entry and the section title, so the two cannot drift apart.
std::string heading(const ScenarioTable& t) {
    return t.header.empty() ? "The top of the file" : "`" + std::string(t.header) + "`";
}

void writeHeader(std::ostream& out) {
    out << "# Scenario file reference\n\n"
           "A scenario is a TOML file that `railcab sim` runs and `railcab check` checks: the train, the "
           "route "
           "and what the driver does. Positions are the train's front in metres along the line, times "
           "seconds "
           "of run time, speeds km/h and accelerations km/h per second. A key not listed here is an error, "
           "and "
           "so is a value of the wrong type or outside its range; each is reported as FILE:LINE:COLUMN with "
           "what "
           "was expected. See [the authors' guide](authors-guide.md) for a worked line and "
           "[reference.md](reference.md) for what the plug-in makes of beacons, aspects and keys.\n\n";
    // The numbering runs on from the tables to the two fixed sections, so adding a scenario table
    // renumbers them by itself.
    int n = 1;
    for (const ScenarioTable& t : sim::kScenarioTables)
        out << n++ << ". [" << heading(t) << "](#" << anchor(t.header) << ")\n";
    out << n++ << ". [Beacon kinds](#beacon-kinds)\n";
    out << n << ". [Key names](#key-names)\n\n";
}

// The top of the file and every named table go through the same steps, so a key added to a table's
// list appears on the page without a change here.
void writeTable(std::ostream& out, const ScenarioTable& t) {
    out << "## " << heading(t) << "\n\n";
    out << sentence(t.meaning) << "\n\n";
    out << "| Key | Type | Unit | Default | Range | What it means |\n|---|---|---|---|---|---|\n";
    for (const ScenarioKey& k : t.keys) {
        out << "| `" << k.name << "` | " << typeName(k.type) << " | " << k.unit << " | " << defaultText(k)
            << " | " << rangeText(k) << " | " << k.meaning << " |\n";
    }
    out << '\n';
}

std::string words(const beacons::BeaconFieldInfo& f) {
    std::string text;
    for (const beacons::BeaconWord& w : f.words) {
        // Building a std::string first is what makes the chain of additions work, since two string
        // literals cannot be added. A word foo with value 2 comes out as "foo" in backticks, then
        // (2): and its meaning.
        text += (text.empty() ? "" : "; ") + std::string("`\"") +
                beacons::spelled(w.name, beacons::Spelling::File) + "\"` (" + std::to_string(w.value) +
                "): " + std::string(w.meaning);
    }
    return text;
}

void writeBeaconKinds(std::ostream& out) {
    out << "## Beacon kinds\n\n"
           "A `[[route.beacon]]` with `kind` gives the beacon's fields by name instead of its type and data; "
           "`railcab sim` packs them with the same ranges as `railcab beacon encode`. A field that takes a "
           "number takes it unquoted (`distance = 500`, not `distance = \"500\"`); a field of words takes "
           "the word as a string or its number. A field not given is 0.\n\n";
    // Every kind gets its own section, whatever its number of fields, and a single-value kind is
    // shown as a table with one row.
    for (const beacons::BeaconKind& k : beacons::beaconKinds()) {
        out << "### `kind = \"" << beacons::spelled(k.name, beacons::Spelling::File) << "\"` (type " << k.type
            << ")\n\n"
            << sentence(k.meaning);
        // With no fields there is nothing to tabulate, so the fixed data is added to the same
        // paragraph, which the sentence above left open, and the table is skipped.
        if (k.fields.empty()) {
            out << " No fields: the data is " << k.fixedData << ".\n\n";
            continue;
        }
        out << "\n\n| Field | Type | Unit | Default | Range | What it means |\n|---|---|---|---|---|---|\n";
        for (const beacons::BeaconFieldInfo& f : k.fields) {
            out << "| `" << beacons::spelled(f.name, beacons::Spelling::File) << "` | "
                << (f.words.empty() ? "integer" : "string or integer") << " | " << f.unit << " | "
                << (f.required ? "required" : "0") << " | " << f.minimum << " to " << f.maximum << " | "
                << f.label;
            if (!f.words.empty()) out << ": " << words(f);
            out << " |\n";
        }
        out << '\n';
    }
}

void writeKeyNames(std::ostream& out) {
    out << "## Key names\n\n`key`, `key_down` and `key_up` of `[[driver]]` take a key's code (0 to 13) or "
           "one of these names:\n\n| Name | Code |\n|---|---|\n";
    // The names are printed in quotes because they are strings in TOML, while the code is a bare
    // integer.
    for (const sim::KeyName& k : sim::kKeyNames)
        out << "| `\"" << k.name << "\"` | " << k.code << " |\n";
}

// Where the page comes from, said to its reader. (A test holds the committed
// docs/scenario-reference.md to what this writes.)
void writeFooter(std::ostream& out) {
    out << "\nThis page is written by `railcab reference scenario` from the scenario reader's own key "
           "tables, so it lists exactly the keys the railcab it came with reads.\n";
}

}  // namespace

// Returns the page as one string. The tables are walked in the same order as in writeHeader,
// followed by beacon kinds and key names, so that the numbered contents match the sections; a
// section added here needs its entry there too.
std::string renderScenarioReference() {
    std::ostringstream out;
    writeHeader(out);
    for (const ScenarioTable& t : sim::kScenarioTables)
        writeTable(out, t);
    writeBeaconKinds(out);
    writeKeyNames(out);
    writeFooter(out);
    return out.str();
}

}  // namespace railcab::commands
