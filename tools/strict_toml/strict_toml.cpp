// Strict reading of TOML files: the file's size and nesting, unknown keys, types, ranges, control
// characters, and the place of every fault.
#include "strict_toml/strict_toml.h"

#include "output/files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace railcab::strict_toml {

namespace {

/// A byte as a message shows it: \x1b for a control byte.
std::string byteText(unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("\\x") + kHex[c >> 4] + kHex[c & 0xf];
}

/// Where in `s` the first control character stands (C0, DEL, C1 as UTF-8, or one of the embeddings,
/// overrides and isolates of text direction, which would show a name in another order than it is
/// written, in the terminal and in the report), and which it is; tabs and line breaks pass when
/// `layout` allows them.
struct ControlAt {
    size_t index = std::string::npos;  ///< in characters from 0, npos when there is none
    std::string shown;                 ///< as \x1b (C1: \xc2\x9b)
};
ControlAt controlCharacter(std::string_view s, bool layout) {
    size_t characters = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xc0) == 0x80) continue;  // inside a character
        const bool allowed = layout && (c == '\t' || c == '\n');
        if ((c < 0x20 && !allowed) || c == 0x7f) return {characters, byteText(c)};
        if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
            return {characters, byteText(c) + byteText(static_cast<unsigned char>(s[i + 1]))};
        }
        if (c == 0xe2 && i + 2 < s.size()) {
            const auto b1 = static_cast<unsigned char>(s[i + 1]);
            const auto b2 = static_cast<unsigned char>(s[i + 2]);
            if ((b1 == 0x80 && b2 >= 0xaa && b2 <= 0xae) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9))
                return {characters, output::printable(s.substr(i, 3))};
        }
        ++characters;
    }
    return {};
}

