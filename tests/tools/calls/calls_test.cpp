// The host-call codec: every call survives its line, every speed its bits, every committed call
// sequence its reading and writing; runs of frames fold into `frames` lines; a bad line is named.
#include "calls/calls.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace railcab::calls {

// A call shows as its line when a check fails.
void PrintTo(const Call& call, std::ostream* os) { *os << formatLine(call); }

namespace {

// The two ends of the 32-bit range. The tables below use them to show that integer fields take the
// full range, the lowest value included, whose size has no positive int32 counterpart.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

/// The calls with every `frames` call spelled out as its Elapse calls: what the plug-in sees.
std::vector<Call> elapseCalls(const std::vector<Call>& calls) {
    // Two sequences that fold their frames differently become equal once expanded here, so the
    // tests compare these lists where the line breaks may differ. Frames{3, 5.0f, 20, 20} becomes
    // three Frame calls at 20, 40 and 60; a run with a count of 0 adds nothing.
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (const auto* run = std::get_if<Frames>(&c)) {
            for (int32_t i = 0; i < run->count; ++i)
                out.push_back(Frame{run->speed, frameTime(*run, i), run->location});
        } else {
            // Other calls, single Frame calls among them, keep their place in the order, since a
            // key press between two frames must stay between them.
            out.push_back(c);
        }
    }
    return out;
}

