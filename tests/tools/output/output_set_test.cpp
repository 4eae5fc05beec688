// Outputs appear whole or not at all: the old files stay through a failure, a discard or an
// interrupt, and no temporary file is left behind.
#include "output/output_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace railcab::output {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed when the test ends, even when a failed ASSERT returns
// early.
struct Folder {
    fs::path dir;
    Folder() {
        dir = fs::temp_directory_path() / ("railcab-output-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a crashed run with the same process id may have left; the tests compare the
        // full list of names, so a stray file would fail them.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so tests that care whether a file exists look at
    // names() as well.
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Every file in the folder, by name.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        // Hidden files are listed too, so a leftover temporary shows up whatever its name. The
        // sort is needed because the directory gives its entries in no fixed order.
        for (const auto& e : fs::directory_iterator(dir))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

TEST(OutputSet, CommitReplacesEveryFileAndLeavesNoTemporary) {
    Folder f;
    f.put("trace.csv", "old trace");
    f.put("summary.json", "old summary");
    OutputSet set;
    std::string error;
    std::ostream* trace = set.add(f.dir / "trace.csv", error);
    std::ostream* summary = set.add(f.dir / "summary.json", error);
    ASSERT_NE(trace, nullptr) << error;
    ASSERT_NE(summary, nullptr) << error;
    *trace << "new trace";
    *summary << "new summary";
    // Until the commit the old set is what a reader finds.
    EXPECT_EQ(f.read("trace.csv"), "old trace");
    // The streams from add() belong to the set, so the test writes through them but never closes
    // them; commit has to bring the buffered text to disk before the files are replaced.
    ASSERT_TRUE(set.commit(error)) << error;
    EXPECT_EQ(f.read("trace.csv"), "new trace");
    EXPECT_EQ(f.read("summary.json"), "new summary");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"summary.json", "trace.csv"}));
}

TEST(OutputSet, AFailedWriteKeepsTheOldFilesAndNamesTheFile) {
    Folder f;
    f.put("summary.json", "old summary");
    OutputSet set;
    std::string error;
    std::ostream* summary = set.add(f.dir / "summary.json", error);
    ASSERT_NE(summary, nullptr);
    *summary << "new summary";
    summary->setstate(std::ios::badbit);  // as a full disk leaves the stream
    // The stream's state has to be looked at before anything is replaced, or a cut-off file would
    // take the old one's place.
    EXPECT_FALSE(set.commit(error));
    EXPECT_NE(error.find("summary.json"), std::string::npos) << error;
    EXPECT_EQ(f.read("summary.json"), "old summary");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"summary.json"}));
}

// Three outputs cover three situations: the trace is already replaced and must be restored, the
// summary fails, and the report had no old file, so it must not exist afterwards.
TEST(OutputSet, ARenameFailingPartwayPutsTheWholeOldSetBack) {
    Folder f;
    f.put("trace.csv", "old trace");
    OutputSet set;
    std::string error;
    *set.add(f.dir / "trace.csv", error) << "new trace";
    *set.add(f.dir / "summary.json", error) << "new summary";
    *set.add(f.dir / "report.html", error) << "new report";
    // The summary's place is taken by a folder once the run has started: its rename fails after
    // the trace's went through.
    fs::create_directories(f.dir / "summary.json" / "in the way");
    EXPECT_FALSE(set.commit(error));
    EXPECT_NE(error.find("summary.json"), std::string::npos) << error;
    EXPECT_EQ(f.read("trace.csv"), "old trace");
    EXPECT_EQ(f.names(),
              (std::vector<std::string>{"summary.json", "trace.csv"}));  // no report, nothing hidden
    EXPECT_TRUE(fs::is_directory(f.dir / "summary.json"));
}

TEST(OutputSet, AnUncommittedSetLeavesTheOldFilesAndNoTemporary) {
    Folder f;
    f.put("report.html", "old report");
    {
        // The set lives in its own block so that its destructor has run before the folder is
        // looked at.
        OutputSet set;
        std::string error;
        *set.add(f.dir / "report.html", error) << "half a report";
    }
    EXPECT_EQ(f.read("report.html"), "old report");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"report.html"}));
}

TEST(OutputSet, RefusesAFileTwiceADirectoryAndAMissingFolder) {
    Folder f;
    fs::create_directories(f.dir / "sub");
    OutputSet set;
    std::string error;
    ASSERT_NE(set.add(f.dir / "a.csv", error), nullptr);
    // A refusal is a null pointer with the reason in error; the set stays usable, as the further
    // calls here show.
    EXPECT_EQ(set.add(f.dir / "a.csv", error), nullptr);
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
    EXPECT_EQ(set.add(f.dir / "sub", error), nullptr);
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    // A missing folder is refused when the output is added, not created and not left for the
    // commit to find.
    EXPECT_EQ(set.add(f.dir / "none" / "x.csv", error), nullptr);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(OutputSet, AnInterruptWhileWritingRemovesTheTemporariesAndKeepsTheOldFiles) {
    Folder f;
    f.put("trace.csv", "old trace");
    // The interrupt has to end a process, so a child takes it while the test program lives on to
    // look at the folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputSet set;
        std::string error;
        std::ostream* trace = set.add(f.dir / "trace.csv", error);
        // The child leaves by _exit, which skips destructors: a normal return would delete the
        // folder the parent is about to examine and run the rest of the tests twice. The codes 3
        // and 4 tell the parent how far it got.
        if (trace == nullptr) _exit(3);
        *trace << "half of a new trace" << std::flush;
        std::raise(SIGINT);
        _exit(4);  // not reached: the interrupt ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die of the signal itself, not exit with a code after cleaning up, so that
    // whoever started the program can see it was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(f.read("trace.csv"), "old trace");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"trace.csv"}));
}

TEST(Flushed, AStreamThatFailedIsAnErrorNamingIt) {
    std::ostringstream good;
    std::string error;
    good << "fine";
    EXPECT_TRUE(flushed(good, "standard output", error));
    // On Linux, each write to this device fails as if the disk were full.
    std::ofstream full("/dev/full");
    // 65536 characters, so there is plenty to write; whether the failure comes now or at the
    // flush, flushed() has to report it.
    full << std::string(1 << 16, 'x');
    EXPECT_FALSE(flushed(full, "standard output", error));
    EXPECT_NE(error.find("standard output"), std::string::npos) << error;
}

}  // namespace
}  // namespace railcab::output
