// Outputs appear whole or not at all: the old files stay through a failure, a discard or an
// interrupt, and no temporary file is left behind.
#include "output/output_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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

// A folder for one test, named after the process and the test so that tests running side by side
// do not meet. names() lists hidden files too, which is how the tests see a temporary that was
// left behind.
struct Folder {
    fs::path dir;
    Folder() {
        dir = fs::temp_directory_path() / ("railcab-output-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would add its files to names().
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    void put(const std::string& name, const std::string& text) const {
        // The stream is closed at the end of this statement, so the text is in the file when put
        // returns.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        // A file that is not there reads as an empty string, the same as an empty file; tests that
        // must tell them apart look at names().
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Every file in the folder, by name.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir))
            n.push_back(e.path().filename().string());
        // The order in which a directory is listed is not defined, and the tests compare the whole
        // list.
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
    // What is written to this stream goes to a temporary file in the same folder, and takes the
    // place of trace.csv only at the commit.
    std::ostream* trace = set.add(f.dir / "trace.csv", error);
    std::ostream* summary = set.add(f.dir / "summary.json", error);
    ASSERT_NE(trace, nullptr) << error;
    ASSERT_NE(summary, nullptr) << error;
    *trace << "new trace";
    *summary << "new summary";
    // Until the commit the old set is what a reader finds.
    EXPECT_EQ(f.read("trace.csv"), "old trace");
    ASSERT_TRUE(set.commit(error)) << error;
    EXPECT_EQ(f.read("trace.csv"), "new trace");
    EXPECT_EQ(f.read("summary.json"), "new summary");
    // The exact list shows that neither a temporary nor a saved old file remains.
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
    // The commit has to look at the state of each stream, because the write that failed reported
    // nothing by itself.
    summary->setstate(std::ios::badbit);  // as a full disk leaves the stream
    EXPECT_FALSE(set.commit(error));
    EXPECT_NE(error.find("summary.json"), std::string::npos) << error;
    EXPECT_EQ(f.read("summary.json"), "old summary");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"summary.json"}));
}

// The outputs are put in place in the order they were added. The trace has already been replaced
// when the summary fails, so the commit has to bring the old trace back and give up the report it
// had not reached.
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
    // summary.json in this list is the folder that stood in the way, which the rollback leaves
    // alone.
    EXPECT_EQ(f.names(),
              (std::vector<std::string>{"summary.json", "trace.csv"}));  // no report, nothing hidden
    EXPECT_TRUE(fs::is_directory(f.dir / "summary.json"));
}

TEST(OutputSet, AnUncommittedSetLeavesTheOldFilesAndNoTemporary) {
    Folder f;
    f.put("report.html", "old report");
    {
        // The set lives in a block of its own so that its destructor has run before the folder is
        // looked at.
        OutputSet set;
        std::string error;
        *set.add(f.dir / "report.html", error) << "half a report";
    }
    EXPECT_EQ(f.read("report.html"), "old report");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"report.html"}));
}