// One table drives both directions: the call must format to exactly this text, and the text must
// parse back to an equal call. A new kind of call needs a row here to be covered in both.
TEST(Calls, EveryKindFormatsToItsLineAndReadsBack) {
    struct Case {
        Call call;
        const char* line;
    };
    // The optional fields show in the text when they are set: Beacon{7, 454545} takes two fields,
    // and with the last two given it takes four. A distance of -0 still counts as given and keeps
    // its sign. Frames{0, ...} has a line of its own here, although the writer drops such a call
    // from a sequence.
    const Case kCases[] = {
        {Spec{{7, 5, 1, 4, 8}}, "spec 7 5 1 4 8"},
        {Spec{{kMin, kMax, -1, 0, kMin}}, "spec -2147483648 2147483647 -1 0 -2147483648"},
        {Init{1}, "init 1"},
        {Power{kMax}, "power 2147483647"},
        {Brake{-2}, "brake -2"},
        {Reverser{-1}, "reverser -1"},
        {KeyDown{10}, "keydown 10"},
        {KeyUp{13}, "keyup 13"},
        {Horn{0}, "horn 0"},
        {DoorOpen{}, "dooropen"},
        {DoorClose{}, "doorclose"},
        {Signal{112}, "signal 112"},
        {Beacon{7, 454545}, "beacon 7 454545"},
        {Beacon{kMin, kMax}, "beacon -2147483648 2147483647"},
        {Frame{45.5f, 100}, "frame 45.5 100"},
        {Frame{-0.5f, kMin}, "frame -0.5 -2147483648"},
        {Frames{3, 0.0f, 2147483600, 50}, "frames 3 0 2147483600 50"},
        {Frames{kMaxFramesPerLine, 12.25f, -100, -7}, "frames 10000000 12.25 -100 -7"},
        {Frames{0, 1.0f, 0, 0}, "frames 0 1 0 0"},
        // What a recording carries beyond what the plug-in reads.
        {Beacon{7, 454545, 3, 120.5f}, "beacon 7 454545 3 120.5"},
        {Beacon{7, 1, 0, -0.0f}, "beacon 7 1 0 -0"},
        {Frame{45.5f, 100, 1234.5678}, "frame 45.5 100 at 1234.5678"},
        {Frame{0.0f, 0, -0.1}, "frame 0 0 at -0.1"},
        {Frame{0.0f, 0, 1e300}, "frame 0 0 at 1e+300"},
        {Frames{3, 0.0f, 100, 20, 512.25}, "frames 3 0 100 20 at 512.25"},
        {SoundWrite{{{3, 2}, {0, -10000}, {255, kMin}}}, "sound 3=2 0=-10000 255=-2147483648"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(formatLine(c.call), c.line);
        const ParsedLine back = parseLine(c.line);
        EXPECT_EQ(back.error, "") << c.line;
        // ASSERT and not EXPECT, because the next check dereferences the optional, which is
        // undefined when no call came back.
        ASSERT_TRUE(back.call.has_value()) << c.line;
        EXPECT_EQ(*back.call, c.call) << c.line;
    }
}

TEST(Calls, CommentsBlankLinesAndSpacingAreNotCalls) {
    // parseLine has three outcomes: a call, an error, or neither. These lines must give the third,
    // or a caption in a sequence would be reported as a bad line.
    for (const char* line : {"", "   ", "\t\r", "# power 3", "   # a caption"}) {
        const ParsedLine p = parseLine(line);
        EXPECT_FALSE(p.call.has_value()) << line;
        EXPECT_EQ(p.error, "") << line;
    }
    // Everything that may surround the fields at once: a leading tab, doubled spaces, a tab as
    // separator, a comment behind the call and a carriage return at the end.
    const ParsedLine p = parseLine("\tbeacon  7\t50006000 # stopping point\r");
    ASSERT_TRUE(p.call.has_value()) << p.error;
    EXPECT_EQ(*p.call, Call(Beacon{7, 50006000}));
}

// Each speed in both styles, and what each must read back to: the same bits.
TEST(Calls, SpeedsKeepTheirBitsInBothStyles) {
    struct Case {
        float speed;
        const char* shortest;
        const char* nineDigits;
    };
    // The rows sit where a decimal text is most likely to lose a bit. 0x007fffff has a zero
    // exponent and all 23 mantissa bits set; the next float up is numeric_limits::min(). Their
    // shortest texts, 1.1754942e-38 and 1.1754944e-38, differ in the last digit alone, so a writer
    // that dropped one digit would merge them.
    const Case kCases[] = {
        {0.0f, "0", "0"},
        {-0.0f, "-0", "-0"},
        {0.3f, "0.3", "0.300000012"},
        {2.3999999f, "2.3999999", "2.39999986"},
        {45.5f, "45.5", "45.5"},
        {1e-45f, "1e-45", "1.40129846e-45"},  // the smallest denormal
        {-1e-45f, "-1e-45", "-1.40129846e-45"},
        {std::bit_cast<float>(0x007fffffu), "1.1754942e-38", "1.17549421e-38"},  // the largest denormal
        {std::numeric_limits<float>::min(), "1.1754944e-38", "1.17549435e-38"},
        {std::numeric_limits<float>::max(), "3.4028235e+38", "3.40282347e+38"},
        {-std::numeric_limits<float>::max(), "-3.4028235e+38", "-3.40282347e+38"},
        {std::numeric_limits<float>::infinity(), "inf", "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf", "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan", "nan"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(formatSpeed(c.speed, SpeedStyle::Shortest), c.shortest);
        EXPECT_EQ(formatSpeed(c.speed, SpeedStyle::NineDigits), c.nineDigits);
        // Both texts go through the same reader, which is not told the style: a frame line may
        // hold either.
        for (const char* written : {c.shortest, c.nineDigits}) {
            const ParsedLine p = parseLine(std::string("frame ") + written + " 0");
            ASSERT_TRUE(p.call.has_value()) << written << ": " << p.error;
            // The bits are compared, not the values: 0.0f == -0.0f would hide a lost sign, and a
            // NaN never equals itself, so the last row would fail even when read correctly.
            EXPECT_EQ(std::bit_cast<uint32_t>(std::get<Frame>(*p.call).speed),
                      std::bit_cast<uint32_t>(c.speed))
                << written;
        }
    }
}

// A NaN of any sign or payload is written `nan`, which reads back as the quiet NaN: the words
// carry no payload.
TEST(Calls, EveryNanIsWrittenNanAndReadsBackQuiet) {
    // A positive quiet NaN, a negative quiet one, a signaling one with the smallest payload, and
    // one with every payload bit set.
    for (const uint32_t bits : {0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7fffffffu}) {
        const float nan = std::bit_cast<float>(bits);
        EXPECT_EQ(formatSpeed(nan, SpeedStyle::Shortest), "nan");
        EXPECT_EQ(formatSpeed(nan, SpeedStyle::NineDigits), "nan");
    }
    const ParsedLine p = parseLine("frame nan 0");
    ASSERT_TRUE(p.call.has_value());
    EXPECT_EQ(std::bit_cast<uint32_t>(std::get<Frame>(*p.call).speed),
              std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()));
}

// Spread over every exponent and many mantissas: both styles read back to the same bits, and
// nine digits are exactly printf's "%.9g", the text every recording of `railcab sim` has had.
TEST(Calls, EveryFloatReadsBackAndNineDigitsIsPrintfs) {
    // The counter has 64 bits because a 32-bit one would wrap to 0 before it could exceed
    // 0xffffffff, and the loop would not end. The step gives about 65,500 samples, some 128 for
    // each exponent of either sign (2^23 patterns / 65521), and being odd it keeps the low
    // mantissa bits changing.
    for (uint64_t b = 0; b <= 0xffffffffu; b += 65521) {
        const float v = std::bit_cast<float>(static_cast<uint32_t>(b));
        // True for a NaN alone. NaNs are left out because their payload is not written, so their
        // bits need not come back.
        if (v != v) continue;
        // The longest text "%.9g" gives for a finite float has 15 characters, as in
        // -1.23456789e-38, so 32 bytes hold it with its NUL.
        char printf9[32];
        std::snprintf(printf9, sizeof printf9, "%.9g", static_cast<double>(v));
        const std::string nine = formatSpeed(v, SpeedStyle::NineDigits);
        // C lets printf spell an infinity as inf or infinity, so its text is no measure for the
        // codec's own word.
        if (!std::isinf(v)) {
            ASSERT_EQ(nine, printf9) << std::hex << b;
        }
        for (const std::string& written : {formatSpeed(v, SpeedStyle::Shortest), nine}) {
            const ParsedLine p = parseLine("frame " + written + " 0");
            ASSERT_TRUE(p.call.has_value()) << written << ": " << p.error;
            // ASSERT stops at the first float that fails; with EXPECT, one mistake in the codec
            // could print tens of thousands of failures.
            ASSERT_EQ(std::bit_cast<uint32_t>(std::get<Frame>(*p.call).speed), static_cast<uint32_t>(b))
                << written;
        }
    }
}

TEST(CallWriter, FoldsFramesAtOneSpeedAndAnEvenStepIntoOneLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Call> calls;
        const char* text;
    };
    // A run is held together by its speed, its location and the step between its first two frames.
    // In the change-of-step row, 0 and 10 set a step of 10; the next frame comes at 30 instead of
    // 20, so it opens a new run, whose step of 20 is set by the frame at 50. The wrap row adds 50
    // to 2147483600, which is 2147483650, or -2147483646 as an int32.
    const Case kCases[] = {
        {"one frame", {Frame{0.0f, 100}}, "frame 0 100\n"},
        {"an even step", {Frame{0.0f, 100}, Frame{0.0f, 120}, Frame{0.0f, 140}}, "frames 3 0 100 20\n"},
        {"a change of step starts a new run",
         {Frame{1.0f, 0}, Frame{1.0f, 10}, Frame{1.0f, 30}, Frame{1.0f, 50}},
         "frames 2 1 0 10\nframes 2 1 30 20\n"},
        {"a change of speed starts a new run",
         {Frame{1.0f, 0}, Frame{1.0f, 10}, Frame{1.5f, 20}},
         "frames 2 1 0 10\nframe 1.5 20\n"},
        {"0.0 and -0.0 are two speeds", {Frame{0.0f, 0}, Frame{-0.0f, 10}}, "frame 0 0\nframe -0 10\n"},
        {"a NaN joins the same NaN", {Frame{nan, 0}, Frame{nan, 10}}, "frames 2 nan 0 10\n"},
        {"a standing clock and a clock going back",
         {Frame{2.0f, 900}, Frame{2.0f, 900}, Frame{3.0f, 900}, Frame{3.0f, 800}, Frame{3.0f, 700}},
         "frames 2 2 900 0\nframes 3 3 900 -100\n"},
        {"the clock wraps past the int32 limit",
         {Frame{0.0f, 2147483600}, Frame{0.0f, -2147483646}, Frame{0.0f, -2147483596}},
         "frames 3 0 2147483600 50\n"},
        {"another call ends the run",
         {Frame{0.0f, 0}, Frame{0.0f, 20}, KeyDown{2}, Frame{0.0f, 40}, KeyUp{2}},
         "frames 2 0 0 20\nkeydown 2\nframe 0 40\nkeyup 2\n"},
        {"a frames call joins the frames around it",
         {Frame{5.0f, 0}, Frames{3, 5.0f, 20, 20}, Frame{5.0f, 80}, Frames{2, 5.0f, 110, 50}},
         "frames 5 5 0 20\nframes 2 5 110 50\n"},
        {"a frames call of no frames writes nothing", {Frames{0, 5.0f, 0, 20}, Horn{1}}, "horn 1\n"},
        {"a train standing at one place folds",
         {Frame{0.0f, 0, 812.5}, Frame{0.0f, 20, 812.5}, Frame{0.0f, 40, 812.5}},
         "frames 3 0 0 20 at 812.5\n"},
        {"a new place starts a new run",
         {Frame{0.0f, 0, 812.5}, Frame{0.0f, 20, 812.5}, Frame{0.0f, 40, 812.75}},
         "frames 2 0 0 20 at 812.5\nframe 0 40 at 812.75\n"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(writeSequence(c.calls), c.text) << c.what;
        // What is written reads back to the same Elapse calls.
        const Sequence back = readSequence(c.text);
        EXPECT_EQ(back.error, "") << c.what;
        // The lists are compared expanded because the input may hold single frames where the text
        // holds one folded line. The NaN row also needs the equality of calls to take a NaN as
        // equal to itself, which a plain float comparison does not.
        EXPECT_EQ(elapseCalls(back.calls), elapseCalls(c.calls)) << c.what;
    }
}

TEST(CallWriter, ARunLongerThanOneLineMayHoldGoesOnTwo) {
    // The full run covers the times 0 to 9999999, so the frame at 10000000 continues its step
    // exactly. It still goes on a line of its own, because a longer count would be refused when
    // read back.
    const std::string written =
        writeSequence({Frames{kMaxFramesPerLine, 0.0f, 0, 1}, Frame{0.0f, kMaxFramesPerLine}});
    EXPECT_EQ(written, "frames 10000000 0 0 1\nframe 0 10000000\n");
}

TEST(CallWriter, CommentsEndTheRunAndNothingWaitsAfterFlush) {
    std::ostringstream out;
    Writer writer(out, SpeedStyle::NineDigits);
    writer.comment("railcab sim examples/x.toml, frame time 20 ms");
    writer.write(Frame{0.3f, 0});
    writer.write(Frame{0.3f, 20});
    // The two frames are not in the output yet: the writer holds a run back while a further frame
    // could still join it. Whoever reads the stream before a flush misses that run.
    EXPECT_EQ(out.str(), "# railcab sim examples/x.toml, frame time 20 ms\n");
    // The comment must first push out the waiting run, or it would land above frames that came
    // before it. It also splits the run: the frame at 40 would have continued 0 and 20, but gets
    // its own line.
    writer.comment("the doors");
    writer.write(Frame{0.3f, 40});
    writer.flush();
    EXPECT_EQ(out.str(),
              "# railcab sim examples/x.toml, frame time 20 ms\nframes 2 0.300000012 0 20\n# the doors\n"
              "frame 0.300000012 40\n");
}

/// Every committed sequence, by file name, with its text.
std::vector<std::pair<std::string, std::string>> committedSequences() {
    std::vector<std::pair<std::string, std::string>> files;
    // The order of the files is unspecified, so nothing may depend on it; the name travels with
    // the text so that a failure can say which file it is about. A folder that does not exist
    // throws.
    for (const auto& entry : std::filesystem::directory_iterator(RAILCAB_SEQUENCES_DIR)) {
        if (entry.path().extension() != ".seq") continue;
        // Binary mode keeps carriage returns in the text on every platform, so the reader meets
        // the bytes as they are stored.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files.emplace_back(entry.path().filename().string(), s.str());
    }
    return files;
}

/// The text without its comments, blank lines and the spaces they leave.
std::string withoutComments(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos, and substr(0, npos) keeps the whole line.
        line = line.substr(0, line.find('#'));
        // Spaces are taken from the end alone, so "power 1 # go\r" becomes "power 1". Spaces in
        // front or doubled between fields stay, and would make a cab_ file differ from what the
        // writer gives.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        // A newline follows even a last line that had none, as in the writer's output.
        if (!line.empty()) out += line + '\n';
    }
    return out;
}

