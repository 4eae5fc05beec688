// `railcab sim` as a whole: an output that would overwrite an input or another output is refused
// before anything runs, and a run killed while it writes leaves the previous outputs whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostcall/plugin_library.h"
#include "runs/run.h"
#include "support/files.h"

namespace railcab::sim {
namespace {

namespace fs = std::filesystem;

using railcab::testing::put;
using railcab::testing::slurp;

/// A fresh folder with the ATO example in it as mine.toml.
fs::path freshFolder(const std::string& name) {
    // Its own folder for each run of the test program, so that two build trees testing at once
    // never share one.
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("railcab_run_test_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    put(dir / "mine.toml", slurp(fs::path(RAILCAB_SOURCE_DIR) / "examples/ato_two_stations.toml"));
    return dir;
}

/// One scenario at 20 ms.
SimCommand oneRun(const std::string& scenario, const std::string& plugin, const std::string& out,
                  const std::string& record) {
    SimCommand c;
    c.scenarios = {scenario};
    c.plugin = plugin;
    c.outDir = out;
    c.record = record;
    return c;
}

/// Removes a test's folder when the test passed: a folder for each run would otherwise pile up in
/// the temporary folder. A failed test's folder stays, to be looked at.
struct RemovedAfterwards {
    fs::path dir;
    explicit RemovedAfterwards(fs::path d) : dir(std::move(d)) {}
    RemovedAfterwards(const RemovedAfterwards&) = delete;
    RemovedAfterwards& operator=(const RemovedAfterwards&) = delete;
    ~RemovedAfterwards() {
        std::error_code ec;
        if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
    }
};

TEST(SimCommand, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeTheRun) {
    const fs::path dir = freshFolder("clash");
    const RemovedAfterwards cleanup{dir};
    const std::string scenario = (dir / "mine.toml").string();
    fs::create_directories(dir / "sub");
    const std::string plugin = (dir / "plugin.so").string();
    fs::copy_file(hostcall::defaultPluginPath(), plugin);
    put(dir / "trace.csv", "a scenario under an output's name\n");
    struct Case {
        std::string scenario, out, record;
        std::string says;
    };
    const std::string o = (dir / "o").string();
    for (const Case& c : std::vector<Case>{
             {scenario, o, scenario, "--record " + scenario + " would overwrite the scenario"},
             {scenario, o, (dir / "sub/../mine.toml").string(), "would overwrite the scenario " + scenario},
             {scenario, o, plugin, "would overwrite the plug-in " + plugin},
             {scenario, o, o + "/trace.csv", "is also the output " + o + "/trace.csv"},
             {scenario, o + "/./", o + "/summary.json", "is also the output"},
             {(dir / "trace.csv").string(), dir.string(), "", "/trace.csv would overwrite the scenario"},
         }) {
        const std::string before = slurp(c.scenario);
        std::stringstream out, err;
        const SimCommand command = oneRun(c.scenario, plugin, c.out, c.record);
        EXPECT_EQ(runSimCommand(command, out, err), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(slurp(c.scenario), before) << c.says;
        EXPECT_FALSE(fs::exists(o)) << "nothing runs, so no output folder: " << c.says;
        EXPECT_EQ(out.str(), "");
    }
}

TEST(SimCommand, PicturesAreOfOneRunAndNeverOverAnInput) {
    const fs::path dir = freshFolder("pictures");
    const std::string scenario = (dir / "mine.toml").string();
    put(dir / "other.toml", slurp(scenario));
    struct Case {
        std::vector<std::string> scenarios;
        std::string png, svg;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {{scenario}, scenario, "", "--png " + scenario + " would overwrite the scenario"},
             {{scenario}, (dir / "o/report.html").string(), "", "is also the output"},
             {{scenario},
              (dir / "a.png").string(),
              (dir / "a.png").string(),
              "give each output its own file"},
             {{scenario, (dir / "other.toml").string()},
              (dir / "a.png").string(),
              "",
              "draw one run's charts"},
         }) {
        SimCommand command = oneRun("", "", (dir / "o").string(), "");
        command.scenarios = c.scenarios;
        command.png = c.png;
        command.svg = c.svg;
        std::stringstream out, err;
        EXPECT_EQ(runSimCommand(command, out, err), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(dir / "o")) << "nothing runs: " << c.says;
    }
    EXPECT_EQ(slurp(scenario), slurp(dir / "other.toml"));
    fs::remove_all(dir);
}

/// The files of one set, and whether any temporary file is left beside them.
struct OutputFiles {
    std::vector<std::string> contents;
    bool partial = false;
};

OutputFiles outputsIn(const fs::path& dir, const fs::path& record) {
    OutputFiles f;
    for (const char* name : {"trace.csv", "summary.json", "report.html"})
        f.contents.push_back(slurp(dir / name));
    f.contents.push_back(slurp(record));
    for (const fs::path& d : {dir, record.parent_path()}) {
        for (const auto& e : fs::directory_iterator(d))
            f.partial = f.partial || e.path().extension() == ".partial";
    }
    return f;
}

/// Bytes in the temporary files of `dir` right now.
uintmax_t partialBytes(const fs::path& dir) {
    uintmax_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".partial") n += fs::file_size(e.path(), ec);
    }
    return n;
}

TEST(SimCommand, ARunKilledWhileItWritesLeavesThePreviousOutputsWhole) {
    const fs::path dir = freshFolder("kill");
    const RemovedAfterwards cleanup{dir};
    const fs::path out = dir / "out";
    const fs::path record = dir / "calls.seq";
    // The old set: the example as it is.
    std::stringstream ignored;
    const SimCommand shortRun = oneRun((dir / "mine.toml").string(), "", out.string(), record.string());
    ASSERT_EQ(runSimCommand(shortRun, ignored, ignored), 0) << ignored.str();
    const OutputFiles old = outputsIn(out, record);
    ASSERT_FALSE(old.partial);

    // The same train for ten hours: the calls stream to their file for a while, then the trace.
    std::string text = slurp(dir / "mine.toml");
    text.replace(text.find("duration = 600.0"), 16, "duration = 36000.0");
    text.replace(text.find("end_at_last_stop = true"), 23, "end_at_last_stop = false");
    put(dir / "long.toml", text);
    const SimCommand longRun = oneRun((dir / "long.toml").string(), "", out.string(), record.string());

    struct Case {
        const char* when;
        fs::path folder;  // killed once the temporary files here have this many bytes
        uintmax_t bytes;
    };
    for (const Case& c : {Case{"while the calls stream", dir, 100u << 10},
                          Case{"while the trace is written", out, 1u << 20}}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::stringstream sink;
            _exit(runSimCommand(longRun, sink, sink));
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (partialBytes(c.folder) < c.bytes && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const OutputFiles now = outputsIn(out, record);
        EXPECT_FALSE(now.partial) << c.when;
        // Either every file of the old set or (had the run just finished) every one new.
        size_t same = 0;
        for (size_t i = 0; i < old.contents.size(); ++i)
            same += now.contents[i] == old.contents[i] ? 1u : 0u;
        EXPECT_TRUE(same == old.contents.size() || same == 0) << c.when << ": " << same << " files old";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << c.when << ": killed mid-run, but "
            << (WIFEXITED(status) ? "it ended first with status " + std::to_string(WEXITSTATUS(status))
                                  : "it died of signal " + std::to_string(WTERMSIG(status)));
    }
}

}  // namespace
}  // namespace railcab::sim
