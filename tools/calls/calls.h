// The host-call codec: one value for each call a host makes on the plug-in, and the call-sequence
// text (`.seq`) that holds them, read and written here and nowhere else. The replay driver, the
// recorder of `railcab sim`, the host-call fuzzer and the scenario tests' driver all speak it.
//
// Call sequence format, one host call per line; `#` starts a comment, blank lines are ignored,
// fields are separated by spaces or tabs (a carriage return counts as a space):
//     spec <brakeNotches> <powerNotches> <cancelNotch> <mediumNotch> <cars>
//     init <mode>
//     power <n>          brake <n>          reverser <n>
//     keydown <k>        keyup <k>          horn <type>
//     dooropen           doorclose
//     signal <aspect>
//     beacon <type> <data> [<signal> <distance>]
//     frame <speed> <time> [at <location>]                   one Elapse call
//     frames <count> <speed> <time0> <dt> [at <location>]    count Elapse calls at time0, time0 + dt, ...
//     sound <slot>=<value> ...                               the host wrote into its own sound array
// Integers are int32 in decimal (a leading `-`, never a `+`). Speeds are decimal (45.5, -0.5,
// 1e-3) or the words nan, inf, -inf; they are read with correct rounding to single precision, so
// every platform sees the same bits. A `frames` line asks for 0 to kMaxFramesPerLine frames; its
// frame times run on as the host's int32 millisecond clock does: past 2147483647 they wrap to
// negative times.
//
// A session recorded in the simulator carries what the host passed beyond what the plug-in reads,
// so that a replay hands the plug-in the same bytes and a report can draw the run:
// - `at <location>` after a frame: the host's location of the train, m (a double, written with
//   the fewest digits that read back to the same value; nan, inf, -inf as for speeds). Without
//   it the location is 0, as in every sequence written before recordings were.
// - `<signal> <distance>` after a beacon: the beacon's signal section (an int32) and the
//   distance to it, m (a float, written as a speed). Without them both are 0.
// - a `sound` line: the host itself wrote these slots of the sound array (0 to 255, each once)
//   after the last frame, so the next frame starts from them, not from what the plug-in left.
// Each is written only where it holds something other than 0, so a sequence without any of them
// reads and writes as it always did. A sequence with a line that cannot be read is turned down whole, naming
// the line:
//     line 7: brake needs 1 field, got 2
//
// When written, the Elapse calls of a run at one speed whose clock steps evenly share one
// `frames` line. Every speed written reads back to the same float, bit for bit, -0.0, denormals
// and the largest float included, with one exception the words cannot carry: every NaN is
// written `nan` and reads back as the quiet NaN.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records.h"