// The scenario stories wrote their files (cab_*.seq) through the writer, so reading and writing
// gives their text back, comments aside. The other files are written by hand and may fold frames
// differently (two `frame` lines the writer makes one `frames` line, 3.4028235e38 for
// 3.4028235e+38); what holds for every file is that the plug-in gets the same calls, and that a
// second reading and writing changes nothing more.
TEST(CallSequences, EveryCommittedFileReadsAndWritesBack) {
    const auto files = committedSequences();
    // With an empty folder the loop below would check nothing and still pass.
    ASSERT_FALSE(files.empty());
    for (const auto& [name, committed] : files) {
        const Sequence seq = readSequence(committed);
        // A sequence with an error holds no calls, so going on would compare empty lists and tell
        // nothing.
        ASSERT_EQ(seq.error, "") << name;
        const std::string written = writeSequence(seq.calls);
        const Sequence again = readSequence(written);
        ASSERT_EQ(again.error, "") << name;
        EXPECT_EQ(elapseCalls(again.calls), elapseCalls(seq.calls)) << name;
        // One pass brings a file to the writer's own form, and a second must leave it unchanged.
        // If it did not, a file would keep changing each time it was read and written.
        EXPECT_EQ(writeSequence(again.calls), written) << name;
        if (name.starts_with("cab_")) {
            EXPECT_EQ(written, withoutComments(committed)) << name;
        }
    }
}