std::string ordinal(size_t n) {
    const size_t tens = n % 100;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : n % 10 == 1              ? "st"
                         : n % 10 == 2              ? "nd"
                         : n % 10 == 3              ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

/// Reads an array of rows of plain numbers, `[[1, 2.5, -3], ...]`, straight from the text: the
/// form a generator writes, which the parser would build a node at a time. Anything else in the
/// array, and any number the parser might read otherwise or turn down, makes the scan give up
/// and leave the array to the parser, which says what is wrong with it.
class RowsScan {
public:
    RowsScan(std::string_view text, size_t width, Rows& out) : t_(text), width_(width), out_(out) {}

    /// From the array's '[' at `offset` (line `line`, column `column`); on success, the offset
    /// just past its closing ']', which stands on line() and began at lineStart().
    std::optional<size_t> run(size_t offset, uint32_t line, uint32_t column) {
        i_ = offset + 1;
        line_ = line;
        lineStart_ = offset;
        lineColumn_ = column;
        out_.width = width_;
        for (;;) {
            if (!gap()) return std::nullopt;
            if (i_ >= t_.size()) return std::nullopt;
            if (t_[i_] == ']') return i_ + 1;
            if (t_[i_] != '[' || !row()) return std::nullopt;
            if (!gap() || i_ >= t_.size()) return std::nullopt;
            if (t_[i_] == ',') {
                ++i_;
            } else if (t_[i_] != ']') {
                return std::nullopt;
            }
        }
    }

    uint32_t line() const { return line_; }
    size_t lineStart() const { return lineStart_; }

private:
    /// Blanks, line breaks and comments between rows. A comment holds printable ASCII and tabs
    /// only here: whatever else the parser would have to judge.
    bool gap() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == ' ' || c == '\t') {
                ++i_;
            } else if (c == '\n' || (c == '\r' && i_ + 1 < t_.size() && t_[i_ + 1] == '\n')) {
                i_ += c == '\n' ? 1 : 2;
                ++line_;
                lineStart_ = i_;
                lineColumn_ = 1;
            } else if (c == '#') {
                for (++i_; i_ < t_.size() && t_[i_] != '\n' && t_[i_] != '\r'; ++i_) {
                    const auto b = static_cast<unsigned char>(t_[i_]);
                    if ((b < 0x20 && b != '\t') || b >= 0x7f) return false;
                }
            } else {
                return true;
            }
        }
        return true;
    }

    void blanks() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t'))
            ++i_;
    }

    /// `[a, b, c]` on one line, an optional comma after the last number.
    bool row() {
        out_.places.push_back({line_, column()});
        ++i_;
        for (size_t k = 0; k < width_; ++k) {
            blanks();
            if (!number()) return false;
            blanks();
            if (i_ < t_.size() && t_[i_] == ',') {
                ++i_;
                blanks();
            } else if (k + 1 < width_) {
                return false;
            }
        }
        if (i_ >= t_.size() || t_[i_] != ']') return false;
        ++i_;
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    /// A decimal integer or a decimal number with a fraction or an exponent, written as the
    /// parser takes it: no leading zeros, no underscores, no hex, no inf or nan.
    bool number() {
        const size_t start = i_;
        const uint32_t at = column();
        const bool plus = i_ < t_.size() && t_[i_] == '+';
        if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
        const size_t digits = i_;
        while (i_ < t_.size() && digit(t_[i_]))
            ++i_;
        const size_t whole = i_ - digits;
        if (whole == 0 || (whole > 1 && t_[digits] == '0')) return false;
        bool fraction = false;
        if (i_ < t_.size() && t_[i_] == '.') {
            fraction = true;
            const size_t first = ++i_;
            while (i_ < t_.size() && digit(t_[i_]))
                ++i_;
            if (i_ == first) return false;
        }
        if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            fraction = true;
            ++i_;
            if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
            const size_t first = i_;
            while (i_ < t_.size() && digit(t_[i_]))
                ++i_;
            if (i_ == first) return false;
        }
        // What follows a number is a blank, a comma or the row's end; anything else (a date, an
        // underscore, a letter) is for the parser.
        if (i_ >= t_.size() || (t_[i_] != ' ' && t_[i_] != '\t' && t_[i_] != ',' && t_[i_] != ']'))
            return false;
        const char* first = t_.data() + start + (plus ? 1 : 0);
        const char* last = t_.data() + i_;
        RowCell cell;
        cell.column = at;
        if (!fraction) {
            // Up to 18 digits cannot overflow; longer ones are the parser's to judge.
            if (whole > 18) return false;
            cell.integer = true;
            if (std::from_chars(first, last, cell.whole).ec != std::errc{}) return false;
        } else {
            // Correctly rounded, as the parser reads it; a number too long, beyond the doubles or
            // so small that it loses precision is left to the parser, which may refuse it.
            if (last - first > 40) return false;
            if (std::from_chars(first, last, cell.number).ec != std::errc{}) return false;
            if (cell.number != 0.0 && std::fpclassify(cell.number) != FP_NORMAL) return false;
        }
        out_.cells.push_back(cell);
        return true;
    }

    /// The column of the scan's place: the rows are plain ASCII, one byte a character.
    uint32_t column() const { return lineColumn_ + static_cast<uint32_t>(i_ - lineStart_); }

    std::string_view t_;
    size_t width_;
    Rows& out_;
    size_t i_ = 0;
    uint32_t line_ = 1;
    size_t lineStart_ = 0;     // where the line began, or where the scan began in it
    uint32_t lineColumn_ = 1;  // the column at lineStart_
};

/// `text` with the array between `open` (its '[') and `close` (its ']') emptied: every line break
/// kept, so every later line keeps its number, and the last line's characters turned to blanks,
/// so whatever follows the array keeps its column.
std::string withoutArray(std::string_view text, size_t open, size_t close) {
    std::string out;
    out.reserve(text.size() - (close - open) / 2);
    out.append(text.substr(0, open + 1));
    size_t lastBreak = open;
    for (size_t k = open + 1; k < close; ++k) {
        if (text[k] == '\n') {
            if (text[k - 1] == '\r') out.push_back('\r');
            out.push_back('\n');
            lastBreak = k;
        }
    }
    out.append(close - lastBreak - 1, ' ');
    out.append(text.substr(close));
    return out;
}

