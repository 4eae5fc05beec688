// The host-call codec: a call's line, one line read back into a call, whole sequences in and out.
#include "calls/calls.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <type_traits>

#include "output/files.h"

namespace railcab::calls {

// The five vehicle fields are compared by hand. A further field would have to be added here and to
// the Spec versions of appendFields, readFields and kFieldCount, or two different specs would
// compare equal and the field would be lost in the text.
bool Spec::operator==(const Spec& o) const {
    return vehicle.brakeNotches == o.vehicle.brakeNotches && vehicle.powerNotches == o.vehicle.powerNotches &&
           vehicle.cancelNotch == o.vehicle.cancelNotch && vehicle.mediumNotch == o.vehicle.mediumNotch &&
           vehicle.cars == o.vehicle.cars;
}

namespace {
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
}  // namespace

bool Beacon::operator==(const Beacon& o) const {
    return type == o.type && data == o.data && signal == o.signal && sameBits(distance, o.distance);
}

bool Frame::operator==(const Frame& o) const {
    return sameBits(speed, o.speed) && time == o.time && sameBits(location, o.location);
}

bool Frames::operator==(const Frames& o) const {
    return count == o.count && sameBits(speed, o.speed) && time0 == o.time0 && dt == o.dt &&
           sameBits(location, o.location);
}

VehicleState vehicleState(float speed, int32_t time, double location) {
    VehicleState v{};
    static_assert(sizeof v.unread0 == sizeof location);
    std::memcpy(v.unread0, &location, sizeof location);
    v.speed = speed;
    v.time = time;
    return v;
}

double hostLocation(const VehicleState& state) {
    double location = 0.0;
    std::memcpy(&location, state.unread0, sizeof location);
    return location;
}

int32_t frameTime(const Frames& run, int32_t i) {
    // The host's clock is an int32 of milliseconds: it wraps, it does not stop.
    const uint32_t step = static_cast<uint32_t>(run.dt) * static_cast<uint32_t>(i);
    // The product and the sum are taken in unsigned arithmetic, where overflow is defined to wrap;
    // in int32 it would be undefined behaviour. With time0 2147483647, dt 1 and i 1 the result is
    // -2147483648. A negative dt works too: time0 100, dt -50 and i 2 give 0.
    return static_cast<int32_t>(static_cast<uint32_t>(run.time0) + step);
}

namespace {

// ---- writing ----

// The line is built in place, with no text of its own per field: a recorder writes one a frame.
void appendNumber(std::string& s, int32_t v) {
    char buf[12];
    s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void appendInt(std::string& s, int32_t v) {
    s += ' ';
    appendNumber(s, v);
}

/// The words of a value that is no number (nan, inf, -inf), appended; false for a finite value.
bool appendNonFinite(std::string& s, double v) {
    if (std::isnan(v)) {
        s += "nan";
    } else if (std::isinf(v)) {
        s += v > 0 ? "inf" : "-inf";
    } else {
        return false;
    }
    return true;
}

void appendSpeed(std::string& s, float speed, SpeedStyle style) {
    if (!appendNonFinite(s, static_cast<double>(speed))) {
        std::array<char, 32> buf{};
        // Either way as printf would write it in the C locale, whatever the program's locale.
        const auto r = style == SpeedStyle::Shortest
                           ? std::to_chars(buf.data(), buf.data() + buf.size(), speed)
                           : std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<double>(speed),
                                           std::chars_format::general, 9);
        s.append(buf.data(), r.ptr);
    }
}

void appendLocationText(std::string& s, double location) {
    if (!appendNonFinite(s, location)) {
        std::array<char, 40> buf{};
        s.append(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), location).ptr);
    }
}

