// A recorded session played for its report: the route as far as the session shows it, the frames
// at the host's location, the stops where the doors opened, and the outputs `railcab report` writes.
#include "recording/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostcall/plugin_library.h"
#include "recording/report_command.h"
#include "support/files.h"

namespace railcab::recording {
namespace {

namespace fs = std::filesystem;

// A short session as the recorder writes it: the train starts at 100 m, passes a beacon and a
// signal on the way, stands 6 s at 140 m without its doors, then stops at 180 m and opens them.
constexpr const char* kSession =
    "# recorded by railcab-recorder (a test)\n"
    "spec 8 5 2 4 6\n"
    "init 1\n"
    "signal 110\n"
    "frames 2 0 0 20 at 100\n"
    "reverser 1\n"
    "power 3\n"
    "frame 10 40 at 100.5\n"
    "beacon 7 600707070 3 250.5\n"
    "frame 20 60 at 101.25\n"
    "signal 106\n"
    "frame 20 80 at 140\n"
    "power 0\n"
    "frames 301 0 100 20 at 140\n"
    "frame 5 6120 at 160\n"
    "frames 10 0 6140 20 at 180\n"
    "dooropen\n"
    "frames 10 0 6340 20 at 180\n"
    "doorclose\n"
    "frame 0 6540 at 180\n";

std::vector<calls::Call> sessionCalls() {
    const calls::Sequence seq = calls::readSequence(kSession);
    EXPECT_EQ(seq.error, "");
    return seq.calls;
}

TEST(RecordedSession, TheRouteIsWhereTheTrainPassedEachBeaconSignalAndStop) {
    const sim::Scenario s = sessionScenario(sessionCalls(), "rec/2027-01-04_10-00-00.seq");
    EXPECT_EQ(s.title, "recorded session 2027-01-04_10-00-00.seq");
    EXPECT_EQ(s.train.spec.cars, 6);
    EXPECT_EQ(s.run.startPosition, 100.0);
    // Passed between two frames: where the next frame finds the train, as a run stamps it.
    ASSERT_EQ(s.beacons.size(), 1u);
    EXPECT_EQ(s.beacons[0].at, 101.25);
    EXPECT_EQ(s.beacons[0].data, 600707070);
    ASSERT_EQ(s.signals.size(), 2u);
    EXPECT_EQ(s.signals[0].from, 100.0);
    EXPECT_EQ(s.signals[1].from, 140.0);
    ASSERT_EQ(s.stops.size(), 1u);
    EXPECT_EQ(s.stops[0].at, 180.0);
    EXPECT_TRUE(std::isnan(s.stops[0].tolerance)) << "a scenario's figure: not known";
}

TEST(RecordedSession, FramesStandAtTheHostsLocationAndTheStopsAndStandsAreTheSessions) {
    const hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const std::vector<calls::Call> calls = sessionCalls();
    const sim::Scenario scenario = sessionScenario(calls, "session.seq");
    sim::FrameList frames;
    sim::EventList events;
    const sim::RunResult run = playSession(calls, scenario, plugin.exports(), {&frames, &events});
    ASSERT_EQ(frames.frames.size(), 328u);
    EXPECT_EQ(run.frameCount, 328);
    EXPECT_EQ(frames.frames[2].position, 100.5);
    EXPECT_EQ(frames.frames.back().position, 180.0);
    EXPECT_EQ(frames.frames[3].driverPower, 3);
    EXPECT_EQ(run.distance, 80.0);
    ASSERT_EQ(run.stops.size(), 1u);
    EXPECT_TRUE(run.stops[0].served);
    EXPECT_EQ(run.stops[0].doorsOpen, 6.34);
    EXPECT_EQ(run.stops[0].doorsClose, 6.54);
    EXPECT_TRUE(std::isnan(run.stops[0].error));
    // The 6 s at 140 m without the doors is a stand the author should know of.
    ASSERT_EQ(run.unplannedStands.size(), 1u);
    EXPECT_EQ(run.unplannedStands[0].position, 140.0);
    EXPECT_NEAR(run.unplannedStands[0].seconds, 6.0, 1e-9);
    EXPECT_EQ(run.atoStartsCompleted, -1) << "the host's driver pressed them: not known";
    bool beaconAt = false;
    for (const sim::HostEvent& e : events.events)
        beaconAt = beaconAt || (e.source == sim::CallSource::Beacon && e.position == 101.25 && e.time == 60);
    EXPECT_TRUE(beaconAt);
}

TEST(RecordedSession, ASequenceWithoutLocationsIsSaidToGiveNone) {
    // What `railcab sim --record` writes: the train moves, every frame at 0 m.
    const hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const calls::Sequence seq = calls::readSequence("spec 8 5 2 4 6\ninit 1\nframe 10 0\nframe 10 20\n");
    const sim::RunResult run =
        playSession(seq.calls, sessionScenario(seq.calls, "sim.seq"), plugin.exports(), {});
    ASSERT_FALSE(run.warnings.empty());
    EXPECT_NE(run.warnings.back().find("the recording gives no location of the train"), std::string::npos);
}

TEST(RecordedSession, ReportWritesTheThreeFilesAndSaysWhatIsNotKnown) {
    const fs::path dir = fs::temp_directory_path() / "railcab_recording_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path seq = dir / "session.seq";
    testing::put(seq, kSession);
    std::ostringstream out, err;
    const int status = runReportCommand({seq.string(), "", (dir / "out").string()}, out, err);
    ASSERT_EQ(status, kReportWritten) << err.str();
    EXPECT_NE(out.str().find("stop #1 at 180.0 m: the doors opened at 6.3 s; the stopping point and its "
                             "tolerance are not known"),
              std::string::npos)
        << out.str();
    const std::string json = testing::slurp(dir / "out" / "summary.json");
    EXPECT_NE(json.find("\"tolerance_m\": null"), std::string::npos);
    EXPECT_NE(json.find("\"completed\": null"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / "trace.csv"));
    const std::string html = testing::slurp(dir / "out" / "report.html");
    EXPECT_NE(html.find("None checked"), std::string::npos);
    EXPECT_NE(err.str().find("warning: the train stood 6.0 s at 140.00 m"), std::string::npos) << err.str();
    fs::remove_all(dir);
}

TEST(RecordedSession, ABadLineOrAMissingFileWritesNothing) {
    const fs::path dir = fs::temp_directory_path() / "railcab_recording_bad";
    fs::remove_all(dir);
    fs::create_directories(dir);
    testing::put(dir / "bad.seq", "frame 0 0 at\n");
    std::ostringstream out, err;
    EXPECT_EQ(runReportCommand({(dir / "bad.seq").string(), "", (dir / "out").string()}, out, err),
              kReportCannotRun);
    EXPECT_NE(err.str().find("line 1: frame needs 2 or 4 fields, got 3"), std::string::npos) << err.str();
    EXPECT_EQ(runReportCommand({(dir / "none.seq").string(), "", (dir / "out").string()}, out, err),
              kReportCannotRun);
    EXPECT_FALSE(fs::exists(dir / "out"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace railcab::recording