/// The scan behind checkShape: tokens enough to tell table headers, keys, values, strings and
/// comments apart, with the depth of every key part and array on the way.
class ShapeScan {
public:
    /// With `watched`, the first array under that key, when it holds rows of plain numbers, is
    /// read into `rows` on the way, and rowsSpan() says where it stood.
    ShapeScan(std::string_view text, Faults& faults, const RowsKey* watched = nullptr,
              std::optional<Rows>* rows = nullptr)
        : t_(text), faults_(faults), watched_(rows != nullptr ? watched : nullptr), rows_(rows) {}

    /// The '[' and the ']' of the rows read, when there were.
    struct Span {
        size_t open = std::string_view::npos;
        size_t close = std::string_view::npos;
    };
    const Span& rowsSpan() const { return span_; }

    bool run() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\n') {
                newline();
                if (open_.empty()) expect_ = Expect::Statement;
            } else if (c == '#') {
                while (i_ < t_.size() && t_[i_] != '\n')
                    ++i_;
            } else if (!step(c)) {
                return false;
            }
        }
        return true;
    }

private:
    enum class Expect { Statement, Key, Value, AfterValue };
    struct Open {
        char close;  // ']' or '}'
        int depth;   // of the array's entries, or of the inline table
    };

    bool step(char c) {
        switch (expect_) {
            case Expect::Statement:
                if (c == '[') return header();
                return statementKey();
            case Expect::Key:
                if (c == '}') return close(c);
                return key(open_.empty() ? base_ : open_.back().depth);
            case Expect::Value:
                return value(c);
            case Expect::AfterValue:
                return afterValue(c);
        }
        return true;
    }

    /// [a.b.c] or [[a.b.c]]: the keys that follow sit below every part (and the array's entry).
    bool header() {
        ++i_;
        const bool array = i_ < t_.size() && t_[i_] == '[';
        if (array) ++i_;
        int parts = 0;
        const size_t partsStart = i_;
        if (!keyParts(array ? 1 : 0, parts)) return false;
        base_ = parts + (array ? 1 : 0);
        inWatched_ = watched_ != nullptr && !array && trimmed(partsStart, i_) == watched_->table;
        expect_ = Expect::AfterValue;  // the closing brackets and the rest of the line
        return true;
    }

    /// A key, dotted or not, in a table at depth `at`, then its '='.
    bool key(int at) {
        int parts = 0;
        const size_t start = i_;
        if (!keyParts(at, parts)) return false;
        valueDepth_ = at + parts;
        if (i_ < t_.size() && t_[i_] == '=') {
            ++i_;
            expect_ = Expect::Value;
        } else {
            if (i_ == start) ++i_;  // not a key: the parser will say what it is
            expect_ = Expect::AfterValue;
        }
        return true;
    }

    /// A key that begins a line; the first time it is the watched key of the watched table and its
    /// value an array, where that array begins.
    bool statementKey() {
        const size_t start = i_;
        if (!key(base_)) return false;
        if (!inWatched_ || expect_ != Expect::Value || watchedSeen_) return true;
        if (trimmed(start, i_ - 1) != watched_->key) return true;
        watchedSeen_ = true;
        skipBlanks();
        if (i_ >= t_.size() || t_[i_] != '[') return true;
        Rows read;
        RowsScan scan(t_, watched_->width, read);
        const auto end = scan.run(i_, line_, columnOf(i_));
        if (!end) return true;  // not plain rows: scanned as any other value
        span_ = {i_, *end - 1};
        *rows_ = std::move(read);
        i_ = *end;
        if (scan.line() != line_) {
            line_ = scan.line();
            lineStart_ = scan.lineStart();
        }
        expect_ = Expect::AfterValue;
        return true;
    }

    /// The text from `begin` to `end` without the blanks around it.
    std::string_view trimmed(size_t begin, size_t end) const {
        while (begin < end && (t_[begin] == ' ' || t_[begin] == '\t'))
            ++begin;
        while (end > begin && (t_[end - 1] == ' ' || t_[end - 1] == '\t'))
            --end;
        return t_.substr(begin, end - begin);
    }

    /// The column of `at` in the current line, counted in characters from 1 as the parser does.
    uint32_t columnOf(size_t at) const {
        uint32_t column = 1;
        for (size_t k = lineStart_; k < at; ++k)
            column += (static_cast<unsigned char>(t_[k]) & 0xc0) == 0x80 ? 0u : 1u;
        return column;
    }

    /// Bare or quoted parts separated by dots; false, with a fault, at the part too deep.
    bool keyParts(int at, int& parts) {
        for (;;) {
            skipBlanks();
            if (i_ >= t_.size()) return true;
            const size_t partStart = i_;
            const char c = t_[i_];
            if (c == '"' || c == '\'') {
                skipString();
            } else if (isBare(c)) {
                while (i_ < t_.size() && isBare(t_[i_]))
                    ++i_;
            } else {
                return true;
            }
            ++parts;
            if (at + parts > kMaxDepth) return tooDeep(partStart);
            skipBlanks();
            if (i_ >= t_.size() || t_[i_] != '.') return true;
            ++i_;
        }
    }

    bool value(char c) {
        if (c == '[' || c == '{') {
            const int depth = c == '[' ? valueDepth_ + 1 : valueDepth_;
            if (depth > kMaxDepth) return tooDeep(i_);
            open_.push_back({c == '[' ? ']' : '}', depth});
            ++i_;
            expect_ = c == '[' ? Expect::Value : Expect::Key;
            valueDepth_ = depth;
            return true;
        }
        if (c == ']' || c == '}') return close(c);
        if (c == '"' || c == '\'') {
            skipString();
        } else {
            const size_t start = i_;
            while (i_ < t_.size() && !isValueEnd(t_[i_]))
                ++i_;
            if (i_ == start) ++i_;
        }
        expect_ = Expect::AfterValue;
        return true;
    }

    bool afterValue(char c) {
        if (c == ']' || c == '}') return close(c);
        ++i_;
        if (c == ',' && !open_.empty()) {
            expect_ = open_.back().close == '}' ? Expect::Key : Expect::Value;
            valueDepth_ = open_.back().depth;
        }
        return true;
    }

    bool close(char c) {
        ++i_;
        if (!open_.empty() && open_.back().close == c) open_.pop_back();
        expect_ = Expect::AfterValue;
        return true;
    }

    /// A string of any of the four kinds, with its escapes and line breaks; an unterminated one
    /// runs to the end of its line (or, multi-line, of the file), where the parser will stop.
    void skipString() {
        const char q = t_[i_];
        const bool basic = q == '"';
        if (t_.substr(i_, 3) == std::string_view(q == '"' ? "\"\"\"" : "'''")) {
            i_ += 3;
            while (i_ < t_.size()) {
                const char c = t_[i_];
                if (basic && c == '\\') {
                    i_ += 2;
                    if (i_ - 1 < t_.size() && t_[i_ - 1] == '\n') newlineAt(i_);
                } else if (c == '\n') {
                    newline();
                } else if (c == q && t_.substr(i_, 3) == std::string_view(q == '"' ? "\"\"\"" : "'''")) {
                    i_ += 3;
                    for (int extra = 0; extra < 2 && i_ < t_.size() && t_[i_] == q; ++extra)
                        ++i_;
                    return;
                } else {
                    ++i_;
                }
            }
            return;
        }
        ++i_;
        while (i_ < t_.size() && t_[i_] != '\n') {
            const char c = t_[i_];
            if (basic && c == '\\') {
                i_ += t_.substr(i_ + 1, 1) == "\n" ? size_t{1} : size_t{2};
            } else {
                ++i_;
                if (c == q) return;
            }
        }
    }

    bool tooDeep(size_t at) {
        faults_.at(line_, columnOf(at),
                   "the file nests too deep: tables and arrays more than " + std::to_string(kMaxDepth) +
                       " levels here, counting each part of a header or dotted key (a scenario needs a few; "
                       "look for a runaway header, key or bracket)");
        return false;
    }

    static bool isBare(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || static_cast<unsigned char>(c) >= 0x80;
    }
    static bool isValueEnd(char c) {
        return c == ',' || c == ']' || c == '}' || c == '#' || c == '\n' || c == ' ' || c == '\t' ||
               c == '\r';
    }
    void skipBlanks() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t'))
            ++i_;
    }
    void newline() {
        ++i_;
        newlineAt(i_);
    }
    void newlineAt(size_t next) {
        ++line_;
        lineStart_ = next;
    }

    std::string_view t_;
    Faults& faults_;
    size_t i_ = 0;
    uint32_t line_ = 1;
    size_t lineStart_ = 0;
    Expect expect_ = Expect::Statement;
    int base_ = 0;        // depth of the table the last header opened
    int valueDepth_ = 0;  // depth of the value, or of the array entry, next read
    std::vector<Open> open_;
    const RowsKey* watched_;
    std::optional<Rows>* rows_;
    bool inWatched_ = false;    // the last header opened the watched table
    bool watchedSeen_ = false;  // the watched key came, whatever its value
    Span span_;
};

