// A run driven as it goes: the scenario's own actions, handed in live at the frames they come due,
// make the very calls, trace and end of the scripted run, a trace written partway through holds
// the frames so far, and the run can be driven on past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "hostcall/plugin_library.h"
#include "results/trace.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {
namespace {

/// The ATO example with its departure from Benten at a time rather than after the stop, so that
/// every action is due at a time a live driver can be handed it at.
Scenario atoExampleByTime() {
    std::ifstream file(std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string toml = text.str();
    const std::string cut = "after_stop = \"Benten\"\ndelay = 3.0";
    const size_t at = toml.find(cut);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) toml.replace(at, cut.size(), "time = 205.0");
    std::string error;
    const auto s = parseScenario(toml, "ato_by_time.toml", error);
    EXPECT_TRUE(s.has_value()) << error;
    return s ? *s : Scenario{};
}

/// Everything after the sequence's first comment, which names who made the run.
std::string callsOf(const std::string& seq) { return seq.substr(seq.find('\n') + 1); }

struct Outputs {
    std::string seq;
    std::string trace;
    RunResult run;
};

Outputs scripted(const Scenario& s) {
    hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    EXPECT_TRUE(plugin.ok()) << plugin.error();
    std::stringstream seq;
    std::stringstream trace;
    TraceWriter traceWriter(trace);
    SimOptions options;
    options.record = &seq;
    options.observers = {&traceWriter};
    Outputs o;
    o.run = simulate(s, plugin.exports(), options);
    o.seq = seq.str();
    o.trace = trace.str();
    return o;
}

TEST(LiveRun, ActionsHandedInWhenDueMakeTheScriptedRunsCallsAndTrace) {
    const Scenario s = atoExampleByTime();
    ASSERT_FALSE(s.actions.empty());
    const Outputs expected = scripted(s);

    hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    std::stringstream seq;
    std::stringstream trace;
    TraceWriter traceWriter(trace);
    SimOptions options;
    options.record = &seq;
    options.recordedBy = "a live drive of";
    options.observers = {&traceWriter};
    LiveRun live(s, plugin.exports(), options);
    size_t next = 0;  // the scenario's actions are in time order
    long frames = 0;
    bool goesOn = true;
    while (goesOn) {
        const double now = static_cast<double>(frames * options.frameMs) / 1000.0;
        while (next < s.actions.size() && now >= s.actions[next].trigger.value - 1e-9)
            live.act(s.actions[next++]);
        goesOn = live.frame();
        ++frames;
        if (frames == 3000) {  // the trace so far, asked for partway
            traceWriter.end(live.result());
            const std::string sofar = trace.str();
            EXPECT_EQ(std::count(sofar.begin(), sofar.end(), '\n'), 3001);
            trace.str("");
        }
    }
    live.flushRecord();
    traceWriter.end(live.result());
    EXPECT_EQ(next, s.actions.size());
    EXPECT_EQ(callsOf(seq.str()), callsOf(expected.seq));
    EXPECT_EQ(seq.str().substr(0, 32), "# a live drive of ato_by_time.to");
    EXPECT_EQ(trace.str(), expected.trace);
    EXPECT_EQ(live.result().frameCount, expected.run.frameCount);
    EXPECT_EQ(live.result().endReason, "the train reached the last stop");
    EXPECT_EQ(live.result().atoStartsCompleted, 2);
}

TEST(LiveRun, GoesOnPastTheEndOfTheRunAndKeepsTheFirstEnd) {
    Scenario s = atoExampleByTime();
    s.run.duration = 1.0;
    s.run.standLimit = 0.5;  // would end it later as a stand at the start
    hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const SimOptions options;
    LiveRun live(s, plugin.exports(), options);
    int goingOn = 0;
    for (int i = 0; i < 100; ++i)
        goingOn += live.frame() ? 1 : 0;
    EXPECT_EQ(goingOn, 24);  // the stand limit comes at 0.5 s, after the 25th frame
    EXPECT_EQ(live.result().frameCount, 100);
    EXPECT_EQ(live.result().end, RunEnd::StandLimit);
    EXPECT_EQ(live.result().endReason.rfind("the stand limit ended the run", 0), 0u)
        << live.result().endReason;
}

}  // namespace
}  // namespace railcab::sim