void appendFields(std::string& s, const Spec& c, SpeedStyle) {
    appendInt(s, c.vehicle.brakeNotches);
    appendInt(s, c.vehicle.powerNotches);
    appendInt(s, c.vehicle.cancelNotch);
    appendInt(s, c.vehicle.mediumNotch);
    appendInt(s, c.vehicle.cars);
}
void appendFields(std::string& s, const Init& c, SpeedStyle) { appendInt(s, c.mode); }
void appendFields(std::string& s, const Power& c, SpeedStyle) { appendInt(s, c.notch); }
void appendFields(std::string& s, const Brake& c, SpeedStyle) { appendInt(s, c.notch); }
void appendFields(std::string& s, const Reverser& c, SpeedStyle) { appendInt(s, c.position); }
void appendFields(std::string& s, const KeyDown& c, SpeedStyle) { appendInt(s, c.key); }
void appendFields(std::string& s, const KeyUp& c, SpeedStyle) { appendInt(s, c.key); }
void appendFields(std::string& s, const Horn& c, SpeedStyle) { appendInt(s, c.type); }
void appendFields(std::string&, const DoorOpen&, SpeedStyle) {}
void appendFields(std::string&, const DoorClose&, SpeedStyle) {}
void appendFields(std::string& s, const Signal& c, SpeedStyle) { appendInt(s, c.aspect); }
void appendFields(std::string& s, const Beacon& c, SpeedStyle style) {
    appendInt(s, c.type);
    appendInt(s, c.data);
    // What the plug-in does not read is written only where a host passed something.
    if (c.signal != 0 || !sameBits(c.distance, 0.0f)) {
        appendInt(s, c.signal);
        s += ' ';
        appendSpeed(s, c.distance, style);
    }
}
void appendLocation(std::string& s, double location) {
    if (sameBits(location, 0.0)) return;
    s += " at ";
    appendLocationText(s, location);
}
void appendFields(std::string& s, const Frame& c, SpeedStyle style) {
    s += ' ';
    appendSpeed(s, c.speed, style);
    appendInt(s, c.time);
    appendLocation(s, c.location);
}
void appendFields(std::string& s, const Frames& c, SpeedStyle style) {
    appendInt(s, c.count);
    s += ' ';
    appendSpeed(s, c.speed, style);
    appendInt(s, c.time0);
    appendInt(s, c.dt);
    appendLocation(s, c.location);
}
void appendFields(std::string& s, const SoundWrite& c, SpeedStyle) {
    for (const SlotValue& v : c.slots) {
        appendInt(s, v.slot);
        s += '=';
        appendNumber(s, v.value);
    }
}

// ---- reading ----

std::vector<std::string_view> splitFields(std::string_view line) {
    // The fields are views into `line`, not copies, so they are valid only as long as the text
    // behind it.
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        // After trailing blanks both indexes stand at the end of the line. The test keeps an empty
        // field out, so "brake 3 " has two fields and not three.
        if (j > i) fields.push_back(line.substr(i, j - i));
        i = j;
    }
    return fields;
}

/// A field as a message quotes it: a control character (a NUL, an escape) as \xNN, so that the
/// message shows what the file holds and the terminal is not steered by it.
std::string quoted(std::string_view field) {
    std::string out = "'";
    out += output::printable(field);
    out += '\'';
    return out;
}

/// How a number field read: as a number, as a number too large or too small for its type, or not.
enum class Read { Ok, OutOfRange, NotANumber };

// The whole field must be digits with an optional minus. The leftover test comes first because
// from_chars steps over all the digits of a number that is too large: 99999999999 ends at the
// field's end and is OutOfRange, while 99999999999x leaves the x and is NotANumber. On failure v
// keeps its old value.
Read parseInt(std::string_view s, int32_t& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (p != end) return Read::NotANumber;
    if (ec == std::errc::result_out_of_range) return Read::OutOfRange;
    return ec == std::errc() ? Read::Ok : Read::NotANumber;
}

/// A plain decimal (digits, one point, an exponent; no words, hex or a second sign), read with
/// correct rounding to a float or a double. A decimal beyond the largest (1e39 for a float) or
/// closer to 0 than the smallest (1e-50) is out of range.
template <class Number>
Read parseDecimal(std::string_view s, Number& v) {
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
        if (!ok) return Read::NotANumber;
    }
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v, std::chars_format::general);
    if (p != end) return Read::NotANumber;
    if (ec == std::errc::result_out_of_range) return Read::OutOfRange;
    return ec == std::errc() ? Read::Ok : Read::NotANumber;
}

// from_chars rounds correctly to the nearest float, the same on every platform; the C library's
// strtof is not equally trustworthy everywhere.
Read parseSpeed(std::string_view s, float& v) {
    if (s == "nan") {
        v = std::numeric_limits<float>::quiet_NaN();
        return Read::Ok;
    }
    if (s == "inf") {
        v = std::numeric_limits<float>::infinity();
        return Read::Ok;
    }
    if (s == "-inf") {
        v = -std::numeric_limits<float>::infinity();
        return Read::Ok;
    }
    return parseDecimal(s, v);
}

Read parseLocation(std::string_view s, double& v) {
    if (s == "nan" || s == "inf" || s == "-inf") {
        float word = 0.0f;
        parseSpeed(s, word);
        v = static_cast<double>(word);
        return Read::Ok;
    }
    return parseDecimal(s, v);
}

