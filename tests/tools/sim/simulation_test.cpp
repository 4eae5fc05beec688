// The host loop, against a stand-in plug-in that logs every call: beacons reach the plug-in on
// the frame on which the front passes them, the doors open at the stopping point and close after
// the dwell, held keys and the ATO start buttons go up when they should, actions wait for a stop,
// the run ends where it should, and --record writes a call sequence that replays to the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "hostcall/plugin_library.h"
#include "replay/replay.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {
namespace {

// The stand-in: coasts until the brake time, then asks for the emergency brake; clicks
// SOUND_CLICK3 on the second frame after key 13 goes down, unless told not to.
struct StandIn {
    std::vector<std::string> log;
    std::vector<double> locations;  // the host's location of the train, frame by frame
    int32_t brakeFrom = 1 << 30;    // ms
    int framesSinceKey13 = -1;
    bool clicks = true;
};
StandIn g;

void RAILCAB_CALL load() {}
int32_t RAILCAB_CALL version() { return 0x00020000; }
void RAILCAB_CALL spec(VehicleSpec) { g.log.push_back("spec"); }
void RAILCAB_CALL init(int32_t m) { g.log.push_back("init " + std::to_string(m)); }
Handles RAILCAB_CALL elapse(VehicleState v, int32_t* panel, int32_t* sound) {
    g.log.push_back("frame " + std::to_string(v.time));
    g.locations.push_back(calls::hostLocation(v));
    for (int i = 0; i < kSlotCount; ++i) {
        panel[i] = 0;
        sound[i] = 2;
    }
    if (g.framesSinceKey13 >= 0 && ++g.framesSinceKey13 == 2 && g.clicks) sound[16] = 1;
    return {v.time >= g.brakeFrom ? 9 : 0, 0, 1, 0};
}
void RAILCAB_CALL power(int32_t n) { g.log.push_back("power " + std::to_string(n)); }
void RAILCAB_CALL brake(int32_t n) { g.log.push_back("brake " + std::to_string(n)); }
void RAILCAB_CALL reverser(int32_t n) { g.log.push_back("reverser " + std::to_string(n)); }
void RAILCAB_CALL keyDown(int32_t k) {
    g.log.push_back("keydown " + std::to_string(k));
    if (k == 13) g.framesSinceKey13 = 0;
}
void RAILCAB_CALL keyUp(int32_t k) { g.log.push_back("keyup " + std::to_string(k)); }
void RAILCAB_CALL horn(int32_t) { g.log.push_back("horn"); }
void RAILCAB_CALL doorOpen() { g.log.push_back("dooropen"); }
void RAILCAB_CALL doorClose() { g.log.push_back("doorclose"); }
void RAILCAB_CALL signal(int32_t a) { g.log.push_back("signal " + std::to_string(a)); }
void RAILCAB_CALL beacon(BeaconData b) { g.log.push_back("beacon " + std::to_string(b.type)); }

constexpr hostcall::PluginExports kStandIn{load,     load,      version,  spec,    init,  elapse,
                                           power,    brake,     reverser, keyDown, keyUp, horn,
                                           doorOpen, doorClose, signal,   beacon};

// 3.6 km/h/s = 1 m/s² of emergency brake; no resistance, so the train coasts at its start speed.
Scenario coasting(double speed) {
    Scenario s;
    s.train.spec = {8, 5, 2, 4, 8};
    s.train.powerAcceleration = {1, 1, 1, 1, 1};
    s.train.brakeDeceleration = {1, 1, 1, 1, 1, 1, 1, 1};
    s.train.emergencyDeceleration = 3.6;
    s.run.startSpeed = speed;
    s.run.duration = 20.0;
    return s;
}

DriverAction action(Trigger trigger, ActionKind kind, int32_t value = 0, double hold = 0.0) {
    DriverAction a;
    a.trigger = std::move(trigger);
    a.kind = kind;
    a.value = value;
    a.hold = hold;
    return a;
}

// Besides the warning that the stand-in is not railcab's own logic.
bool warned(const RunResult& r, const std::string& warning) {
    return std::find(r.warnings.begin(), r.warnings.end(), warning) != r.warnings.end();
}

size_t indexOf(const std::string& entry) {
    for (size_t i = 0; i < g.log.size(); ++i) {
        if (g.log[i] == entry) return i;
    }
    return g.log.size();
}

TEST(SimHost, BeaconReachesThePlugInBeforeTheFrameAfterTheFrontPassesIt) {
    // 36 km/h is 0.2 m per 20 ms frame: the front stands at 10.0 m at t = 1000 ms and at 10.2 m at
    // 1020 ms, so a beacon at 10.1 m comes between those two frames; one at 0 before the first.
    g = {};
    Scenario s = coasting(36.0);
    s.run.duration = 2.0;
    s.beacons = {{0.0, 4, 1}, {10.1, 3, 0}};
    s.signals = {{-5.0, 110}, {10.1, 102}};
    simulate(s, kStandIn, {});
    const size_t beacon = indexOf("beacon 3");
    ASSERT_LT(beacon, g.log.size());
    EXPECT_EQ(g.log[beacon - 1], "frame 1000");
    EXPECT_EQ(g.log[beacon + 1], "signal 102");  // same place: the beacon first, in file order
    EXPECT_EQ(g.log[beacon + 2], "frame 1020");
    EXPECT_LT(indexOf("signal 110"), indexOf("frame 0"));
    EXPECT_LT(indexOf("beacon 4"), indexOf("frame 0"));
}

TEST(SimHost, EveryFrameCarriesTheTrainsLocationAsAHostFillsIt) {
    // 36 km/h from 250 m: 0.2 m a frame, in the vehicle state's location though the plug-in
    // does not read it, so a recorder between the two keeps where the train was.
    g = {};
    Scenario s = coasting(36.0);
    s.run.startPosition = 250.0;
    s.run.duration = 1.0;
    simulate(s, kStandIn, {});
    ASSERT_EQ(g.locations.size(), 50u);
    EXPECT_EQ(g.locations[0], 250.0);
    EXPECT_NEAR(g.locations[49], 259.8, 1e-9);
}

TEST(SimHost, DoorsOpenWhenTheTrainStandsAtThePointAndCloseAfterTheDwell) {
    // Emergency brake from t = 1000 ms at 36 km/h: 10 m of coasting, then 50 m to the stand.
    g = {};
    g.brakeFrom = 1000;
    Scenario s = coasting(36.0);
    s.stops = {{"A", 60.0, 0.5, 2.0, std::nullopt, std::nullopt}};
    FrameList frames;
    SimOptions options;
    options.observers = {&frames};
    const RunResult r = simulate(s, kStandIn, options);
    ASSERT_EQ(r.stops.size(), 1u);
    EXPECT_TRUE(r.stops[0].served);
    EXPECT_NEAR(r.stops[0].error, 0.0, 0.21);  // the brake comes on the frame after 10 m
    const size_t open = indexOf("dooropen");
    const size_t close = indexOf("doorclose");
    ASSERT_LT(close, g.log.size());
    // The first frame at a stand follows the opening; the closing comes 2 s of frames later.
    const int32_t opened = std::stoi(g.log[open + 1].substr(6));
    const int32_t closed = std::stoi(g.log[close + 1].substr(6));
    EXPECT_EQ(closed - opened, 2000);
    EXPECT_EQ(frames.frames[static_cast<size_t>(opened / 20)].speed, 0.0f);
    EXPECT_NE(frames.frames[static_cast<size_t>(opened / 20 - 1)].speed, 0.0f);
    EXPECT_EQ(r.endReason, "the train reached the last stop");
    EXPECT_EQ(r.stops[0].verdict, StopVerdict::Served);
    EXPECT_TRUE(r.unplannedStands.empty());
}

TEST(SimHost, DoorsStayShutWhenTheTrainStandsOutsideTheTolerance) {
    g = {};
    g.brakeFrom = 1000;
    Scenario s = coasting(36.0);
    s.stops = {{"A", 63.0, 0.5, 2.0, std::nullopt, std::nullopt}};
    const RunResult r = simulate(s, kStandIn, {});
    EXPECT_FALSE(r.stops[0].served);
    EXPECT_TRUE(r.stops[0].reached);
    EXPECT_EQ(r.stops[0].verdict, StopVerdict::StoodOutside);
    EXPECT_NEAR(r.stops[0].error, -3.0, 0.21);
    // Outside the tolerance the doors stay shut: the stand is one where no stop is.
    ASSERT_EQ(r.unplannedStands.size(), 1u);
    EXPECT_NEAR(r.unplannedStands[0].stopError, -3.0, 0.21);
    EXPECT_EQ(indexOf("dooropen"), g.log.size());
}

TEST(SimHost, AtoStartHoldsBothButtonsUntilTheStartClick) {
    g = {};
    Scenario s = coasting(0.0);
    s.run.duration = 1.0;
    DriverAction start;
    start.trigger = {TriggerKind::Time, 0.1, ""};
    start.kind = ActionKind::AtoStart;
    s.actions = {start};
    const RunResult r = simulate(s, kStandIn, {});
    // Pressed before the frame at 100 ms; the stand-in clicks on its second frame after (120 ms),
    // so both buttons go up before the frame at 140 ms.
    const size_t down = indexOf("keydown 13");
    EXPECT_EQ(g.log[down - 1], "keydown 10");
    EXPECT_EQ(g.log[down + 1], "frame 100");
    EXPECT_EQ(g.log[indexOf("keyup 13") - 1], "frame 120");
    EXPECT_EQ(g.log[indexOf("keyup 10") + 1], "frame 140");
    EXPECT_EQ(r.atoStartsCompleted, 1);
}

TEST(SimHost, AHeldKeyGoesUpInTheFirstGapAfterItsHoldAndNeverBeforeAFrame) {
    struct Case {
        double hold;   // s
        int32_t upAt;  // the frame the key goes up before, ms
    };
    for (const Case c : {Case{0.05, 160}, Case{0.0, 120}}) {
        g = {};
        Scenario s = coasting(0.0);
        s.run.duration = 1.0;
        s.actions = {action({TriggerKind::Time, 0.1, ""}, ActionKind::Key, 9, c.hold)};
        simulate(s, kStandIn, {});
        EXPECT_EQ(g.log[indexOf("keydown 9") + 1], "frame 100") << "hold " << c.hold;
        EXPECT_EQ(g.log[indexOf("keyup 9") + 1], "frame " + std::to_string(c.upAt)) << "hold " << c.hold;
    }
}

TEST(SimHost, AtoStartWithoutAClickIsLetGoAfterTheTimeoutWithAWarning) {
    g = {};
    g.clicks = false;
    Scenario s = coasting(0.0);
    s.run.duration = 11.0;
    s.actions = {action({TriggerKind::Time, 0.1, ""}, ActionKind::AtoStart)};
    const RunResult r = simulate(s, kStandIn, {});
    EXPECT_EQ(g.log[indexOf("keyup 13") + 1], "keyup 10");
    EXPECT_EQ(g.log[indexOf("keyup 10") + 1], "frame " + std::to_string(100 + kAtoStartTimeoutMs));
    EXPECT_EQ(r.atoStartsCompleted, 0);
    EXPECT_EQ(r.atoStartsTimedOut, 1);
    EXPECT_TRUE(warned(r, "the ATO start at 0.10 s did not complete within 10 s; the buttons were let go"));
}

TEST(SimHost, AnActionAfterAStopWaitsForItsDelayFromTheDoorsClosing) {
    g = {};
    g.brakeFrom = 1000;
    Scenario s = coasting(36.0);
    s.stops = {{"A", 60.0, 0.5, 2.0, std::nullopt, std::nullopt}};
    s.run.endAtLastStop = false;
    s.actions = {action({TriggerKind::AfterStop, 1.0, "A"}, ActionKind::Power, 1),
                 action({TriggerKind::AfterStop, 0.0, "A"}, ActionKind::Horn, 1)};
    simulate(s, kStandIn, {});
    const size_t close = indexOf("doorclose");
    ASSERT_LT(close, g.log.size());
    // No delay: in the same gap as the doors closing, after them.
    EXPECT_EQ(g.log[close + 1], "horn");
    const int32_t closed = std::stoi(g.log[close + 2].substr(6));
    EXPECT_EQ(g.log[indexOf("power 1") + 1], "frame " + std::to_string(closed + 1000));
}

TEST(SimHost, ActionsDueTogetherComeInFileOrderAndKeysGoUpInTheOrderTheyWentDown) {
    // 36 km/h: 0.2 m a frame, so the front is past 0.9 m at the frame of 100 ms, with the two
    // times of 0.1 s; the earlier time of 0.05 s is due at 60 ms although it stands after them.
    // Key 5 is held to 39 ms and key 6, pressed later, to 21 ms: both go up before 40 ms.
    g = {};
    Scenario s = coasting(36.0);
    s.run.duration = 0.2;
    s.actions = {action({TriggerKind::Position, 0.9, ""}, ActionKind::Brake, 1),
                 action({TriggerKind::Time, 0.1, ""}, ActionKind::Power, 2),
                 action({TriggerKind::Time, 0.05, ""}, ActionKind::Power, 1),
                 action({TriggerKind::Time, 0.1, ""}, ActionKind::Brake, 3),
                 action({TriggerKind::Time, 0.0, ""}, ActionKind::Key, 5, 0.039),
                 action({TriggerKind::Time, 0.02, ""}, ActionKind::Key, 6, 0.001)};
    simulate(s, kStandIn, {});
    const size_t frame100 = indexOf("frame 100");
    ASSERT_GE(frame100, 3u);
    EXPECT_EQ(g.log[frame100 - 3], "brake 1");
    EXPECT_EQ(g.log[frame100 - 2], "power 2");
    EXPECT_EQ(g.log[frame100 - 1], "brake 3");
    EXPECT_EQ(g.log[indexOf("power 1") + 1], "frame 60");
    const size_t frame40 = indexOf("frame 40");
    EXPECT_EQ(g.log[frame40 - 2], "keyup 5");
    EXPECT_EQ(g.log[frame40 - 1], "keyup 6");
}

TEST(SimHost, ATrainThatRunsThroughItsLastStopHasThatVerdictAndTheRunEndsAfterIt) {
    // 36 km/h: the front is 50 m past the stop at 20 m after 7 s; the run ends 5 s later.
    g = {};
    Scenario s = coasting(36.0);
    s.stops = {{"A", 20.0, 0.5, 2.0, std::nullopt, std::nullopt}};
    const RunResult r = simulate(s, kStandIn, {});
    EXPECT_FALSE(r.stops[0].reached);
    EXPECT_EQ(r.stops[0].verdict, StopVerdict::RanThrough);
    EXPECT_FALSE(r.stops[0].lastStand.has_value());
    EXPECT_EQ(r.end, RunEnd::LastStopPassed);
    EXPECT_EQ(r.endReason, "the train passed the last stop");
    EXPECT_NEAR(static_cast<double>(r.frameCount) * 20.0, 7000.0 + 5000.0, 20.0);  // give or take a frame
}

TEST(SimHost, AStandWhereNoStopIsIsListedWithWhatHeldItAndTheStopSaysWhereTheTrainLastStood) {
    // Emergency brake from 1000 ms at 36 km/h, 1 m/s²: a stand at 60 m from 11 s, 140 m short of
    // A, until the 20 s run ends.
    g = {};
    g.brakeFrom = 1000;
    Scenario s = coasting(36.0);
    s.stops = {{"A", 200.0, 0.5, 2.0, std::nullopt, std::nullopt}};
    const RunResult r = simulate(s, kStandIn, {});
    ASSERT_EQ(r.unplannedStands.size(), 1u);
    const Stand& st = r.unplannedStands[0];
    EXPECT_NEAR(st.position, 60.0, 0.21);
    EXPECT_NEAR(st.from, 11.0, 0.021);
    EXPECT_NEAR(st.seconds, 9.0, 0.021);
    EXPECT_EQ(st.hold.kind, HoldKind::Emergency);
    EXPECT_EQ(st.stop, "A");
    EXPECT_NEAR(st.stopError, -140.0, 0.21);
    EXPECT_FALSE(st.atStart);
    EXPECT_EQ(r.end, RunEnd::Duration);
    EXPECT_TRUE(warned(r, standWords(st)));
    // One verdict for the stop, with the stand the train was last held at.
    EXPECT_EQ(r.stops[0].verdict, StopVerdict::NotReached);
    ASSERT_TRUE(r.stops[0].lastStand.has_value());
    EXPECT_EQ(r.stops[0].lastStand->position, st.position);
}

TEST(SimHost, TheStandLimitEndsARunThatStandsWhereNoStopIsOrNeverLeavesItsStart) {
    struct Case {
        const char* what;
        double speed;       // km/h at the start; the stand-in brakes from 1 s on
        double stopAt;      // m; 0: no stop
        double standLimit;  // s
        RunEnd end;
        double runTime;  // s
        size_t listed;
    };
    for (const Case& c : {
             Case{"a stand at 60 m where no stop is", 36.0, 0.0, 3.0, RunEnd::StandLimit, 14.0, 1},
             Case{"a train that never moves", 0.0, 0.0, 5.0, RunEnd::StandLimit, 5.0, 1},
             Case{"a wait at the start within the limit", 0.0, 0.0, 120.0, RunEnd::Duration, 30.0, 0},
             Case{"a stand at its stop", 36.0, 60.0, 3.0, RunEnd::Duration, 30.0, 0},
         }) {
        g = {};
        g.brakeFrom = 1000;
        Scenario s = coasting(c.speed);
        s.run.duration = 30.0;
        s.run.standLimit = c.standLimit;
        s.run.endAtLastStop = false;
        if (c.stopAt > 0.0) s.stops = {{"A", c.stopAt, 0.5, 2.0, std::nullopt, std::nullopt}};
        const RunResult r = simulate(s, kStandIn, {});
        EXPECT_EQ(r.end, c.end) << c.what << ": " << r.endReason;
        EXPECT_NEAR(static_cast<double>(r.frameCount) * 0.02, c.runTime, 0.021) << c.what;
        ASSERT_EQ(r.unplannedStands.size(), c.listed) << c.what;
        if (c.listed > 0) {
            EXPECT_NEAR(r.unplannedStands[0].seconds, c.standLimit, 0.021) << c.what;
            EXPECT_EQ(r.unplannedStands[0].atStart, c.speed == 0.0) << c.what;
        }
    }
}

TEST(SimHost, TheRunEndsWhenTheFrontReachesTheEndPosition) {
    g = {};
    Scenario s = coasting(36.0);
    s.run.endPosition = 30.0;
    const RunResult r = simulate(s, kStandIn, {});
    EXPECT_EQ(r.endReason, "the train reached the end position");
    EXPECT_NEAR(r.distance, 30.0, 0.2);
}

TEST(SimHost, RecordedCallsReplayToTheSameFrames) {
    std::string error;
    const auto s = loadScenario(std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml", error);
    ASSERT_TRUE(s.has_value()) << error;
    hostcall::PluginLibrary run(hostcall::defaultPluginPath());
    ASSERT_TRUE(run.ok()) << run.error();
    std::stringstream calls;
    FrameList frames;
    SimOptions options;
    options.record = &calls;
    options.observers = {&frames};
    const RunResult r = simulate(*s, run.exports(), options);
    const std::vector<FrameRecord>& kept = frames.frames;

    hostcall::PluginLibrary again(hostcall::defaultPluginPath());
    ASSERT_TRUE(again.ok()) << again.error();
    std::stringstream out;
    ASSERT_TRUE(replay::replay(calls, again.exports(), out, error)) << error;
    std::string line;
    size_t frame = 0;
    while (std::getline(out, line)) {
        ASSERT_LT(frame, kept.size());
        const Handles& h = kept[frame].handles;
        const std::string expected = "frame " + std::to_string(frame + 1) + " time " +
                                     std::to_string(kept[frame].time) + " handles " +
                                     std::to_string(h.brake) + " " + std::to_string(h.power) + " " +
                                     std::to_string(h.reverser) + " 0 ";
        ASSERT_EQ(line.substr(0, expected.size()), expected) << "frame " << frame + 1;
        ++frame;
    }
    EXPECT_EQ(frame, kept.size());
    EXPECT_EQ(static_cast<long>(frame), r.frameCount);
    EXPECT_TRUE(r.shadowFollowed);
}

}  // namespace
}  // namespace railcab::sim
