// Strict reading of TOML files over toml++: a table's keys are asked for one by one, and whatever
// no one asked for is an unknown key; every value must have the type and range asked for; every
// fault is one line "FILE:LINE:COLUMN: error: what was expected", so an author can go straight to
// it. A file too large or nested too deep is turned down before the parser sees it, and no key or
// string may hold a control character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/files.h"

#include <toml++/toml.h>

namespace railcab::strict_toml {

/// The largest file read, in bytes.
inline constexpr size_t kMaxBytes = size_t{128} * 1024 * 1024;
/// How deep tables and arrays may nest, counting every part of a table header or dotted key and
/// every array: far beyond what a hand-written file needs, and far within the parser's stack.
inline constexpr int kMaxDepth = 64;

/// How many faults are kept and shown, as many as of every other kind of finding.
inline constexpr size_t kMaxFaultsShown = output::kMaxFindingsShown;

/// The line that ends the faults shown when there were more, without the file's name.
std::string unshownFaultsText(size_t unshown);

/// A number as the messages show it (1000, 0.001, 2.14748e+06).
std::string numberText(double v);

/// What a value is, for "must be a number, got a string".
std::string typeName(const toml::node& n);

/// A fault or a note where it was found: line and column from 1, as the parser counts them.
struct Placed {
    uint32_t line = 0;
    uint32_t column = 0;
    std::string message;  ///< as given, without the place
};

/// Collects faults and notes with their place in the file.
class Faults {
public:
    explicit Faults(std::string path) : path_(std::move(path)) {}

    /// A fault: the file is refused. Past the first kMaxFaultsShown, a fault is only counted.
    void at(const toml::source_region& where, const std::string& message);
    void at(uint32_t line, uint32_t column, const std::string& message);
    /// Something that reads but may not be meant: shown beside the result, never refusing it.
    void note(const toml::source_region& where, const std::string& message);
    void note(uint32_t line, uint32_t column, const std::string& message);

    /// The notes, one line each: the first kMaxFaultsShown, then a line for the rest.
    std::vector<std::string> notes() const;
    bool any() const { return !lines_.empty(); }
    /// The faults found past the first kMaxFaultsShown, which are not kept.
    size_t unshown() const { return unshown_; }
    /// Every fault kept, one line each, in the order they were found, and a line for the rest.
    std::string text() const;

    /// The same faults and notes with their places apart, for a caller that shows the lines.
    const std::vector<Placed>& placedFaults() const { return placedFaults_; }
    const std::vector<Placed>& placedNotes() const { return placedNotes_; }

private:
    std::string placed(uint32_t line, uint32_t column, const std::string& message) const;