/// The fields after a call's word, read in order; the first that does not read leaves `why`.
class FieldReader {
public:
    // Keeps a reference, so `fields` must outlive the reader. The methods index without a bounds
    // check: parseCall compares the number of fields with kFieldCount before it makes a reader,
    // and readFields must take exactly that many.
    explicit FieldReader(const std::vector<std::string_view>& fields) : fields_(fields) {}

    bool integer(std::string_view what, int32_t& v) {
        const Read r = parseInt(fields_[next_], v);
        if (r == Read::Ok) {
            ++next_;
            return true;
        }
        why = std::string(what) + " " + quoted(fields_[next_]) +
              (r == Read::OutOfRange ? " is out of range: a 32-bit integer is from -2147483648 to 2147483647"
                                     : " is not a 32-bit integer");
        return false;
    }
    bool speed(float& v, std::string_view what = "speed") {
        const Read r = parseSpeed(fields_[next_], v);
        if (r == Read::Ok) {
            ++next_;
            return true;
        }
        why =
            std::string(what) + " " + quoted(fields_[next_]) +
            (r == Read::OutOfRange
                 ? " is out of range: a speed is a float, 0 or from 1.4e-45 to 3.4e38 in size, or nan, inf, "
                   "-inf"
                 : " is not a decimal number, nan, inf or -inf");
        return false;
    }

    bool location(double& v) {
        const Read r = parseLocation(fields_[next_], v);
        if (r == Read::Ok) {
            ++next_;
            return true;
        }
        why = "location " + quoted(fields_[next_]) +
              (r == Read::OutOfRange ? " is out of range for a double"
                                     : " is not a decimal number, nan, inf or -inf");
        return false;
    }
    /// `at <location>` where the line goes on, else 0.
    bool optionalLocation(double& v) {
        v = 0.0;
        if (next_ == fields_.size()) return true;
        if (fields_[next_] != "at") {
            why = "expected 'at' and a location after the frame's fields, got " + quoted(fields_[next_]);
            return false;
        }
        ++next_;
        return location(v);
    }
    bool more() const { return next_ < fields_.size(); }
    /// One `slot=value` field.
    bool slotValue(SlotValue& v) {
        const std::string_view f = fields_[next_];
        const size_t eq = f.find('=');
        if (eq == std::string_view::npos || parseInt(f.substr(0, eq), v.slot) != Read::Ok || v.slot < 0 ||
            v.slot >= kSlotCount || parseInt(f.substr(eq + 1), v.value) != Read::Ok) {
            why = "sound slot " + quoted(f) +
                  " is not <slot>=<value> with a slot from 0 to 255 and a 32-bit value";
            return false;
        }
        ++next_;
        return true;
    }

    std::string why;

private:
    const std::vector<std::string_view>& fields_;
    size_t next_ = 1;  // fields_[0] is the word
};

// How many fields follow each call's word.
template <class T>
constexpr size_t kFieldCount = 1;
template <>
constexpr size_t kFieldCount<Spec> = 5;
template <>
constexpr size_t kFieldCount<DoorOpen> = 0;
template <>
constexpr size_t kFieldCount<DoorClose> = 0;
template <>
constexpr size_t kFieldCount<Beacon> = 2;
template <>
constexpr size_t kFieldCount<Frame> = 2;
template <>
constexpr size_t kFieldCount<Frames> = 4;
template <>
constexpr size_t kFieldCount<SoundWrite> = 1;
// How many fields each call may have at most, where a call takes optional fields.
template <class T>
constexpr size_t kMaxFieldCount = kFieldCount<T>;
template <>
constexpr size_t kMaxFieldCount<Beacon> = 4;
template <>
constexpr size_t kMaxFieldCount<Frame> = 4;
template <>
constexpr size_t kMaxFieldCount<Frames> = 6;
template <>
constexpr size_t kMaxFieldCount<SoundWrite> = kSlotCount;
// Whether the fields between the least and the most come in pairs.
template <class T>
constexpr bool kFieldsInPairs = !std::is_same_v<T, SoundWrite>;

