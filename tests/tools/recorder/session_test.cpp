// The recorder's session: every call handed on unchanged and kept, the recording written out a
// second of host time at a time, and a failing file or a missing plug-in never felt by the host.
#include "recorder/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace railcab::recorder {
namespace {

// A stand-in plug-in: every call leaves its mark, and a frame's outputs follow its inputs, so a
// call handed on wrongly shows in what the host gets back.
std::vector<std::string> g_calls;
int32_t g_soundSeen = 0;  // slot 5 of the sound array as the frame found it

// The export table holds plain function pointers, which carry no state, so the stubs report
// through globals.
void RAILCAB_CALL stubLoad() { g_calls.push_back("load"); }
void RAILCAB_CALL stubDispose() { g_calls.push_back("dispose"); }
// Adds nothing to g_calls, and neither does stubElapse; their results are checked by what they
// return or write.
int32_t RAILCAB_CALL stubVersion() { return 0x12345; }
void RAILCAB_CALL stubSpec(VehicleSpec s) { g_calls.push_back("spec " + std::to_string(s.cars)); }
// One body serves every export that takes a single integer: each Name gives a separate function
// whose address fits the table.
template <const char* Name>
void RAILCAB_CALL stubInt(int32_t v) {
    g_calls.push_back(std::string(Name) + " " + std::to_string(v));
}
void RAILCAB_CALL stubDoorOpen() { g_calls.push_back("dooropen"); }
void RAILCAB_CALL stubDoorClose() { g_calls.push_back("doorclose"); }
// Marks the fields as type, signal, distance, data, while the recording's beacon line has the data
// second. std::to_string gives the distance six decimals, so 120.5 reads 120.500000.
void RAILCAB_CALL stubBeacon(BeaconData b) {
    g_calls.push_back("beacon " + std::to_string(b.type) + " " + std::to_string(b.signal) + " " +
                      std::to_string(b.distance) + " " + std::to_string(b.data));
}
Handles RAILCAB_CALL stubElapse(VehicleState v, int32_t* panel, int32_t* sound) {
    // Read before the write below, or the test would see the stub's own command instead of the
    // host's value.
    g_soundSeen = sound[5];
    panel[1] = v.time;
    sound[5] = SOUND_CMD_PLAY_ONCE;
    // At time 100 and speed 45.5 this gives brake 2 (100 = 14 * 7 + 2) and power 45, the fraction
    // cut off.
    return Handles{v.time % 7, static_cast<int32_t>(v.speed), 1, 0};
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kInit[] = "init", kPower[] = "power", kBrake[] = "brake", kReverser[] = "reverser",
               kKeyDown[] = "keydown", kKeyUp[] = "keyup", kHorn[] = "horn", kSignal[] = "signal";

// Filled by position. Many entries share a signature, so two swapped ones would still compile and
// show only as wrong names in g_calls.
const hostcall::PluginExports kStub{
    stubLoad,        stubDispose,     stubVersion,        stubSpec,          stubInt<kInit>,  stubElapse,
    stubInt<kPower>, stubInt<kBrake>, stubInt<kReverser>, stubInt<kKeyDown>, stubInt<kKeyUp>, stubInt<kHorn>,
    stubDoorOpen,    stubDoorClose,   stubInt<kSignal>,   stubBeacon,
};

/// A recording's file in memory, which can be made to fail or vanish.
struct FileState {
    std::string bytes;
    int appends = 0;
    std::string failure;  ///< what append says once set
    std::string gone;     ///< what stillThere says once set
};
// The session owns this object, but the state belongs to the test, which can change it mid-run and
// read it after dispose. The FileState must outlive the session, so tests declare it first.
class MemoryFile : public RecordingFile {
public:
    explicit MemoryFile(FileState& s) : s_(s) {}
    // An empty answer means success. A failing append leaves bytes and the count as they were.
    std::string append(std::string_view bytes) override {
        if (!s_.failure.empty()) return s_.failure;
        s_.bytes += bytes;
        ++s_.appends;
        return {};
    }
    std::string stillThere() override { return s_.gone; }

private:
    FileState& s_;
};

std::vector<std::string> g_log;
void logToList(const std::string& line) { g_log.push_back(line); }

// Keeps its arrays from frame to frame, so what the plug-in wrote in one frame is still there in
// the next unless the test changes it.
struct Host {
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    Handles frame(Session& s, float speed, int32_t time, double location) {
        return s.elapse(calls::vehicleState(speed, time, location), panel.data(), sound.data());
    }
};

class SessionTest : public ::testing::Test {
protected:
    // The lists are global and would otherwise carry lines over from an earlier test in the same
    // process.
    void SetUp() override {
        g_calls.clear();
        g_log.clear();
    }
    std::unique_ptr<Session> recorded(FileState& file) {
        return std::make_unique<Session>(&kStub, std::make_unique<MemoryFile>(file),
                                         std::vector<std::string>{"recorded by a test"}, logToList);
    }
};

TEST_F(SessionTest, HandsEveryCallOnAndRecordsWhatTheHostPassed) {
    FileState file;
    auto s = recorded(file);
    Host host;
    s->load();
    EXPECT_EQ(s->pluginVersion(), 0x12345);
    s->vehicleSpec({8, 5, 1, 4, 6});
    s->initialize(1);
    s->power(3);
    s->brake(2);
    s->reverser(-1);
    s->keyDown(10);
    s->keyUp(10);
    s->horn(0);
    s->doorOpen();
    s->doorClose();
    s->signal(112);
    s->beacon({7, 3, 120.5f, 454545});
    const Handles h = host.frame(*s, 45.5f, 100, 812.25);
    EXPECT_EQ(h.brake, 2);
    EXPECT_EQ(h.power, 45);
    EXPECT_EQ(host.panel[1], 100);
    // The host itself sets slot 5 back between frames: the plug-in sees it, the recording says so.
    host.sound[5] = SOUND_CMD_UNCHANGED;
    host.frame(*s, 45.5f, 120, 812.5);
    EXPECT_EQ(g_soundSeen, SOUND_CMD_UNCHANGED);
    s->dispose();
    // The version query and the two frames are missing here because their stubs add no line.
    const std::vector<std::string> want = {"load",
                                           "spec 6",
                                           "init 1",
                                           "power 3",
                                           "brake 2",
                                           "reverser -1",
                                           "keydown 10",
                                           "keyup 10",
                                           "horn 0",
                                           "dooropen",
                                           "doorclose",
                                           "signal 112",
                                           "beacon 7 3 120.500000 454545",
                                           "dispose"};
    EXPECT_EQ(g_calls, want);
    // Only the host's own changes are recorded: the stub's writes to panel slot 1 and sound slot 5
    // give no line, but the host's reset of slot 5 gives "sound 5=2" ahead of the second frame.
    // Load, the version query and dispose leave no line either.
    EXPECT_EQ(file.bytes,
              "# recorded by a test\n"
              "spec 8 5 1 4 6\ninit 1\npower 3\nbrake 2\nreverser -1\nkeydown 10\nkeyup 10\nhorn 0\n"
              "dooropen\ndoorclose\nsignal 112\nbeacon 7 454545 3 120.5\n"
              "frame 45.5 100 at 812.25\nsound 5=2\nframe 45.5 120 at 812.5\n");
    EXPECT_TRUE(g_log.empty());
}

TEST_F(SessionTest, TheRecordingReachesItsFileOnceASecondOfHostTimeAndAtDispose) {
    FileState file;
    auto s = recorded(file);
    Host host;
    // Counted from here, so the test does not depend on how many appends the header took.
    const int afterHeader = file.appends;
    // Fifty frames, the last at 980 ms, stay just short of the second.
    for (int32_t t = 0; t < 1000; t += 20)
        host.frame(*s, static_cast<float>(t), t, 0.0);
    EXPECT_EQ(file.appends, afterHeader) << "under a second: still in the buffer";
    host.frame(*s, 1.0f, 1000, 0.0);
    EXPECT_EQ(file.appends, afterHeader + 1);
    EXPECT_NE(file.bytes.find("frame 1 1000"), std::string::npos) << "the frame in hand goes too";
    // A clock that goes back (the host restarted the run) writes out at once.
    host.frame(*s, 1.0f, 20, 0.0);
    EXPECT_EQ(file.appends, afterHeader + 2);
    // Only 20 ms after the last write-out, so this frame is still in the buffer and dispose has to
    // bring it to the file.
    host.frame(*s, 2.0f, 40, 0.0);
    s->dispose();
    EXPECT_EQ(file.appends, afterHeader + 3);
    EXPECT_NE(file.bytes.find("frame 2 40\n"), std::string::npos);
}

TEST_F(SessionTest, AFileThatFailsOrVanishesStopsTheRecordingWithOneLineAndTheCallsGoOn) {
    struct Case {
        const char* failure;
        const char* gone;
        const char* logged;
    };
    const Case kCases[] = {
        {"cannot write x.seq: the disk is full", "",
         "the recording stopped: cannot write x.seq: the disk is full"},
        {"", "x.seq is gone", "the recording stopped: x.seq is gone"},
    };
    for (const Case& c : kCases) {
        // SetUp runs once for the whole test, so the second case would still hold the first one's
        // line.
        g_log.clear();
        FileState file;
        auto s = recorded(file);
        Host host;
        // Set after the session is built, so the fault strikes a recording already under way.
        file.failure = c.failure;
        file.gone = c.gone;
        // Three seconds of host time pass, giving a session that kept trying several chances to
        // log a second line.
        for (int32_t t = 0; t <= 3000; t += 20) {
            const Handles h = host.frame(*s, 30.0f, t, 0.0);
            ASSERT_EQ(h.power, 30) << c.logged;
        }
        s->power(2);
        EXPECT_FALSE(s->recording()) << c.logged;
        EXPECT_EQ(g_log, std::vector<std::string>{c.logged});
        // g_calls is not cleared between cases, so only its last entry is compared.
        EXPECT_EQ(g_calls.back(), "power 2");
        s->dispose();
        EXPECT_EQ(g_log.size(), 1u) << "said once";
    }
}

TEST_F(SessionTest, WithoutAPluginItAnswersAsOneThatDoesNothing) {
    // Neither a plug-in nor a file: the session has to answer from what the host itself told it.
    Session s(nullptr, nullptr, {}, logToList);
    Host host;
    host.panel[3] = 9;
    host.sound[4] = SOUND_CMD_STOP;
    s.load();
    EXPECT_EQ(s.pluginVersion(), kPluginVersion);
    s.power(3);
    s.brake(1);
    s.reverser(1);
    const Handles h = host.frame(s, 10.0f, 0, 5.0);
    // The handles are the notches set just above, not the stub's, which would give brake 0 and
    // power 10 for this frame.
    EXPECT_EQ(h.brake, 1);
    EXPECT_EQ(h.power, 3);
    EXPECT_EQ(h.reverser, 1);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(host.panel[3], 9);
    EXPECT_EQ(host.sound[4], SOUND_CMD_STOP);
    // The stub would have put its play-once command here; the arrays come back as the host left
    // them.
    EXPECT_EQ(host.sound[5], 0);
    s.dispose();
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
}  // namespace railcab::recorder
