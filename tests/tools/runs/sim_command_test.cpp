// `railcab sim` through the real program, as a route author's CI runs it: the exit status says
// whether every run met its expectations (0), one failed (1) or one could not run (2); several
// scenarios run side by side into folders of their own and end in one table; the JUnit file reads
// back in a real XML parser (python3's xml.etree).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using railcab::testing::put;
using railcab::testing::slurp;

/// `text` with its first `cut` replaced by `with`.
std::string edited(std::string text, const std::string& cut, const std::string& with) {
    const size_t at = text.find(cut);
    EXPECT_NE(at, std::string::npos) << cut;
    if (at != std::string::npos) text.replace(at, cut.size(), with);
    return text;
}

struct Ran {
    int status = -1;
    std::string out, err;
};

/// Runs `program args...` in `dir` with its output in files, as a shell would.
Ran run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Ran r;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

Ran railcab(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> all{"sim"};
    all.insert(all.end(), args.begin(), args.end());
    return run(RAILCAB_CLI, all, dir);
}

/// A folder of scenarios a route author might have: the ATO example as it is, the same with a
/// bound it does not meet, a run with a warning, and a file that does not read.
class SimCommandLine : public testing::Test {
protected:
    void SetUp() override {
        // A folder for each test and process: CTest runs the tests side by side, and another
        // checkout's tests may run the same test beside it.
        dir_ = fs::path(testing::TempDir()) /
               ("railcab_sim_command_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "empty");
        const std::string ato = slurp(fs::path(RAILCAB_SOURCE_DIR) / "examples/ato_two_stations.toml");
        put(dir_ / "pass.toml", ato);
        put(dir_ / "fail.toml", edited(ato, "max_atc_interventions = 2", "max_atc_interventions = 1"));
        // An ATO start pressed on a train without ATO: it never completes, and the run says so.
        put(dir_ / "warn.toml", slurp(fs::path(RAILCAB_SOURCE_DIR) / "examples/power_rail_gap.toml") +
                                    "\n[[driver]]\ntime = 1.2\nato_start = true\n");
        fs::copy_file(fs::path(RAILCAB_SOURCE_DIR) / "tests/tools/sim/data/bad_beacon.toml",
                      dir_ / "bad.toml");
        put(dir_ / "a_file", "not a folder\n");
    }

    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(SimCommandLine, ExitStatusSaysPassedFailedOrCouldNotRun) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;  // in what the program printed, out or err
    };
    const std::vector<Case> cases = {
        {{"pass.toml"}, 0, "  passed: 6 of 6 expectations met\n"},
        {{"fail.toml"},
         1,
         "  expectation failed: max_atc_interventions: 2 interventions, at most 1 allowed\n"},
        {{"warn.toml"}, 0, "warn.toml: warning: the ATO start at 1.20 s did not complete within 10 s"},
        {{"warn.toml", "--strict"},
         1,
         "  expectation failed: warning (--strict): the ATO start at 1.20 s did not complete"},
        {{"bad.toml"},
         2,
         "bad.toml:12:10: error: [[route.beacon]]: length (section length) must be a whole number"},
        {{"missing.toml"}, 2, "missing.toml: cannot read the scenario: there is no such file"},
        {{"pass.toml", "--frame-ms", "0"},
         2,
         "--frame-ms: the frame time must be a whole number of milliseconds from 1 to 1000; got \"0\""},
        {{}, 2, "scenario is required"},
        {{"pass.toml", "--plugin", "pass.toml"}, 2, "cannot load pass.toml: it is neither"},
        {{"pass.toml", "--out", "a_file"}, 2, "railcab sim: cannot create a_file"},
        {{"empty"}, 2, "railcab sim: empty: no scenario (*.toml) in this folder"},
        {{"pass.toml", "fail.toml", "--record", "x.seq"}, 2, "--record records one run"},
        {{"pass.toml", "--junit", "nowhere/at/all.xml"},
         2,
         "railcab sim: --junit: cannot write nowhere/at/all.xml"},
        {{"--help"}, 0, "--frame-ms"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a;
        const Ran r = railcab(c.args, dir_);
        EXPECT_EQ(r.status, c.status) << "railcab sim" << shown << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << "railcab sim" << shown << "\n"
                                                                   << r.out << r.err;
    }
}

TEST_F(SimCommandLine, SeveralScenariosRunIntoTheirOwnFoldersAndEndInOneTable) {
    // A copy of pass.toml under another name runs beside it, with a plug-in of its own: its trace
    // is the one a run alone writes.
    fs::copy_file(dir_ / "pass.toml", dir_ / "again.toml");
    ASSERT_EQ(railcab({"pass.toml", "--out", "alone"}, dir_).status, 0);
    const Ran r = railcab({"pass.toml", "again.toml", "fail.toml", "--out", "ci", "-j", "3"}, dir_);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("pass      20 ms     349.0 s  pass.toml\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAIL      20 ms     349.0 s  fail.toml: max_atc_interventions\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  expectation failed: max_atc_interventions: 2 interventions, at most 1 allowed"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3 runs: 2 passed, 1 failed, 0 could not run"), std::string::npos) << r.out;
    for (const char* name : {"pass", "again", "fail"})
        EXPECT_TRUE(fs::exists(dir_ / "ci" / name / "summary.json")) << name;
    EXPECT_EQ(slurp(dir_ / "ci/again/trace.csv"), slurp(dir_ / "alone/trace.csv"));

    // A folder stands for its scenarios, each at every frame time; one that cannot run makes it 2.
    fs::create_directories(dir_ / "routes");
    fs::copy_file(dir_ / "pass.toml", dir_ / "routes/pass.toml");
    fs::copy_file(dir_ / "bad.toml", dir_ / "routes/bad.toml");
    const Ran folder = railcab({"routes", "--frame-ms", "20,50", "--out", "frames"}, dir_);
    EXPECT_EQ(folder.status, 2) << folder.out << folder.err;
    EXPECT_NE(folder.out.find("ERROR     50 ms           -  routes/bad.toml: could not run\n"),
              std::string::npos)
        << folder.out;
    EXPECT_NE(folder.out.find("4 runs: 2 passed, 0 failed, 2 could not run"), std::string::npos)
        << folder.out;
    EXPECT_TRUE(fs::exists(dir_ / "frames/pass_20ms/trace.csv"));
    EXPECT_TRUE(fs::exists(dir_ / "frames/pass_50ms/trace.csv"));
}

TEST_F(SimCommandLine, InAFrameTimeSweepEachWarningNamesItsFrameTime) {
    const Ran r = railcab({"warn.toml", "--frame-ms", "20,50", "--out", "sweep"}, dir_);
    EXPECT_NE(r.err.find("warn.toml (at 20 ms): warning: the ATO start at 1.20 s did not complete"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("warn.toml (at 50 ms): warning: the ATO start at 1.20 s did not complete"),
              std::string::npos)
        << r.err;
    // One frame time alone: the warning as before.
    EXPECT_NE(railcab({"warn.toml", "--out", "alone"}, dir_).err.find("warn.toml: warning: the ATO start"),
              std::string::npos);
}

TEST_F(SimCommandLine, JunitFileReadsBackInARealXmlParser) {
    if (std::string(RAILCAB_PYTHON).empty()) GTEST_SKIP() << "no python3 to read the JUnit file back";
    const Ran r =
        railcab({"pass.toml", "fail.toml", "bad.toml", "--out", "ci", "--junit", "results.xml"}, dir_);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // One line a testcase: its name, class, time present, then each failure's type and message
    // and each error's type; then the suite's counts.
    put(dir_ / "read.py", R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suite = root.find("testsuite")
for case in suite.findall("testcase"):
    print(case.get("name"), "|", case.get("classname"), "|", float(case.get("time")) >= 0)
    for f in case.findall("failure"):
        print("  failure", f.get("type"), "|", f.get("message"))
    for e in case.findall("error"):
        print("  error", e.get("type"), "|", e.get("message"), "|", e.text.splitlines()[-1])
    out = case.find("system-out")
    print("  output", out is not None and out.text.startswith("ATO over two stations"))
print(root.tag, suite.get("tests"), suite.get("failures"), suite.get("errors"))
)");
    const Ran read = run(RAILCAB_PYTHON, {"read.py", "results.xml"}, dir_);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(
        read.out,
        "pass @ 20 ms | pass | True\n"
        "  output True\n"
        "fail @ 20 ms | fail | True\n"
        "  failure max_atc_interventions | max_atc_interventions: 2 interventions, at most 1 allowed\n"
        "  output True\n"
        "bad @ 20 ms | bad | True\n"
        "  error could not run | bad.toml:12:10: error: [[route.beacon]]: length (section length) must be a "
        "whole number from 0 to 999 m; got 1000 | bad.toml: not run\n"
        "  output False\n"
        "testsuites 3 1 1\n");
}

}  // namespace