TEST(CallSequences, ABadLineIsNamedWithWhatIsWrong) {
    struct Case {
        // A string_view, because one row begins with a NUL: its length of 8 is given by hand (the
        // NUL, "brake", a space and "1"), while a C string would end before its first letter.
        std::string_view line;
        const char* error;
    };
    // Several rows stand one step outside a limit: -2147483649 for an integer, 10000001 for a
    // frame count, slot 256 for a sound. An integer too large for its field gets a different
    // message from a word that is no integer. 1e-50 is refused rather than read as 0, since the
    // speed written would silently change.
    const Case kCases[] = {
        {"whistle 3", "unknown call 'whistle'"},
        {"Power 3", "unknown call 'Power'"},
        // A NUL or an escape sequence is shown as what it is, never sent to the terminal.
        {std::string_view("\0brake 1", 8), "unknown call '\\x00brake'"},
        {"\x1b[31mbrake 1", "unknown call '\\x1b[31mbrake'"},
        {"brake", "brake needs 1 field, got 0"},
        {"spec 8 5 1 4", "spec needs 5 fields, got 4"},
        {"beacon 7", "beacon needs 2 or 4 fields, got 1"},
        {"beacon 7 1 3", "beacon needs 2 or 4 fields, got 3"},
        {"beacon 7 1 3 far", "beacon distance 'far' is not a decimal number, nan, inf or -inf"},
        {"frame 0 0 1.5", "frame needs 2 or 4 fields, got 3"},
        {"frame 0 0 on 1.5", "expected 'at' and a location after the frame's fields, got 'on'"},
        {"frame 0 0 at x", "location 'x' is not a decimal number, nan, inf or -inf"},
        {"frame 0 0 at 1e400", "location '1e400' is out of range for a double"},
        {"sound", "sound needs 1 to 256 fields, got 0"},
        {"sound 256=1",
         "sound slot '256=1' is not <slot>=<value> with a slot from 0 to 255 and a 32-bit value"},
        {"sound 3", "sound slot '3' is not <slot>=<value> with a slot from 0 to 255 and a 32-bit value"},
        {"sound 3=2 3=1", "sound slot 3 is written twice"},
        {"doorclose 1", "doorclose needs 0 fields, got 1"},
        {"frames 2 0 100", "frames needs 4 or 6 fields, got 3"},
        {"keydown -2147483649",
         "keydown '-2147483649' is out of range: a 32-bit integer is from -2147483648 to 2147483647"},
        {"signal 0x70", "signal '0x70' is not a 32-bit integer"},
        {"init +1", "init '+1' is not a 32-bit integer"},
        {"spec 8 5 one 4 8", "cancelNotch 'one' is not a 32-bit integer"},
        {"beacon x 1", "beacon type 'x' is not a 32-bit integer"},
        {"frame -nan 0", "speed '-nan' is not a decimal number, nan, inf or -inf"},
        {"frame +5 0", "speed '+5' is not a decimal number, nan, inf or -inf"},
        {"frame infinity 0", "speed 'infinity' is not a decimal number, nan, inf or -inf"},
        {"frame 1e39 0",
         "speed '1e39' is out of range: a speed is a float, 0 or from 1.4e-45 to 3.4e38 in size, or nan, "
         "inf, -inf"},
        {"frame -1e39 0",
         "speed '-1e39' is out of range: a speed is a float, 0 or from 1.4e-45 to 3.4e38 in size, or nan, "
         "inf, -inf"},
        {"frame 1e-50 0",
         "speed '1e-50' is out of range: a speed is a float, 0 or from 1.4e-45 to 3.4e38 in size, or nan, "
         "inf, -inf"},
        {"frame 1.5.5 0", "speed '1.5.5' is not a decimal number, nan, inf or -inf"},
        {"frame 1 100.0", "time '100.0' is not a 32-bit integer"},
        {"frames 10000001 0 0 1", "frame count 10000001 is outside 0..10000000"},
        {"frames 2 fast 0 1", "speed 'fast' is not a decimal number, nan, inf or -inf"},
        {"frames 2 0 zero 1", "time 'zero' is not a 32-bit integer"},
    };
    for (const Case& c : kCases) {
        const ParsedLine p = parseLine(c.line);
        EXPECT_FALSE(p.call.has_value()) << c.line;
        // The whole message is compared, so a change of wording in the parser needs the same
        // change in this table.
        EXPECT_EQ(p.error, c.error) << c.line;
    }
}

