// The example scenarios, run through the built plug-in: each shows what it is there to show.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/constants.h"
#include "hostcall/plugin_library.h"
#include "results/summary.h"
#include "results/trace.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {
namespace {

struct Example {
    Scenario scenario;
    RunResult run;
    Summary summary;
    std::vector<FrameRecord> frames;
    std::string trace;
};

std::string exampleText(const char* name) {
    std::ifstream file(std::string(RAILCAB_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The example, with `cut` taken out of it and `put` in its place.
Example runExample(const char* name, const std::string& cut = "", const std::string& put = "") {
    Example e;
    std::string error;
    std::string text = exampleText(name);
    const size_t at = cut.empty() ? std::string::npos : text.find(cut);
    EXPECT_TRUE(cut.empty() || at != std::string::npos) << cut;
    if (at != std::string::npos) text.replace(at, cut.size(), put);
    const auto s = parseScenario(text, name, error);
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
    EXPECT_EQ(e.run.endReason, "the train reached the last stop");
    EXPECT_TRUE(e.run.shadowFollowed);
    EXPECT_TRUE(e.summary.warnings.empty()) << e.summary.warnings.front();
}

TEST(SimExamples, AtoExampleIsBrakedByAtcWhereTheLineSpeedFallsAndNowhereElse) {
    // The ATO has no brake: it coasts where the line speed falls, and the ATC brakes the train
    // once it runs 5 km/h over the braking curve, on the fall to 45 km/h before Benten and where
    // the aspect lowers the line to 65 km/h at 3000 m.
    const Example e = runExample("ato_two_stations.toml");
    ASSERT_EQ(e.summary.atcInterventions.size(), 2u);
    const AtcIntervention& first = e.summary.atcInterventions[0];
    const AtcIntervention& second = e.summary.atcInterventions[1];
    EXPECT_GT(first.position, 1200.0);
    EXPECT_LT(first.position, 1800.0);
    EXPECT_NEAR(second.position, 3000.0, 5.0);
    for (const AtcIntervention& a : e.summary.atcInterventions) {
        EXPECT_GT(a.speed - a.curve, 5.0) << a.position;
        EXPECT_LT(a.speed - a.curve, 5.1) << a.position;
    }
    EXPECT_NEAR(e.summary.maxOverCurve, 5.0, 0.1);
    EXPECT_TRUE(e.summary.unplannedStands.empty());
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
    // Under the 75 km/h curve throughout: no figure below zero, however far under it ran.
    EXPECT_TRUE(e.summary.curveKnown);
    EXPECT_EQ(e.summary.maxOverCurve, 0.0);
}

/// The ATO example's first section beacon, at the origin.
constexpr const char* kFirstSection =
    "[[route.beacon]]\nat = 0.0\nkind = \"atc_section\"\nlength = 600\nstart = 70\nend = 70\nadvance = 70\n";

/// An author's slip in an example, where the train then stands, and what holds it there.
struct StandCase {
    const char* example;
    const char* cut;
    const char* put;
    double from, to;  ///< m: where the train stands
    HoldKind hold;
};

TEST(SimExamples, AStandWhereNoStopIsIsPlacedWithWhatHeldTheTrainAndEndsTheRun) {
    const StandCase cases[] = {
        // The driver forgets the ATO start: the ATO holds the train where it stands.
        {"ato_two_stations.toml", "time = 22.0\nato_start = true", "time = 22.0\nhorn = 1", 0.0, 0.0,
         HoldKind::AtoIdle},
        // No section beacon at the origin: the ATC knows no speed and holds the emergency brake.
        {"ato_two_stations.toml", kFirstSection, "", 0.0, 0.0, HoldKind::AtcEmergency},
        // Benten placed before its stopping-point beacon: TASC stops the train at the point the
        // beacon gives, where no stop is.
        {"ato_two_stations.toml", "name = \"Benten\"\nat = 1800.0", "name = \"Benten\"\nat = 1250.0", 1799.0,
         1801.0, HoldKind::Tasc},
        // The driver never takes the controller: the cab holds the train.
        {"manual_overspeed.toml", "key = \"controller\"", "horn = 1", 0.0, 0.0, HoldKind::ControllerStowed},
        // The route starts in a gap of the power rail: the driver's power never reaches the motors.
        {"power_rail_gap.toml", "at = 0.0\nkind = \"power_rail\"\nrail = \"on\"",
         "at = 0.0\nkind = \"power_rail\"\nrail = \"off\"", 0.0, 0.0, HoldKind::NoTraction},
    };
    for (const StandCase& c : cases) {
        const Example e = runExample(c.example, c.cut, c.put);
        ASSERT_EQ(e.run.unplannedStands.size(), 1u) << c.cut;
        const Stand& st = e.run.unplannedStands[0];
        EXPECT_GE(st.position, c.from) << c.cut;
        EXPECT_LE(st.position, c.to) << c.cut;
        EXPECT_EQ(holdName(st.hold.kind), std::string(holdName(c.hold)))
            << c.cut << ": " << holdWords(st.hold);
        EXPECT_EQ(e.run.end, RunEnd::StandLimit) << c.cut;
        EXPECT_NEAR(st.seconds, kDefaultStandLimit, 0.05) << c.cut;
        // The run ends at the limit, not at its duration.
        EXPECT_NEAR(st.from + st.seconds, e.summary.runTime, 0.05) << c.cut;
        for (const StopResult& stop : e.run.stops) {
            if (stop.verdict != StopVerdict::NotReached) continue;
            ASSERT_TRUE(stop.lastStand.has_value()) << stop.stop.name;
            EXPECT_EQ(stop.lastStand->position, st.position) << stop.stop.name;
        }
    }
}

TEST(SimExamples, TheAtcEmergencyLampCountsAsAnEmergencyBrakeUnderACabHold) {
    // No first section beacon: ATC lights its emergency lamp, while the stowed controller (and
    // then the ATO) put their lower holding notch over the ATC's emergency brake.
    const Example e = runExample("ato_two_stations.toml", kFirstSection, "");
    EXPECT_EQ(e.summary.emergencyBrake.count, 1);
    EXPECT_GT(e.summary.emergencyBrake.seconds, 100.0);
    ASSERT_EQ(e.summary.emergencyBrakes.size(), 1u);
    EXPECT_NE(e.summary.emergencyBrakes[0].cause.find("ATC"), std::string::npos);
    bool lowerNotch = false;
    for (const FrameRecord& f : e.frames)
        lowerNotch = lowerNotch || f.handles.brake < e.run.emergencyNotch;
    EXPECT_TRUE(lowerNotch) << "the case counts only because of the lamp";
}

}  // namespace
}  // namespace railcab::sim