/// Every key and string below `table`, checked for control characters.
void checkText(const toml::table& table, Faults& faults);

void checkNodeText(const toml::node& n, std::string_view key, Faults& faults) {
    if (const auto* s = n.as_string()) {
        const ControlAt bad = controlCharacter(s->get(), true);
        if (bad.index != std::string::npos) {
            faults.at(n.source(), "the text of '" + std::string(key) + "' holds the control character " +
                                      bad.shown + " (its " + ordinal(bad.index + 1) +
                                      " character); a scenario's text may not hold control characters");
        }
    } else if (const auto* a = n.as_array()) {
        for (const toml::node& e : *a)
            checkNodeText(e, key, faults);
    } else if (const auto* t = n.as_table()) {
        checkText(*t, faults);
    }
}

void checkText(const toml::table& table, Faults& faults) {
    for (auto&& [key, value] : table) {
        const ControlAt bad = controlCharacter(key.str(), false);
        if (bad.index != std::string::npos) {
            std::string shown;
            for (const char c : key.str())
                shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f
                             ? byteText(static_cast<unsigned char>(c))
                             : std::string(1, c);
            faults.at(key.source(), "the key '" + shown + "' holds the control character " + bad.shown +
                                        "; write keys without control characters");
            continue;
        }
        checkNodeText(value, key.str(), faults);
    }
}

}  // namespace

