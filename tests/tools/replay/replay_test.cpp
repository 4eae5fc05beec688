// The call-replay driver: what it reads, what it prints, and how it turns down a bad line.
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace railcab {
namespace {

// A stand-in plug-in that records every call and gives each frame a recognisable output.
std::vector<std::string> g_calls;

// The stubs share `g_calls`: most of them append one line with the name of the call and its
// arguments, in the words of the sequence language. A test can then compare the recorded calls
// with what the sequence text asked for. `stubVersion` records nothing, so a request for the
// version does not show up in the list.
void RAILCAB_CALL stubLoad() { g_calls.push_back("load"); }
void RAILCAB_CALL stubDispose() { g_calls.push_back("dispose"); }
int32_t RAILCAB_CALL stubVersion() { return 131072; }
void RAILCAB_CALL stubSpec(VehicleSpec s) {
    g_calls.push_back("spec " + std::to_string(s.brakeNotches) + " " + std::to_string(s.powerNotches) + " " +
                      std::to_string(s.cancelNotch) + " " + std::to_string(s.mediumNotch) + " " +
                      std::to_string(s.cars));
}
// One body serves every call that takes a single integer. The table holds bare function pointers,
// which cannot carry a name along, so the name is a template argument and each name produces its
// own function.
template <const char* Name>
void RAILCAB_CALL stubInt(int32_t v) {
    g_calls.push_back(std::string(Name) + " " + std::to_string(v));
}
void RAILCAB_CALL stubDoorOpen() { g_calls.push_back("dooropen"); }
void RAILCAB_CALL stubDoorClose() { g_calls.push_back("doorclose"); }
void RAILCAB_CALL stubBeacon(BeaconData b) {
    g_calls.push_back("beacon " + std::to_string(b.type) + " " + std::to_string(b.data));
}
// Records the speed as its bit pattern, so tests can tell neighbouring floats, infinities and NaN
// apart where printed decimals would not. It then fills both output arrays completely and changes
// three slots, which gives every frame the same known output: panel 21=3 and 99=1, sound 20=0,
// handles 2 0 1 0.
Handles RAILCAB_CALL stubElapse(VehicleState v, int32_t* panel, int32_t* sound) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v.speed, sizeof bits);
    g_calls.push_back("frame " + std::to_string(bits) + " " + std::to_string(v.time));
    for (int i = 0; i < kSlotCount; ++i) {
        panel[i] = 0;
        sound[i] = SOUND_CMD_UNCHANGED;
    }
    panel[21] = 3;
    panel[99] = 1;
    sound[20] = SOUND_CMD_CONTINUOUS;
    return Handles{2, 0, 1, 0};
}

// These are named arrays with static storage because a string literal cannot be a template
// argument.
constexpr char kInit[] = "init", kPower[] = "power", kBrake[] = "brake", kReverser[] = "reverser",
               kKeyDown[] = "keydown", kKeyUp[] = "keyup", kHorn[] = "horn", kSignal[] = "signal";

// The entries are matched to the members by position. Many have the same type, so swapping two of
// them would still compile; the test that makes every kind of call is what would show it.
const hostcall::PluginExports kStub{
    stubLoad,        stubDispose,     stubVersion,        stubSpec,          stubInt<kInit>,  stubElapse,
    stubInt<kPower>, stubInt<kBrake>, stubInt<kReverser>, stubInt<kKeyDown>, stubInt<kKeyUp>, stubInt<kHorn>,
    stubDoorOpen,    stubDoorClose,   stubInt<kSignal>,   stubBeacon,
};

struct Result {
    bool ok;
    std::string out;
    std::string error;
};

// Clears the record first, so `g_calls` holds only the calls of the latest run. A test has to read
// it before it plays another text.
Result play(const std::string& text) {
    g_calls.clear();
    std::istringstream in(text);
    std::ostringstream out;
    Result r;
    r.ok = replay::replay(in, kStub, out, r.error);
    r.out = out.str();
    return r;
}

