// The example scenarios, run through the built plug-in: each shows what it is there to show.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "host/constants.h"
#include "hostcall/plugin_library.h"
#include "sim/outputs.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

namespace railcab::sim {
namespace {

struct Example {
    Scenario scenario;
    RunResult run;
    Summary summary;
    std::vector<FrameRecord> frames;
    std::string trace;
};

Example runExample(const char* name) {
    Example e;
    std::string error;
    const auto s = loadScenario(std::string(RAILCAB_SOURCE_DIR) + "/examples/" + name, error);
    EXPECT_TRUE(s.has_value()) << error;
    if (!s) return e;
    e.scenario = *s;
    hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    EXPECT_TRUE(plugin.ok()) << plugin.error();
    if (!plugin.ok()) return e;
    std::stringstream trace;
    TraceWriter traceWriter(trace);
    SummaryFigures figures;
    FrameList frames;
    SimOptions options;
    options.observers = {&traceWriter, &figures, &frames};
    e.run = simulate(e.scenario, plugin.exports(), options);
    EXPECT_EQ(traceWriter.error(), "");
    e.summary = summarize(e.scenario, e.run, figures, "librailcab.so");
    e.frames = std::move(frames.frames);
    e.trace = trace.str();
    return e;
}

TEST(SimExamples, AtoExampleStopsWithinTheTascToleranceAtBothStations) {
    const Example e = runExample("ato_two_stations.toml");
    ASSERT_EQ(e.summary.stops.size(), 2u);
    for (const StopResult& s : e.summary.stops) {
        EXPECT_TRUE(s.served) << s.stop.name << " error " << s.error;
        EXPECT_LE(std::fabs(s.error), s.stop.tolerance) << s.stop.name;
        RecordProperty("stop_error_" + s.stop.name + "_m", fixed(s.error, 3));
    }
    EXPECT_EQ(e.summary.atoStartsCompleted, 2);
    EXPECT_EQ(e.summary.atoStartsTimedOut, 0);
    EXPECT_EQ(e.summary.emergencyBrake.count, 0);
    EXPECT_EQ(e.summary.vigilanceAlarm.count, 0);
    EXPECT_EQ(e.run.endReason, "the train left the last stop");
    EXPECT_TRUE(e.run.shadowFollowed);
    EXPECT_TRUE(e.summary.warnings.empty()) << e.summary.warnings.front();
}

TEST(SimExamples, TraceNamesEverySlotTheRunUsed) {
    const Example e = runExample("ato_two_stations.toml");
    std::stringstream trace(e.trace);
    std::string header;
    std::getline(trace, header);
    for (const char* column : {"time_s,clock_ms,position_m,speed_kmh,brake,power,reverser",
                               "PANEL_LAMP_ATC_SPEED", "PANEL_LAMP_TASC_SRV", "PANEL_COUNTDOWN_17",
                               "PANEL_LAMP_ATO", "SOUND_CLICK3", "SOUND_AC_LOOP", "SOUND_DEPART"}) {
        EXPECT_NE(header.find(column), std::string::npos) << column;
    }
    EXPECT_EQ(header.find("PANEL_LAMP_P_POWER"), std::string::npos);  // ATS-P stays off in this run
    size_t lines = 0, plays = 0, loops = 0;
    for (std::string line; std::getline(trace, line); ++lines) {
        plays += line.find(",play") != std::string::npos ? 1u : 0u;
        loops += line.find(",loop") != std::string::npos ? 1u : 0u;
    }
    EXPECT_EQ(lines, e.frames.size());
    EXPECT_GT(plays, 10u);
    EXPECT_GT(loops, 1000u);  // the air conditioning runs
}

TEST(SimExamples, ManualExampleHasAnAtcOverspeedInterventionAndAVigilanceAlarm) {
    const Example e = runExample("manual_overspeed.toml");
    EXPECT_GE(e.summary.atcBrake.count, 1);
    EXPECT_GT(e.summary.maxSpeed, 65.0);  // over the 65 km/h line speed before ATC caught it
    ASSERT_EQ(e.summary.stops.size(), 1u);
    EXPECT_TRUE(e.summary.stops[0].served) << e.summary.stops[0].error;
    EXPECT_EQ(e.summary.vigilanceAlarm.count, 1);
    EXPECT_EQ(e.summary.emergencyBrake.count, 0);
}

TEST(SimExamples, PowerRailGapCutsThePowerOnlyWhenEnteredSlowly) {
    const Example e = runExample("power_rail_gap.toml");
    bool cutInSlowGap = false;
    bool keptInFastGap = true;
    for (const FrameRecord& f : e.frames) {
        const bool slowGap = f.position > 151.0 && f.position < 200.0;
        const bool fastGap = f.position > 601.0 && f.position < 650.0;
        if (slowGap && f.driverPower > 0 && f.handles.power == 0) cutInSlowGap = true;
        if (fastGap && f.handles.power != f.driverPower) keptInFastGap = false;
        if (fastGap) {
            EXPECT_GT(f.speed, 30.0f);
        }
        if (slowGap) {
            EXPECT_LT(f.speed, 30.0f);
        }
    }
    EXPECT_TRUE(cutInSlowGap);
    EXPECT_TRUE(keptInFastGap);
    EXPECT_EQ(e.run.endReason, "the train reached the end position");
}

}  // namespace
}  // namespace railcab::sim