/// A number as a message says it: as printf's %g writes it, with six digits where those give the
/// number back and more where they do not, so a value just past a limit never shows as the limit
/// itself ("got 86400" for 86400.0000001).
std::string numberText(double v) {
    char buf[64];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v || !std::isfinite(v)) break;
    }
    return buf;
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
    at(where.begin.line, where.begin.column, message);
}

void Faults::at(uint32_t line, uint32_t column, const std::string& message) {
    if (lines_.size() >= kMaxFaultsShown) {
        ++unshown_;
        return;
    }
    lines_.push_back(placed(line, column, "error: " + message));
    placedFaults_.push_back({line, column, message});
}

void Faults::note(const toml::source_region& where, const std::string& message) {
    note(where.begin.line, where.begin.column, message);
}

void Faults::note(uint32_t line, uint32_t column, const std::string& message) {
    // Every note keeps its place, for a check that shows each at its line; the lines printed stop
    // at as many as the faults.
    placedNotes_.push_back({line, column, message});
    if (notes_.size() < kMaxFaultsShown) {
        notes_.push_back(placed(line, column, "note: " + message));
    } else {
        ++unshownNotes_;
    }
}

std::vector<std::string> Faults::notes() const {
    std::vector<std::string> all = notes_;
    if (unshownNotes_ > 0) {
        all.push_back(path_ + ": " + std::to_string(unshownNotes_) +
                      (unshownNotes_ == 1 ? " more note" : " more notes") + " not shown (only the first " +
                      std::to_string(kMaxFaultsShown) + " are)");
    }
    return all;
}