// A refused add returns nullptr and says why in error. The refusals come at the add, before a run
// has spent any time on output that could not be put in place.
TEST(OutputSet, RefusesAFileTwiceADirectoryAndAMissingFolder) {
    Folder f;
    fs::create_directories(f.dir / "sub");
    OutputSet set;
    std::string error;
    ASSERT_NE(set.add(f.dir / "a.csv", error), nullptr);
    EXPECT_EQ(set.add(f.dir / "a.csv", error), nullptr);
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
    EXPECT_EQ(set.add(f.dir / "sub", error), nullptr);
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    // A missing parent folder is not created; the message carries the system's own text for it.
    EXPECT_EQ(set.add(f.dir / "none" / "x.csv", error), nullptr);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(OutputSet, AnInterruptWhileWritingRemovesTheTemporariesAndKeepsTheOldFiles) {
    Folder f;
    f.put("trace.csv", "old trace");
    // The folder is made before the fork, so the child writes to the very path, named with the
    // parent's process id, that the parent checks afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit or the signal. Neither runs destructors, so ~Folder
    // cannot delete the folder under the parent, and ~OutputSet cannot do the cleaning that the
    // interrupt itself has to do. The codes 3 and 4 tell a failed add from a raise that returned.
    if (child == 0) {
        OutputSet set;
        std::string error;
        std::ostream* trace = set.add(f.dir / "trace.csv", error);
        if (trace == nullptr) _exit(3);
        *trace << "half of a new trace" << std::flush;
        std::raise(SIGINT);
        _exit(4);  // not reached: the interrupt ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die of the signal and not exit with a code, so that whoever started the
    // program, such as a shell, sees that it was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(f.read("trace.csv"), "old trace");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"trace.csv"}));
}

/// A process id that no process has now.
pid_t gonePid() {
    // Tries ids from high to low, and gives 0 if none from 4194000 down to 1001 turns out to be
    // free.
    for (pid_t pid = 4194000; pid > 1000; --pid) {
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means that
        // it does not; EPERM would mean a live process of another user.
        if (kill(pid, 0) != 0 && errno == ESRCH) return pid;
    }
    return 0;
}

// Opening the link for writing would empty the file it points to. Renaming a finished temporary
// onto the name replaces the link itself.
TEST(OutputSet, AnOutputThatIsALinkIsReplacedByAFileAndItsTargetIsUntouched) {
    Folder f;
    f.put("victim", "someone else's file");
    fs::create_symlink(f.dir / "victim", f.dir / "trace.csv");
    std::string error;
    ASSERT_TRUE(writeWhole(f.dir / "trace.csv", "the new trace", error)) << error;
    EXPECT_EQ(f.read("victim"), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(f.dir / "trace.csv"));
    EXPECT_EQ(f.read("trace.csv"), "the new trace");
}

TEST(OutputSet, ATemporaryIsANewFileOfItsOwnThatAnyValidNameCanHave) {
    Folder f;
    // The longest name a file may have here: its temporary is not made longer from it.
    const std::string longest(255, 'n');
    std::string error;
    ASSERT_TRUE(writeWhole(f.dir / longest, "x", error)) << error;
    EXPECT_EQ(f.read(longest), "x");
    OutputSet set;
    std::ostream* out = set.add(f.dir / "a.csv", error);
    ASSERT_NE(out, nullptr) << error;
    // The set is not committed yet, so the folder holds the long-named file and one temporary. The
    // temporary starts with a dot, which sorts before "n", and is therefore names[0].
    const std::vector<std::string> names = f.names();
    ASSERT_EQ(names.size(), 2u);
    unsigned long pid = 0;
    EXPECT_TRUE(isTemporaryName(names[0], pid)) << names[0];
    EXPECT_EQ(pid, static_cast<unsigned long>(getpid()));
    // Other users must not be able to change the output while it is being written.
    EXPECT_EQ(fs::status(f.dir / names[0]).permissions() & fs::perms::others_write, fs::perms::none);
}

// A temporary is named .railcab-, a process id, ten characters, and .partial or .old. It is swept
// only if that process is gone and it is a plain file, so of the names below just deadPartial and
// deadOld may disappear.
TEST(OutputSet, TheTemporariesOfAKilledRunAreSweptAndNothingElse) {
    Folder f;
    const std::string gone = std::to_string(gonePid());
    const std::string mine = std::to_string(getpid());
    const std::string deadPartial = ".railcab-" + gone + "-abcdefghij.partial";
    const std::string deadOld = ".railcab-" + gone + "-0123456789.old";
    // The id in this name is that of the running test, so it stands for the temporary of a run
    // still at work.
    const std::string live = ".railcab-" + mine + "-abcdefghij.partial";
    const std::string deadLink = ".railcab-" + gone + "-klmnopqrst.partial";
    // Three characters where ten belong: this name does not fit the pattern, although its process
    // is gone.
    const std::string notOurs = ".railcab-" + gone + "-abc.partial";
    const std::string deadFolder = ".railcab-" + gone + "-uvwxyzabcd.partial";
    for (const std::string& name : {deadPartial, deadOld, live, notOurs})
        f.put(name, "left");
    f.put("victim", "keep");
    fs::create_symlink(f.dir / "victim", f.dir / deadLink);
    fs::create_directories(f.dir / deadFolder);
    std::string error;
    // Writing any output into the folder is what sets off the sweep there.
    ASSERT_TRUE(writeWhole(f.dir / "trace.csv", "new", error)) << error;
    std::vector<std::string> want = {live, deadLink, notOurs, deadFolder, "trace.csv", "victim"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(f.names(), want);
    EXPECT_EQ(f.read("victim"), "keep");
}

TEST(Flushed, AStreamThatFailedIsAnErrorNamingIt) {
    std::ostringstream good;
    std::string error;
    good << "fine";
    EXPECT_TRUE(flushed(good, "standard output", error));
    // /dev/full can be opened like any file, but each write to it fails as on a full disk.
    std::ofstream full("/dev/full");
    // At 64 KiB the text may overflow the stream's buffer and fail before flushed is called; such
    // an earlier failure has to be reported as well.
    full << std::string(1 << 16, 'x');
    EXPECT_FALSE(flushed(full, "standard output", error));
    EXPECT_NE(error.find("standard output"), std::string::npos) << error;
}

}  // namespace
}  // namespace railcab::output
