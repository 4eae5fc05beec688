// The frame cycle's own work: panel reset, sound ageing, the driver's handles, the frame interval,
// distance integration, the cue flush and brake over power.
#include "host/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "cab/doors.h"
#include "cab/keys.h"
#include "core/constants.h"
#include "core/state.h"
#include "host/array_pass.h"
#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "support/train.h"
#include "trackside/beacon.h"

namespace railcab {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using test::FrameBuffers;

// A train whose stages leave the handles alone: eight service notches, five power notches and no
// cancel notch; cab live, controller out, ATS-SN in charge (no supervision), running forwards with
// the doors shut and TASC off.
struct QuietTrain : test::Train {
    QuietTrain() : Train(VehicleSpec{8, 5, 0, 0, 8}) {
        s.CABState = CAB_ON;
        s.MASTERSWITCHState = MASTERSWITCH_IN;
        s.TBCState = TBC_ACTIVE;
        s.trainSystem = SYSTEM_ATS_SN;
        s.trainReverserPos = 1;
        s.tascEnabled = 0;
    }
};

TEST(FrameCycle, WritesEveryPanelSlotAndLeavesUndrivenSlotsZero) {
    QuietTrain t;
    t.panel.fill(77);
    t.frame();
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_NE(t.panel[static_cast<size_t>(i)], 77) << "panel slot " << i;
    EXPECT_EQ(t.panel[PANEL_COUNTDOWNDISPLAY], 0);
    EXPECT_EQ(t.panel[PANEL_LAMP_FAILURE], 0);
}

TEST(FrameCycle, AgesContinuousSoundsToSilenceAndEverythingElseToUnchanged) {
    struct Case {
        int32_t before;
        int32_t after;
    };
    constexpr Case kCases[] = {
        {SOUND_CMD_CONTINUOUS, SOUND_CMD_STOP},
        {SOUND_CMD_STOP, SOUND_CMD_UNCHANGED},
        {SOUND_CMD_PLAY_ONCE, SOUND_CMD_UNCHANGED},
        {SOUND_CMD_UNCHANGED, SOUND_CMD_UNCHANGED},
        {5, SOUND_CMD_UNCHANGED},
        {-1, SOUND_CMD_UNCHANGED},
        {std::numeric_limits<int32_t>::min(), SOUND_CMD_UNCHANGED},
    };
    constexpr int kCount = static_cast<int>(std::size(kCases));
    // Every version of the pass this CPU can run (as the compiler's own check of the CPU says, so
    // that a wrong answer of the plug-in's choice cannot hide a version from this test).
    std::vector<std::pair<const char*, void (*)(int32_t*, int32_t*)>> passes;
#if defined(__x86_64__) || defined(__i386__)
    passes.emplace_back("SSE2", resetPanelAndAgeSoundSse2);
    if (__builtin_cpu_supports("avx2")) passes.emplace_back("AVX2", resetPanelAndAgeSoundAvx2);
#else
    passes.emplace_back("plain", resetPanelAndAgeSoundPlain);
#endif
    for (const auto& [name, pass] : passes) {
        // Every value in every slot position, so each lane of a vectorised pass sees each value.
        for (int shift = 0; shift < kCount; ++shift) {
            std::array<int32_t, kSlotCount> panel{};
            std::array<int32_t, kSlotCount> sound{};
            panel.fill(3);
            for (int i = 0; i < kSlotCount; ++i)
                sound[static_cast<size_t>(i)] = kCases[(i + shift) % kCount].before;
            pass(panel.data(), sound.data());
            for (int i = 0; i < kSlotCount; ++i) {
                const Case& c = kCases[(i + shift) % kCount];
                ASSERT_EQ(sound[static_cast<size_t>(i)], c.after)
                    << name << " pass, slot " << i << " held " << c.before;
                ASSERT_EQ(panel[static_cast<size_t>(i)], 0) << name << " pass, slot " << i;
            }
        }
    }
}

TEST(FrameCycle, AContinuousSoundStopsOnTheFrameNoStageWritesIt) {
    QuietTrain t;
    t.sound[SOUND_CLICK] = SOUND_CMD_CONTINUOUS;  // a stage kept it going last frame
    t.frame();
    EXPECT_EQ(t.sound[SOUND_CLICK], SOUND_CMD_STOP);
    t.frame();
    EXPECT_EQ(t.sound[SOUND_CLICK], SOUND_CMD_UNCHANGED);
}

TEST(FrameCycle, StartsFromTheDriversHandlesWithFourthFieldZero) {
    QuietTrain t;
    t.s.trainPowerNotch = 3;
    Handles out = t.frame(10.0f);
    EXPECT_EQ(out.brake, 0);
    EXPECT_EQ(out.power, 3);
    EXPECT_EQ(out.reverser, 1);
    EXPECT_EQ(out.reserved, 0);
    t.s.trainBrakeNotch = 2;
    out = t.frame(10.0f);
    EXPECT_EQ(out.brake, 2);
    EXPECT_EQ(out.power, 0) << "power is cut wherever a brake is applied";
    EXPECT_EQ(out.reserved, 0);
}

TEST(FrameCycle, BrakeFromAStageCutsTheDriversPower) {
    QuietTrain t;
    t.s.TBCState = TBC_STOW;  // the stowed-controller hold brakes
    t.s.trainPowerNotch = 4;
    const Handles out = t.frame();
    EXPECT_EQ(out.brake, kHoldingNotch);
    EXPECT_EQ(out.power, 0);
}

TEST(FrameCycle, FrameIntervalIsTheTimeSinceTheLastFrame) {
    // 36 km/h runs 1 m per 100 ms, so the stopping-point distance shows dt.
    struct Case {
        int32_t lastTime;
        int32_t time;
        float expectedDistance;
    };
    constexpr Case kCases[] = {
        {0, 100, 499.0f},      // first frame after load: dt is the frame time itself
        {1000, 1100, 499.0f},  // a normal frame
        {1000, 1000, 500.0f},  // time unchanged: dt 0
        {1000, 900, 501.0f},   // time restarted: dt negative, the counter grows
    };
    for (const Case& c : kCases) {
        QuietTrain t;
        t.s.lastTime = c.lastTime;
        t.s.tascDistance = 500.0f;
        t.frameAt(c.time, 36.0f);
        EXPECT_EQ(t.s.tascDistance, c.expectedDistance) << "lastTime " << c.lastTime << " time " << c.time;
        EXPECT_EQ(t.s.lastTime, c.time);
    }
}

TEST(FrameCycle, FrameIntervalSaturatesWhenTheClockJumpsAcrossTheWholeRange) {
    QuietTrain t;
    t.s.lastTime = std::numeric_limits<int32_t>::min();
    t.s.ebCountdown = kVigilanceTimeoutMs;
    t.s.trainSystem = SYSTEM_ATS_SN;
    t.frameAt(std::numeric_limits<int32_t>::max());
    // dt held at INT32_MAX: the vigilance timer, reduced by dt at a stand, stops at the limit.
    EXPECT_EQ(t.s.ebCountdown, kVigilanceTimeoutMs - std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t.s.lastTime, std::numeric_limits<int32_t>::max());
}

/// The distance step's frame: the speed and the interval, and no outputs, which it never touches.
Frame runningAt(float speed, int32_t dt) { return Frame{speed, 0, dt, Handles{}, nullptr, nullptr}; }

TEST(DistanceIntegration, ThirtySixKmhForATenthOfASecondIsOneMetre) {
    PluginState s;
    s.tascDistance = 250.0f;
    s.atcRemainingSectionLength = 600.0f;
    integrateDistance(s, runningAt(36.0f, 100));
    EXPECT_EQ(s.tascDistance, 249.0f);
    EXPECT_EQ(s.atcRemainingSectionLength, 599.0f);
}

TEST(DistanceIntegration, RunningBackwardsRaisesBothCounters) {
    PluginState s;
    s.tascDistance = 250.0f;
    s.atcRemainingSectionLength = 600.0f;
    integrateDistance(s, runningAt(-36.0f, 100));
    EXPECT_EQ(s.tascDistance, 251.0f);
    EXPECT_EQ(s.atcRemainingSectionLength, 601.0f);
}

TEST(DistanceIntegration, NonFiniteStepLeavesTheCountersAsTheyWere) {
    struct Case {
        float speed;
        int32_t dt;
    };
    const Case kCases[] = {
        {kNaN, 100}, {kInf, 100}, {-kInf, 100}, {kInf, 0}, {FLT_MAX, 1000000}, {-FLT_MAX, 2000000000},
    };
    for (const Case& c : kCases) {
        PluginState s;
        s.tascDistance = 250.0f;
        s.atcRemainingSectionLength = 600.0f;
        integrateDistance(s, runningAt(c.speed, c.dt));
        EXPECT_EQ(s.tascDistance, 250.0f) << "speed " << c.speed << " dt " << c.dt;
        EXPECT_EQ(s.atcRemainingSectionLength, 600.0f) << "speed " << c.speed << " dt " << c.dt;
    }
}

TEST(DistanceIntegration, UsesTheSinglePrecisionStep) {
    // 45.5 km/h over 16 ms: the step is rounded to a float before it is subtracted.
    PluginState s;
    s.tascDistance = 100.0f;
    integrateDistance(s, runningAt(45.5f, 16));
    const float step = static_cast<float>((45.5 * 0.00027777778) * 16.0);
    EXPECT_EQ(s.tascDistance, 100.0f - step);
}

struct Cue {
    uint8_t PluginState::*flag;
    int slot;
    const char* name;
};

/// The cue flush's frame: every sound slot unchanged unless a test writes one, and no panel, which
/// the flush never touches.
Frame cueFrame(FrameBuffers& o, float speed = 0.0f) {
    Frame f = o.frame(speed, 0, Handles{});
    f.panel = nullptr;
    return f;
}

constexpr Cue kCues[] = {
    {&PluginState::playon, SOUND_ON, "playon"},
    {&PluginState::playUP, SOUND_UP, "playUP"},
    {&PluginState::playDOWN, SOUND_DOWN, "playDOWN"},
    {&PluginState::playCLICKONCE, SOUND_CLICKONCE, "playCLICKONCE"},
    {&PluginState::playOVERSPEED, SOUND_OVERSPEED, "playOVERSPEED"},
    {&PluginState::playKEYIN, SOUND_KEYIN, "playKEYIN"},
    {&PluginState::playCMCHIME, SOUND_CM_CHIME, "playCMCHIME"},
    {&PluginState::playSELECTOR, SOUND_SELECTOR, "playSELECTOR"},
    {&PluginState::playAC_ON, SOUND_AC_ON, "playAC_ON"},
    {&PluginState::playAC_OFF, SOUND_AC_OFF, "playAC_OFF"},
    {&PluginState::PlayWHISTLE, SOUND_WHISTLE, "PlayWHISTLE"},
    {&PluginState::PlayCLICK3, SOUND_CLICK3, "PlayCLICK3"},
    {&PluginState::PlayJOLT, SOUND_JOLT, "PlayJOLT"},
    {&PluginState::PlayTWIST, SOUND_TWIST, "PlayTWIST"},
    {&PluginState::PlayDROP, SOUND_DROP, "PlayDROP"},
    {&PluginState::PlayDepart, SOUND_DEPART, "PlayDepart"},
    {&PluginState::PlayACSwitch, SOUND_AC_SWITCH, "PlayACSwitch"},
    {&PluginState::PlayEnergiseDoors, SOUND_ENERGISEDOORS, "PlayEnergiseDoors"},
    {&PluginState::PlayORIGIN1, SOUND_ORIGIN1, "PlayORIGIN1"},
};

TEST(CueFlush, EachFlagStartsItsSoundOnceAndIsCleared) {
    for (const Cue& c : kCues) {
        PluginState s;
        s.*c.flag = 1;
        FrameBuffers o;
        Frame f = cueFrame(o);
        flushSoundCues(s, f);
        EXPECT_EQ(s.*c.flag, 0) << c.name;
        for (int i = 0; i < kSlotCount; ++i) {
            const int32_t want = i == c.slot ? SOUND_CMD_PLAY_ONCE : SOUND_CMD_UNCHANGED;
            EXPECT_EQ(o.sound[static_cast<size_t>(i)], want) << c.name << ", slot " << i;
        }
    }
}

TEST(CueFlush, EveryFlagAtOnceStartsEverySound) {
    PluginState s;
    for (const Cue& c : kCues)
        s.*c.flag = 1;
    s.PlayDEST1 = 1;
    FrameBuffers o;
    Frame f = cueFrame(o);
    flushSoundCues(s, f);
    for (const Cue& c : kCues)
        EXPECT_EQ(o.sound[static_cast<size_t>(c.slot)], SOUND_CMD_PLAY_ONCE) << c.name;
    EXPECT_EQ(o.sound[SOUND_DEST1], SOUND_CMD_PLAY_ONCE);
}

TEST(CueFlush, OverridesWhatAStageWroteIntoTheSameSlot) {
    PluginState s;
    s.playAC_ON = 1;
    FrameBuffers o;
    Frame f = cueFrame(o);
    o.sound[SOUND_AC_ON] = SOUND_CMD_STOP;
    flushSoundCues(s, f);
    EXPECT_EQ(o.sound[SOUND_AC_ON], SOUND_CMD_PLAY_ONCE);
}

TEST(CueFlush, DestinationRecordingChosenByRunningAboveOneKmh) {
    struct Case {
        float speed;
        int slot;
    };
    const Case kCases[] = {
        {1.0f, SOUND_DEST1},    {1.01f, SOUND_DEST1_2}, {0.0f, SOUND_DEST1},   {-5.0f, SOUND_DEST1},
        {80.0f, SOUND_DEST1_2}, {kNaN, SOUND_DEST1},    {kInf, SOUND_DEST1_2},
    };
    for (const Case& c : kCases) {
        PluginState s;
        s.PlayDEST1 = 1;
        FrameBuffers o;
        Frame f = cueFrame(o, c.speed);
        flushSoundCues(s, f);
        const int other = c.slot == SOUND_DEST1 ? SOUND_DEST1_2 : SOUND_DEST1;
        EXPECT_EQ(o.sound[static_cast<size_t>(c.slot)], SOUND_CMD_PLAY_ONCE) << "speed " << c.speed;
        EXPECT_EQ(o.sound[static_cast<size_t>(other)], SOUND_CMD_UNCHANGED) << "speed " << c.speed;
        EXPECT_EQ(s.PlayDEST1, 0);
    }
}

TEST(FrameCycle, ACueSetBetweenFramesSoundsInTheNextFrameOnly) {
    QuietTrain t;
    t.frame();
    t.s.PlayJOLT = 1;  // as an event leaves it
    t.frame();
    EXPECT_EQ(t.sound[SOUND_JOLT], SOUND_CMD_PLAY_ONCE);
    t.frame();
    EXPECT_EQ(t.sound[SOUND_JOLT], SOUND_CMD_UNCHANGED);
}

#if defined(__x86_64__) || defined(__i386__)

using FrameCycle = Handles (*)(PluginState&, const VehicleState&, int32_t*, int32_t*);

/// One host driving two plug-in states through the same calls, one frame with the version for
/// every CPU and one with the wider version `wide`, each with its own arrays.
struct TwoVersions {
    explicit TwoVersions(FrameCycle w) : wide(w) {}
    FrameCycle wide;
    test::StatePair states;
    std::array<int32_t, kSlotCount> panel[2]{};
    std::array<int32_t, kSlotCount> sound[2]{};
    int32_t time = 0;
    int frames = 0;