std::string Faults::text() const {
    std::string all;
    for (const std::string& l : lines_)
        all += (all.empty() ? "" : "\n") + l;
    if (unshown_ > 0) all += "\n" + path_ + ": " + unshownFaultsText(unshown_);
    return all;
}

std::string unshownFaultsText(size_t unshown) {
    return std::to_string(unshown) + (unshown == 1 ? " more error" : " more errors") +
           " not shown (only the first " + std::to_string(kMaxFaultsShown) +
           " are); the file is refused all the same, as the exit status says";
}

std::string Faults::placed(uint32_t lineNumber, uint32_t column, const std::string& message) const {
    // The parser quotes the character it stopped at, which may be a line break, a NUL or an
    // escape, and the file's name is the user's: both shown printable, so that every fault stays
    // on its one line and the terminal shows it as it is.
    return output::printable(path_) + ":" + std::to_string(lineNumber) + ":" + std::to_string(column) + ": " +
           output::printable(message);
}

namespace {

bool sizeReadable(std::string_view text, Faults& faults) {
    if (text.size() <= kMaxBytes) return true;
    faults.at(1, 1,
              "the file is " + std::to_string(text.size() / (1024 * 1024)) + " MiB; at most " +
                  std::to_string(kMaxBytes / (1024 * 1024)) + " MiB is read");
    return false;
}

}  // namespace

bool checkShape(std::string_view text, Faults& faults) {
    return sizeReadable(text, faults) && ShapeScan(text, faults).run();
}

std::optional<toml::table> parse(const std::string& text, const std::string& path, Faults& faults,
                                 const RowsKey* rowsKey, std::optional<Rows>* rows) {
    if (!sizeReadable(text, faults)) return std::nullopt;
    ShapeScan shape(text, faults, rowsKey, rows);
    if (!shape.run()) {
        if (rows != nullptr) rows->reset();
        return std::nullopt;
    }
    // Rows read by the scan are taken out of what the parser sees.
    std::string withoutRows;
    if (shape.rowsSpan().open != std::string_view::npos)
        withoutRows = withoutArray(text, shape.rowsSpan().open, shape.rowsSpan().close);
    std::optional<toml::table> doc;
    try {
        doc = toml::parse(withoutRows.empty() ? std::string_view(text) : std::string_view(withoutRows), path);
    } catch (const toml::parse_error& e) {
        // The parser decodes the text some way ahead of where it reads, so with the rows taken out
        // a fault further on (a byte that is not UTF-8) can come into view before the first one.
        // The fault named is the one the whole text gives.
        if (!withoutRows.empty()) {
            try {
                (void)toml::parse(std::string_view(text), path);
            } catch (const toml::parse_error& whole) {
                faults.at(whole.source(), "not valid TOML: " + std::string(whole.description()));
                return std::nullopt;
            }
        }
        faults.at(e.source(), "not valid TOML: " + std::string(e.description()));
        return std::nullopt;
    }
    const bool clean = !faults.any();
    checkText(*doc, faults);
    if (clean && faults.any()) return std::nullopt;
    return doc;
}

bool TableReader::known(std::string_view key) const {
    return std::find(known_.begin(), known_.end(), key) != known_.end();
}