TEST(CallSequences, TheFirstBadLineIsNamedByItsNumberAndNoCallIsKept) {
    // Line numbers count comments and blank lines; a carriage return ends no line.
    const Sequence seq = readSequence("# caption\r\npower 1\r\n\nbrake 1 2\npower x\n");
    EXPECT_EQ(seq.error, "line 4: brake needs 1 field, got 2");
    EXPECT_TRUE(seq.calls.empty());
    EXPECT_EQ(readSequence("power 1\nhorn").error, "line 2: horn needs 1 field, got 0");
}

TEST(CallSequences, TheLastLineNeedsNoNewline) {
    const std::vector<Call> want{Power{1}, Horn{1}};
    EXPECT_EQ(readSequence("power 1\nhorn 1").calls, want);
    // The same text through the stream overload, which must agree with the one that takes a
    // string.
    std::istringstream in("power 1\nhorn 1");
    EXPECT_EQ(readSequence(in).calls, want);
}

// A stream that gives two lines and then fails, as a disk read might.
class FailingAfterTwoLines : public std::streambuf {
public:
    // The readable area ends one byte before the array does, so the closing NUL is not read as a
    // character of the text.
    FailingAfterTwoLines() { setg(text_, text_, text_ + sizeof text_ - 1); }

protected:
    // Called once the 16 characters are used up. Returning end-of-file here would look like a
    // normal end; the exception makes the istream set badbit instead, which is how a failed read
    // differs from a finished one.
    int_type underflow() override { throw std::ios_base::failure("the disk went away"); }

private:
    // Two lines of 8 characters each, and the NUL.
    char text_[17] = "power 1\npower 2\n";
};

TEST(CallSequences, AFailingStreamIsAReadErrorAfterTheLastLineRead) {
    FailingAfterTwoLines buf;
    std::istream in(&buf);
    const Sequence seq = readSequence(in);
    // Both lines were read and are good, yet no call is kept: a sequence cut short by a failure
    // must not pass for a complete one.
    EXPECT_EQ(seq.error, "read error after line 2");
    EXPECT_TRUE(seq.calls.empty());
}

}  // namespace
}  // namespace railcab::calls