    std::string path_;
    std::vector<std::string> lines_;
    std::vector<std::string> notes_;
    std::vector<Placed> placedFaults_;
    std::vector<Placed> placedNotes_;
    size_t unshown_ = 0;
    size_t unshownNotes_ = 0;
};

/// Where a file may hold a long array of short rows of numbers, as a generator writes them:
/// `key = [[1, 2, 3], [4.5, 5, 6], ...]` in the table headed `[table]`, each row `width` numbers.
struct RowsKey {
    std::string_view table;
    std::string_view key;
    size_t width;
};

/// One number of such a row, in the row's line.
struct RowCell {
    uint32_t column = 0;
    bool integer = false;  ///< written as an integer: `whole` holds it, else `number`
    int64_t whole = 0;
    double number = 0.0;
};

/// The rows as the file wrote them: row r is cells [r * width, (r + 1) * width), and begins at
/// places[r] (its '['); a row stands on one line.
struct Rows {
    struct Place {
        uint32_t line;
        uint32_t column;
    };
    size_t width = 0;
    std::vector<Place> places;
    std::vector<RowCell> cells;
};

/// The document, or nothing with its faults: a file larger than kMaxBytes or nested deeper than
/// kMaxDepth (found by a scan of its own, before the parser could run out of stack); "not valid
/// TOML" at the place the parser stopped; a key or string that holds a control character (strings
/// may hold tabs and line breaks; TableReader::string turns those down where one line is meant).
///
/// With `rowsKey`, rows of plain numbers under that key are read by a scan of their own, some
/// thirty times faster than the parser builds them: then `rows` holds them and the document holds
/// an empty array in their place, with every other value, fault and place as the parser gives
/// them. Rows in any other form (a string, a table, a row of the wrong length, a number with an
/// underscore or in hex, ...) are left to the parser, and `rows` stays empty.
std::optional<toml::table> parse(const std::string& text, const std::string& path, Faults& faults,
                                 const RowsKey* rowsKey = nullptr, std::optional<Rows>* rows = nullptr);

/// The first place where `text` is larger or nests deeper than the limits above, with a fault for
/// it; true when there is none. Linear in the text; strings and comments are skipped as the
/// parser would, so brackets and dots inside them do not count.
bool checkShape(std::string_view text, Faults& faults);

/// One table of the file, read key by key under a name the messages use ("[run]"). Whatever was
/// not asked for is an unknown key once finish() runs. Every reader returns nothing, with a fault
/// where the value is wrong, or with no fault where an optional key is absent.
class TableReader {
public:
    TableReader(Faults& faults, const toml::table& table, std::string name)
        : faults_(faults), table_(&table), name_(std::move(name)) {
        known_.reserve(8);
    }

    /// Goes on to another table of the same name (the next entry of an array of tables), with
    /// no key asked for yet: a long array is read by one reader.
    void next(const toml::table& table) {
        table_ = &table;
        known_.clear();
    }

    const toml::table& table() const { return *table_; }
    const std::string& name() const { return name_; }
    Faults& faults() { return faults_; }

    /// The key's value, or nullptr; the key counts as known either way.
    const toml::node* node(std::string_view key);
    bool has(std::string_view key) const { return table_->contains(key); }

    /// A number (an integer or one with a fraction) in [min, max]; `unit` follows the range in
    /// the message.
    std::optional<double> number(std::string_view key, bool required, double min, double max,
                                 std::string_view unit = "");
    std::optional<int64_t> integer(std::string_view key, bool required, int64_t min, int64_t max);
    /// The same for a value already in hand, named `key` in the message.
    std::optional<int64_t> integerOf(const toml::node& n, std::string_view key, int64_t min, int64_t max);
    /// One line of text: a tab or a line break in it is a fault.
    std::optional<std::string> string(std::string_view key, bool required);
    /// Prose, which may run over several lines.
    std::optional<std::string> text(std::string_view key, bool required);
    /// Never required: an absent flag keeps its default.
    std::optional<bool> boolean(std::string_view key);
    /// An array of numbers, each in [min, max], of exactly `count` entries when count > 0;
    /// `countWhy` says in the message why that many.
    std::optional<std::vector<double>> numbers(std::string_view key, bool required, size_t count, double min,
                                               double max, const std::string& countWhy);

    /// Reports every key that no one asked for, with the keys that were.
    void finish();

private:
    std::nullopt_t missing(std::string_view key, bool required);
    bool known(std::string_view key) const;

    Faults& faults_;
    const toml::table* table_;
    std::string name_;
    /// The keys asked for, each once, in the order asked: a table has a handful, so a list
    /// searched from the front costs less than a set.
    std::vector<std::string> known_;
};

/// A sub-table of `parent` (absent is fine), or nullptr with a fault when it is not a table.
const toml::table* subTable(TableReader& parent, const std::string& key);

/// The entries of an array of tables written [[header]] (absent is fine); an entry that is not a
/// table is a fault and left out.
std::vector<const toml::table*> tableArray(TableReader& parent, const std::string& key,
                                           const std::string& header);

}  // namespace railcab::strict_toml