const toml::node* TableReader::node(std::string_view key) {
    if (!known(key)) known_.emplace_back(key);
    return table_->get(key);
}

std::optional<double> TableReader::number(std::string_view key, bool required, double min, double max,
                                          std::string_view unit) {
    const toml::node* n = node(key);
    if (n == nullptr) return missing(key, required);
    double v = 0.0;
    if (const auto* i = n->as_integer()) {
        v = static_cast<double>(i->get());
    } else if (const auto* f = n->as_floating_point()) {
        v = f->get();
    } else {
        faults_.at(n->source(), name_ + " " + std::string(key) + " must be a number, got " + typeName(*n));
        return std::nullopt;
    }
    if (!std::isfinite(v) || v < min || v > max) {
        faults_.at(n->source(), name_ + " " + std::string(key) + " must be a number from " + numberText(min) +
                                    " to " + numberText(max) + (unit.empty() ? "" : " " + std::string(unit)) +
                                    ", got " + numberText(v));
        return std::nullopt;
    }
    return v;
}

std::optional<int64_t> TableReader::integer(std::string_view key, bool required, int64_t min, int64_t max) {
    const toml::node* n = node(key);
    if (n == nullptr) return missing(key, required);
    return integerOf(*n, key, min, max);
}

std::optional<int64_t> TableReader::integerOf(const toml::node& n, std::string_view key, int64_t min,
                                              int64_t max) {
    const auto* i = n.as_integer();
    if (i == nullptr) {
        faults_.at(n.source(), name_ + " " + std::string(key) + " must be an integer, got " + typeName(n));
        return std::nullopt;
    }
    if (i->get() < min || i->get() > max) {
        faults_.at(n.source(), name_ + " " + std::string(key) + " must be an integer from " +
                                   std::to_string(min) + " to " + std::to_string(max) + ", got " +
                                   std::to_string(i->get()));
        return std::nullopt;
    }
    return i->get();
}

std::optional<std::string> TableReader::string(std::string_view key, bool required) {
    const auto s = text(key, required);
    if (!s) return s;
    const ControlAt bad = controlCharacter(*s, false);
    if (bad.index == std::string::npos) return s;
    faults_.at(table_->get(key)->source(), name_ + " " + std::string(key) +
                                               " must be one line of text; its " + ordinal(bad.index + 1) +
                                               " character is " + bad.shown);
    return std::nullopt;
}

std::optional<std::string> TableReader::text(std::string_view key, bool required) {
    const toml::node* n = node(key);
    if (n == nullptr) return missing(key, required);
    if (const auto* s = n->as_string()) return s->get();
    faults_.at(n->source(), name_ + " " + std::string(key) + " must be a string, got " + typeName(*n));
    return std::nullopt;
}

std::optional<bool> TableReader::boolean(std::string_view key) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (const auto* b = n->as_boolean()) return b->get();
    faults_.at(n->source(), name_ + " " + std::string(key) + " must be true or false, got " + typeName(*n));
    return std::nullopt;
}

std::optional<std::vector<double>> TableReader::numbers(std::string_view keyName, bool required, size_t count,
                                                        double min, double max, const std::string& countWhy) {
    const std::string key(keyName);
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
    std::string list;  // the known keys in order, built at the first unknown one
    for (auto&& [key, value] : *table_) {
        if (known(key.str())) continue;
        if (list.empty()) {
            std::vector<std::string> sorted = known_;
            std::sort(sorted.begin(), sorted.end());
            for (const std::string& k : sorted)
                list += (list.empty() ? "" : ", ") + k;
        }
        faults_.at(key.source(), "unknown key '" + std::string(key.str()) + "' in " + name_ +
                                     " (known keys: " + list + ")");
    }
}

std::nullopt_t TableReader::missing(std::string_view key, bool required) {
    if (required) faults_.at(table_->source(), name_ + " needs the key '" + std::string(key) + "'");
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