namespace railcab::calls {

// One struct for each host call, named by its word in the sequence text. Two calls are equal when
// the plug-in would be handed the same bits: speeds compare by their bit patterns, so a NaN equals
// the same NaN and -0.0 differs from 0.0.
struct Spec {
    static constexpr std::string_view kWord = "spec";
    VehicleSpec vehicle;
    bool operator==(const Spec& o) const;
};
struct Init {
    static constexpr std::string_view kWord = "init";
    int32_t mode;
    bool operator==(const Init&) const = default;
};
struct Power {
    static constexpr std::string_view kWord = "power";
    int32_t notch;
    bool operator==(const Power&) const = default;
};
struct Brake {
    static constexpr std::string_view kWord = "brake";
    int32_t notch;
    bool operator==(const Brake&) const = default;
};
struct Reverser {
    static constexpr std::string_view kWord = "reverser";
    int32_t position;  ///< -1 backward, 0 neutral, 1 forward, as the host passes it
    bool operator==(const Reverser&) const = default;
};
struct KeyDown {
    static constexpr std::string_view kWord = "keydown";
    int32_t key;
    bool operator==(const KeyDown&) const = default;
};
struct KeyUp {
    static constexpr std::string_view kWord = "keyup";
    int32_t key;
    bool operator==(const KeyUp&) const = default;
};
struct Horn {
    static constexpr std::string_view kWord = "horn";
    int32_t type;
    bool operator==(const Horn&) const = default;
};
struct DoorOpen {
    static constexpr std::string_view kWord = "dooropen";
    bool operator==(const DoorOpen&) const = default;
};
struct DoorClose {
    static constexpr std::string_view kWord = "doorclose";
    bool operator==(const DoorClose&) const = default;
};
struct Signal {
    static constexpr std::string_view kWord = "signal";
    int32_t aspect;
    bool operator==(const Signal&) const = default;
};
struct Beacon {
    static constexpr std::string_view kWord = "beacon";
    int32_t type;
    int32_t data;
    int32_t signal = 0;     ///< the signal section the beacon belongs to, as the host passed it
    float distance = 0.0f;  ///< m to that signal, as the host passed it
    bool operator==(const Beacon& o) const;
};
/// One Elapse call.
struct Frame {
    static constexpr std::string_view kWord = "frame";
    float speed;            ///< km/h
    int32_t time;           ///< host clock, ms
    double location = 0.0;  ///< m, the host's location of the train
    bool operator==(const Frame& o) const;
};
/// `count` Elapse calls at one speed, the clock stepping by `dt` from `time0` (see frameTime).
struct Frames {
    static constexpr std::string_view kWord = "frames";
    int32_t count;          ///< 0..kMaxFramesPerLine
    float speed;            ///< km/h
    int32_t time0;          ///< host clock of the first frame, ms
    int32_t dt;             ///< ms from one frame to the next; may be 0 or negative
    double location = 0.0;  ///< m, the same for every frame of the line
    bool operator==(const Frames& o) const;
};
/// One slot of the host's sound array and the value the host wrote into it.
struct SlotValue {
    int32_t slot;  ///< 0..kSlotCount - 1
    int32_t value;
    bool operator==(const SlotValue&) const = default;
};
/// The host wrote into its own sound array after the last frame (a host that resets what it has
/// played, say): the slots in the order written, each slot once.
struct SoundWrite {
    static constexpr std::string_view kWord = "sound";
    std::vector<SlotValue> slots;  ///< 1..kSlotCount of them
    bool operator==(const SoundWrite&) const = default;
};

using Call = std::variant<Spec, Init, Power, Brake, Reverser, KeyDown, KeyUp, Horn, DoorOpen, DoorClose,
                          Signal, Beacon, Frame, Frames, SoundWrite>;

/// The vehicle state a host passes for a frame: speed and time, and the location in its first
/// eight bytes (a double, as hosts lay the record out), which the plug-in does not read.
VehicleState vehicleState(float speed, int32_t time, double location);
/// The location a host passed in a vehicle state.
double hostLocation(const VehicleState& state);

/// The most frames one `frames` line may ask for.
inline constexpr int32_t kMaxFramesPerLine = 10'000'000;

/// The host clock of frame `i` (from 0) of a run: time0 + i * dt on a wrapping int32 clock.
int32_t frameTime(const Frames& run, int32_t i);

/// How a speed is written. Both read back to the same float; the files already committed and
/// recorded use one each, and keep it.
enum class SpeedStyle {
    Shortest,    ///< the fewest digits that read back to the same float (0.3, 2.3999999)
    NineDigits,  ///< nine significant digits, printf's %.9g (0.300000012); `railcab sim --record`
};

/// A speed as a sequence writes it: decimal, or nan, inf, -inf.
std::string formatSpeed(float speed, SpeedStyle style = SpeedStyle::Shortest);
/// A location as a sequence writes it: the fewest digits that read back to the same double.
std::string formatLocation(double location);

/// The call's line, without the newline ("beacon 7 454545", "frames 3 0 100 50").
std::string formatLine(const Call& call, SpeedStyle style = SpeedStyle::Shortest);

/// What one line holds: a call, or nothing (a blank line or a comment), or why it holds neither.
struct ParsedLine {
    std::optional<Call> call;
    std::string error;  ///< empty when the line was read; else "brake needs 1 field, got 2"
};
ParsedLine parseLine(std::string_view line);

/// A whole sequence: every call in order, or, if any line cannot be read, no call and the first
/// bad line's error ("line 7: brake needs 1 field, got 2").
struct Sequence {
    std::vector<Call> calls;
    std::string error;  ///< empty when every line was read
};
/// The longest line read: the longest call is well under a hundred characters, and a file of one
/// endless line (a device's stream of zeros) must not be read into memory whole.
inline constexpr size_t kMaxLineBytes = 64 * 1024;
/// The most of a call sequence read from a stream: hours of frames are a few tens of MiB.
inline constexpr uint64_t kMaxSequenceBytes = uint64_t{256} << 20;

/// Lines end at '\n'; a last line without one is read too. A byte-order mark before the first
/// line (as some Windows editors write) is skipped.
Sequence readSequence(std::string_view text);
/// As above, from a stream read to its end; a failing stream gives "read error after line N", a
/// line longer than kMaxLineBytes or a stream past kMaxSequenceBytes an error saying so.
Sequence readSequence(std::istream& in);

/// Writes calls as a sequence, one line each, except that consecutive Elapse calls at the same
/// speed and location (bit for bit) whose clock steps evenly are folded into one `frames` line. A `frames`
/// call is taken as its frames, so it may join the frames around it. Nothing is written until a call is; the
/// run of frames in hand is written when another call or comment comes, on flush() and on destruction.
class Writer {
public:
    explicit Writer(std::ostream& out, SpeedStyle style = SpeedStyle::Shortest);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const Call& call);
    /// A comment line, "# text"; `text` is one line.
    void comment(std::string_view text);
    void flush();

private:
    void frame(float speed, int32_t time, double location);
    void writeLine(const Call& call);

    std::ostream& out_;
    SpeedStyle style_;
    Frames run_{0, 0.0f, 0, 0, 0.0};  ///< the frames in hand; count 0 when none
    int32_t last_ = 0;                ///< the clock of the last frame in hand
    std::string line_;                ///< the line being written, its room kept from one to the next
};

/// The calls as the Writer writes them.
std::string writeSequence(const std::vector<Call>& calls, SpeedStyle style = SpeedStyle::Shortest);

}  // namespace railcab::calls