bool readFields(FieldReader& r, Spec& c) {
    return r.integer("brakeNotches", c.vehicle.brakeNotches) &&
           r.integer("powerNotches", c.vehicle.powerNotches) &&
           r.integer("cancelNotch", c.vehicle.cancelNotch) &&
           r.integer("mediumNotch", c.vehicle.mediumNotch) && r.integer("cars", c.vehicle.cars);
}
bool readFields(FieldReader& r, Init& c) { return r.integer(Init::kWord, c.mode); }
bool readFields(FieldReader& r, Power& c) { return r.integer(Power::kWord, c.notch); }
bool readFields(FieldReader& r, Brake& c) { return r.integer(Brake::kWord, c.notch); }
bool readFields(FieldReader& r, Reverser& c) { return r.integer(Reverser::kWord, c.position); }
bool readFields(FieldReader& r, KeyDown& c) { return r.integer(KeyDown::kWord, c.key); }
bool readFields(FieldReader& r, KeyUp& c) { return r.integer(KeyUp::kWord, c.key); }
bool readFields(FieldReader& r, Horn& c) { return r.integer(Horn::kWord, c.type); }
bool readFields(FieldReader&, DoorOpen&) { return true; }
bool readFields(FieldReader&, DoorClose&) { return true; }
bool readFields(FieldReader& r, Signal& c) { return r.integer(Signal::kWord, c.aspect); }
bool readFields(FieldReader& r, Beacon& c) {
    if (!r.integer("beacon type", c.type) || !r.integer("beacon data", c.data)) return false;
    if (!r.more()) return true;
    return r.integer("beacon signal", c.signal) && r.speed(c.distance, "beacon distance");
}
bool readFields(FieldReader& r, Frame& c) {
    return r.speed(c.speed) && r.integer("time", c.time) && r.optionalLocation(c.location);
}
bool readFields(FieldReader& r, SoundWrite& c) {
    std::array<bool, kSlotCount> seen{};
    while (r.more()) {
        SlotValue v{};
        if (!r.slotValue(v)) return false;
        if (seen[static_cast<size_t>(v.slot)]) {
            r.why = "sound slot " + std::to_string(v.slot) + " is written twice";
            return false;
        }
        seen[static_cast<size_t>(v.slot)] = true;
        c.slots.push_back(v);
    }
    return true;
}
bool readFields(FieldReader& r, Frames& c) {
    if (!r.integer("count", c.count)) return false;
    if (c.count < 0 || c.count > kMaxFramesPerLine) {
        r.why =
            "frame count " + std::to_string(c.count) + " is outside 0.." + std::to_string(kMaxFramesPerLine);
        return false;
    }
    return r.speed(c.speed) && r.integer("time", c.time0) && r.integer("dt", c.dt) &&
           r.optionalLocation(c.location);
}

/// The call named by `fields[0]`, tried against each kind of call in turn.
template <size_t I = 0>
ParsedLine parseCall(const std::vector<std::string_view>& fields) {
    if constexpr (I == std::variant_size_v<Call>) {
        return {std::nullopt, "unknown call " + quoted(fields[0])};
    } else {
        using T = std::variant_alternative_t<I, Call>;
        if (fields[0] != T::kWord) return parseCall<I + 1>(fields);
        constexpr size_t want = kFieldCount<T>;
        constexpr size_t most = kMaxFieldCount<T>;
        const size_t got = fields.size() - 1;
        const bool fits = got == want || (got > want && got <= most && (!kFieldsInPairs<T> || got == most));
        if (!fits) {
            std::string counts = std::to_string(want);
            if constexpr (most != want) {
                counts += kFieldsInPairs<T> ? " or " : " to ";
                counts += std::to_string(most);
            }
            return {std::nullopt, std::string(T::kWord) + " needs " + counts + " field" +
                                      (most == 1 ? "" : "s") + ", got " + std::to_string(got)};
        }
        T call{};
        FieldReader reader(fields);
        if (!readFields(reader, call)) return {std::nullopt, reader.why};
        return {Call{call}, {}};
    }
}

/// Reads line after line from `next(line)` until it returns false; stops at the first bad line.
template <class NextLine>
Sequence readLines(NextLine next, long& lineNumber) {
    Sequence seq;
    std::string_view line;
    lineNumber = 0;
    while (next(line)) {
        ++lineNumber;
        if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        ParsedLine parsed = parseLine(line);
        if (!parsed.error.empty()) {
            return {{}, "line " + std::to_string(lineNumber) + ": " + parsed.error};
        }
        if (parsed.call) seq.calls.push_back(*parsed.call);
    }
    return seq;
}

}  // namespace

std::string formatSpeed(float speed, SpeedStyle style) {
    std::string s;
    appendSpeed(s, speed, style);
    return s;
}

std::string formatLocation(double location) {
    std::string s;
    appendLocationText(s, location);
    return s;
}