// Gives the same bit pattern that `stubElapse` records, so an expected speed can be compared
// exactly.
uint32_t bitsOf(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The text also mixes in a comment line, a trailing comment, a Windows line ending, a blank line
// and a leading tab, none of which may disturb the calls. Without a frame there is nothing to
// print, so the output stays empty.
TEST(Replay, MakesEveryKindOfCallInOrder) {
    const Result r = play(
        "# a comment line\n"
        "spec 8 5 1 4 6\r\n"
        "\n"
        "init 1   # trailing comment\n"
        "power 3\nbrake -2\nreverser 1\nkeydown 10\nkeyup 13\nhorn 0\n"
        "dooropen\ndoorclose\n\tsignal 112\nbeacon 7 50006000\n");
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<std::string> want = {"spec 8 5 1 4 6", "init 1",     "power 3",    "brake -2",
                                           "reverser 1",     "keydown 10", "keyup 13",   "horn 0",
                                           "dooropen",       "doorclose",  "signal 112", "beacon 7 50006000"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(r.out, "");
}

// `frames 2 0 150 50` means two frames at speed 0, starting at time 150 and 50 apart, hence 150
// and 200. The frame number runs on from the earlier `frame` line instead of starting again at 1.
TEST(Replay, PrintsHandlesNonZeroPanelSlotsAndSoundSlotsThatAreNotTwo) {
    const Result r = play("frame 45.5 100\nframes 2 0 150 50\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.out,
              "frame 1 time 100 handles 2 0 1 0 panel 21=3 99=1 sound 20=0\n"
              "frame 2 time 150 handles 2 0 1 0 panel 21=3 99=1 sound 20=0\n"
              "frame 3 time 200 handles 2 0 1 0 panel 21=3 99=1 sound 20=0\n");
}

// The expected values are the compiler's own float literals, compared bit for bit. 3.4028235e38 is
// the largest finite float, and 1e-45 rounds to the smallest one above 0.
TEST(Replay, ReadsSpeedsWithCorrectRoundingAndTheNonFiniteWords) {
    const Result r = play(
        "frame 0.1 0\nframe -0.5 0\nframe 1.01 0\nframe 3.4028235e38 0\nframe 1e-45 0\n"
        "frame inf 0\nframe -inf 0\n");
    ASSERT_TRUE(r.ok) << r.error;
    const float speeds[] = {0.1f, -0.5f, 1.01f, 3.4028235e38f, 1e-45f, INFINITY, -INFINITY};
    ASSERT_EQ(g_calls.size(), std::size(speeds));
    for (size_t i = 0; i < std::size(speeds); ++i) {
        EXPECT_EQ(g_calls[i], "frame " + std::to_string(bitsOf(speeds[i])) + " 0") << "frame " << i + 1;
    }
    ASSERT_TRUE(play("frame nan 5\n").ok);
    const uint32_t nanBits = static_cast<uint32_t>(std::stoul(g_calls[0].substr(6)));
    // NaN has many bit patterns, so the test checks only what defines it: all exponent bits set
    // and a fraction that is not zero.
    EXPECT_EQ(nanBits & 0x7f800000u, 0x7f800000u);
    EXPECT_NE(nanBits & 0x007fffffu, 0u);
}

// 2147483600 + 50 is 2147483650, three above the largest 32-bit integer, so the clock continues at
// -2147483646. The next step of 50 gives -2147483596.
TEST(Replay, FrameTimesWrapAsTheHostsInt32Clock) {
    const Result r = play("frames 3 0 2147483600 50\n");
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<std::string> want = {"frame 0 2147483600", "frame 0 -2147483646",
                                           "frame 0 -2147483596"};
    EXPECT_EQ(g_calls, want);
}

TEST(Replay, ABadLineIsNamedAndNoCallIsMade) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case kCases[] = {
        {"power 1\nbrake\n", "line 2: brake needs 1 field, got 0"},
        {"spec 8 5 1 4\n", "line 1: spec needs 5 fields, got 4"},
        {"power 1 2\n", "line 1: power needs 1 field, got 2"},
        {"dooropen now\n", "line 1: dooropen needs 0 fields, got 1"},
        {"\n\nwhistle 3\n", "line 3: unknown call 'whistle'"},
        {"power 2147483648\n",
         "line 1: power '2147483648' is out of range: a 32-bit integer is from -2147483648 to 2147483647"},
        {"brake 3.5\n", "line 1: brake '3.5' is not a 32-bit integer"},
        {"brake +3\n", "line 1: brake '+3' is not a 32-bit integer"},
        {"frame 4x5 100\n", "line 1: speed '4x5' is not a decimal number, nan, inf or -inf"},
        {"frame 0x10 100\n", "line 1: speed '0x10' is not a decimal number, nan, inf or -inf"},
        {"frame NaN 100\n", "line 1: speed 'NaN' is not a decimal number, nan, inf or -inf"},
        {"frame 1e39 100\n",
         "line 1: speed '1e39' is out of range: a speed is a float, 0 or from 1.4e-45 to 3.4e38 in size, or "
         "nan, inf, -inf"},
        {"frame 10 1e3\n", "line 1: time '1e3' is not a 32-bit integer"},
        {"frames -1 0 0 100\n", "line 1: frame count -1 is outside 0..10000000"},
        {"frames 2000000000 0 0 1\n", "line 1: frame count 2000000000 is outside 0..10000000"},
        {"frames 2 0 0 x\n", "line 1: dt 'x' is not a 32-bit integer"},
        {"spec 8 5 1 4 eight\n", "line 1: cars 'eight' is not a 32-bit integer"},
        {"beacon 7 -\n", "line 1: beacon data '-' is not a 32-bit integer"},
    };
    for (const Case& c : kCases) {
        const Result r = play(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_TRUE(g_calls.empty()) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
    }
}

}  // namespace
}  // namespace railcab