    template <typename Event>
    void event(Event e) {
        e(states.changed);
        e(states.untouched);
    }
    void frame(float speed, int32_t dt = 20) {
        // The host's clock as an unsigned counter: it wraps past the int32 limit.
        time = static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(dt));
        VehicleState v{};
        v.speed = speed;
        v.time = time;
        const Handles a = runFrameSse2(states.changed, v, panel[0].data(), sound[0].data());
        const Handles b = wide(states.untouched, v, panel[1].data(), sound[1].data());
        ++frames;
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "handles, frame " << frames;
        ASSERT_EQ(panel[0], panel[1]) << "panel, frame " << frames;
        ASSERT_EQ(sound[0], sound[1]) << "sound, frame " << frames;
        ASSERT_TRUE(states.same()) << "state, frame " << frames;
    }
    void key(int32_t k) {
        event([k](PluginState& s) { keyDown(s, k); });
        frame(0.0f);
        event([k](PluginState& s) { keyUp(s, k); });
    }
};

/// A train from its origin through every mode, both versions driven alike.
void driveEveryMode(TwoVersions& t) {
    const auto beacon = [&t](int32_t type, int32_t data) {
        t.event([=](PluginState& s) { setBeaconData(s, BeaconData{type, 0, 0.0f, data}); });
    };
    // A train from its origin: cab on, ATC, the controller out, announcements and a countdown.
    t.event([](PluginState& s) { setVehicleSpec(s, VehicleSpec{8, 5, 2, 4, 8}); });
    t.event([](PluginState& s) { initialize(s, 1); });
    t.frame(0.0f);
    t.key(KEY_MASTER_SWITCH);
    t.key(KEY_MODE_UP);
    t.key(KEY_MODE_UP);
    t.event([](PluginState& s) { setReverser(s, 1); });
    t.event([](PluginState& s) { setBrake(s, 8); });
    t.key(KEY_CONTROLLER);
    t.key(KEY_AC_SWITCH);
    beacon(BEACON_ATC_SECTION, 600806040);
    t.event([](PluginState& s) { setSignal(s, 107); });
    beacon(BEACON_ORIGIN_COUNTDOWN, 1);
    beacon(BEACON_ANNOUNCEMENT, 112000);
    beacon(BEACON_ANNOUNCEMENT, 308000);
    t.event([](PluginState& s) { doorOpen(s); });
    for (int i = 0; i < 150; ++i)
        t.frame(0.0f);
    t.event([](PluginState& s) { doorClose(s); });
    // By hand: the controller out again, powering away, over the curve into the ATC brake, a
    // stopping point with TASC.
    t.key(KEY_CONTROLLER);
    t.event([](PluginState& s) { setBrake(s, 0); });
    t.event([](PluginState& s) { setPower(s, 4); });
    beacon(BEACON_STOPPING_POINT, 400);
    for (int i = 0; i < 600; ++i)
        t.frame(static_cast<float>(i) * 0.15f);
    t.event([](PluginState& s) { setPower(s, 0); });
    t.event([](PluginState& s) { setBrake(s, 5); });
    for (int i = 0; i < 400; ++i)
        t.frame(std::max(0.0f, 90.0f - static_cast<float>(i) * 0.3f));
    // The ATO: the two-button start, driving under the TASC pattern to a stand and an overrun.
    t.event([](PluginState& s) { setBrake(s, 8); });
    t.key(KEY_MODE_UP);
    t.event([](PluginState& s) { keyDown(s, KEY_ATO_START_1); });
    t.event([](PluginState& s) { keyDown(s, KEY_ATO_START_2); });
    for (int i = 0; i < 150; ++i)
        t.frame(0.0f);
    t.event([](PluginState& s) { keyUp(s, KEY_ATO_START_1); });
    t.event([](PluginState& s) { keyUp(s, KEY_ATO_START_2); });
    t.event([](PluginState& s) { setBrake(s, 0); });
    beacon(BEACON_ATC_SECTION, 900707050);
    beacon(BEACON_STOPPING_POINT, 300);
    for (int i = 0; i < 1500; ++i)
        t.frame(40.0f + 20.0f * static_cast<float>(std::sin(i * 0.01)) - static_cast<float>(i) * 0.03f);
    t.event([](PluginState& s) { setSignal(s, 103); });
    for (int i = 0; i < 200; ++i)
        t.frame(static_cast<float>(i % 40) * 0.1f - 0.5f);
    // What no route gives: speeds the host could not have, the clock running back and leaping.
    for (const float speed : {kNaN, kInf, -kInf, -30.0f, 1e30f, -0.0f})
        t.frame(speed);
    t.frame(10.0f, -5000);
    t.frame(10.0f, std::numeric_limits<int32_t>::max());
    t.frame(10.0f, 0);
    t.key(KEY_MODE_DOWN);
    t.key(KEY_MODE_DOWN);
    for (int i = 0; i < 100; ++i)
        t.frame(20.0f);
}

TEST(FrameCycle, EveryCpuVersionGivesTheSameOutputsBitForBit) {
    // The compiler's own check of the CPU, not the plug-in's choice, says whether the AVX2
    // version can run here: a wrong choice must not skip this test.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this CPU runs only the version for every CPU";
    TwoVersions t(runFrameAvx2);
    driveEveryMode(t);
    EXPECT_GT(t.frames, 3000);
}

#endif

}  // namespace
}  // namespace railcab