namespace {

/// The call's line appended to `s`.
void appendLine(std::string& s, const Call& call, SpeedStyle style) {
    std::visit(
        [&](const auto& c) {
            s += c.kWord;
            appendFields(s, c, style);
        },
        call);
}

}  // namespace

std::string formatLine(const Call& call, SpeedStyle style) {
    std::string s;
    appendLine(s, call, style);
    return s;
}

ParsedLine parseLine(std::string_view line) {
    // The comment may start inside a field: "brake 3#full" reads as brake 3.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.empty()) return {};
    return parseCall(fields);
}

Sequence readSequence(std::string_view text) {
    size_t at = 0;
    long lineNumber = 0;
    return readLines(
        [&](std::string_view& line) {
            if (at >= text.size()) return false;
            // Without a newline find gives npos, which min cuts to the text's end. In a text of
            // "a", newline, "b" the lines end at 1 and 3, and `at` goes to 2 and then 4, past the
            // end. A text that ends in a newline leaves `at` at its size, so no empty line
            // follows.
            const size_t end = std::min(text.find('\n', at), text.size());
            line = text.substr(at, end - at);
            at = end + 1;
            return true;
        },
        lineNumber);
}

Sequence readSequence(std::istream& in) {
    // A line at a time, no longer than the limit, and no further into the stream than the limit:
    // a line that never ends is refused once it is longer than any call could be.
    std::vector<char> chars(kMaxLineBytes + 1);
    long lineNumber = 0;
    uint64_t total = 0;
    std::string limitError;
    Sequence seq = readLines(
        [&](std::string_view& line) {
            in.getline(chars.data(), static_cast<std::streamsize>(chars.size()));
            const auto got = static_cast<size_t>(in.gcount());
            if (in.fail() && !in.bad() && !in.eof()) {
                limitError = "line " + std::to_string(lineNumber + 1) + " is longer than " +
                             std::to_string(kMaxLineBytes / 1024) + " KiB; no call is that long";
                return false;
            }
            if (in.fail()) return false;
            total += got;
            if (total > kMaxSequenceBytes) {
                limitError = "the call sequence holds more than " + std::to_string(kMaxSequenceBytes >> 20) +
                             " MiB, which is more than is read";
                return false;
            }
            line = std::string_view(chars.data(), in.eof() ? got : got - 1);
            return true;
        },
        lineNumber);
    if (!limitError.empty()) return {{}, limitError};
    if (seq.error.empty() && in.bad()) return {{}, "read error after line " + std::to_string(lineNumber)};
    return seq;
}

Writer::Writer(std::ostream& out, SpeedStyle style) : out_(out), style_(style) {}

// The stream is held by reference and must still exist here, since a pending run is written now.
Writer::~Writer() { flush(); }

void Writer::write(const Call& call) {
    if (const auto* f = std::get_if<Frame>(&call)) {
        frame(f->speed, f->time, f->location);
    } else if (const auto* run = std::get_if<Frames>(&call)) {
        for (int32_t i = 0; i < run->count; ++i)
            frame(run->speed, frameTime(*run, i), run->location);
    } else {
        flush();
        writeLine(call);
    }
}

void Writer::comment(std::string_view text) {
    flush();
    out_ << "# " << text << '\n';
}

void Writer::frame(float speed, int32_t time, double location) {
    // The step on the wrapping clock, as frameTime counts it.
    const auto step = static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(last_));
    const bool sameSpeed = sameBits(speed, run_.speed) && sameBits(location, run_.location);
    if (run_.count > 0 && sameSpeed && run_.count < kMaxFramesPerLine &&
        (run_.count == 1 || step == run_.dt)) {
        run_.dt = step;
        ++run_.count;
        last_ = time;
        return;
    }
    flush();
    run_ = Frames{1, speed, time, 0, location};
    last_ = time;
}

void Writer::writeLine(const Call& call) {
    line_.clear();
    appendLine(line_, call, style_);
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void Writer::flush() {
    if (run_.count == 1) {
        writeLine(Frame{run_.speed, run_.time0, run_.location});
    } else if (run_.count > 1) {
        writeLine(run_);
    }
    run_.count = 0;
}

std::string writeSequence(const std::vector<Call>& calls, SpeedStyle style) {
    std::ostringstream out;
    {
        // The inner block ends the Writer's life before str() is taken; otherwise a run at the end
        // would be missing from the text.
        Writer writer(out, style);
        for (const Call& c : calls)
            writer.write(c);
    }
    return out.str();
}

}  // namespace railcab::calls
