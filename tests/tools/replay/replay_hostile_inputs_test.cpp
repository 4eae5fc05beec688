// `railcab replay` and `railcab-replay` given what a hostile or careless user would give them,
// through the real programs: one table, played through both, each input with its exit status and
// a message that names the file and what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/run_program.h"

namespace railcab::testing {
namespace {

// Plays one table of bad inputs through both the `railcab replay` subcommand and the separate
// replay program, and expects the same answers from both. For each row the test writes the
// sequence file if the row has one, runs the program in a shell, and checks the exit status and
// standard error. Since the rows are shared, their messages leave out the name of the program. A
// second test covers command lines that the separate program must refuse with its usage text.
struct Case {
    const char* name;
    std::string sequence;   ///< written to s.seq when not empty
    std::string arguments;  ///< after the program
    int status;
    std::string message;  ///< part of standard error; empty: nothing on it
};

TEST(ReplayHostileInputs, EachGetsItsExitStatusAndMessageFromBothPrograms) {
    Scratch scratch("replay-hostile");
    std::filesystem::create_directories(scratch.dir / "folder");
    scratch.put("notlib.so", "not a library\n");
    const std::vector<Case> cases = {
        {"no such file", "", "missing.seq", 2, "cannot read missing.seq: there is no such file"},
        {"a directory", "", "folder", 2, "cannot read folder: it is a directory; name a file in it"},
        {"a speed beyond the largest float", "frame 1e39 0\n", "s.seq", 2,
         "s.seq: line 1: speed '1e39' is out of range: a speed is a float"},
        {"a speed closer to 0 than the smallest float", "init 1\nframe 1e-50 0\n", "s.seq", 2,
         "s.seq: line 2: speed '1e-50' is out of range"},
        {"an integer beyond 32 bits", "power 2147483648\n", "s.seq", 2,
         "s.seq: line 1: power '2147483648' is out of range: a 32-bit integer is from -2147483648 to "
         "2147483647"},
        {"a NUL byte", std::string("init 1\nbrake\0 1\n", 15), "s.seq", 2,
         "s.seq: line 2: unknown call 'brake\\x00'"},
        {"an escape sequence", "\x1b[2Jinit 1\n", "s.seq", 2, "s.seq: line 1: unknown call '\\x1b[2Jinit'"},
        {"a plug-in that is not a library", "init 1\n", "s.seq --plugin notlib.so", 2,
         "cannot load notlib.so: it is neither a Linux shared library (ELF) nor a Windows DLL (PE)"},
        {"a plug-in that is not there", "init 1\n", "s.seq --plugin nothere.so", 2, "cannot load nothere.so"},
        {"frames on a full disk", "init 1\nframes 100 0 0 20\n", "s.seq > /dev/full", 2,
         "cannot write standard output: the write failed"},
        {"a good sequence", "init 1\nframe 0 0\n", "s.seq", 0, ""},
        // A device or a pipe would be read without end (4 GB in 5 s) or wait for ever.
        {"a device that never ends", "", "/dev/zero", 2,
         "cannot read /dev/zero: it is not a plain file (a device, a pipe or a socket)"},
        {"a pipe", "", "fifo.seq", 2, "cannot read fifo.seq: it is not a plain file"},
        {"one endless line", "", "long.seq", 2,
         "long.seq: line 1 is longer than 64 KiB; no call is that long"},
        // As some Windows editors save it.
        {"a byte-order mark", "\xEF\xBB\xBFinit 1\nframe 0 0\n", "s.seq", 0, ""},
        {"an escape sequence in the file's name", "", "\"$(printf 'x\\033[2J\\302\\233.seq')\"", 2,
         "cannot read x\\x1b[2J\\u009b.seq: there is no such file"},
    };
    ASSERT_EQ(mkfifo(scratch.path("fifo.seq").c_str(), 0600), 0);
    scratch.put("long.seq", std::string(100000, 'a') + "\n");
    for (const std::string& program : {std::string(RAILCAB_CLI) + " replay", std::string(RAILCAB_REPLAY)}) {
        for (const Case& c : cases) {
            if (!c.sequence.empty()) scratch.put("s.seq", c.sequence);
            const Ran r = runProgram(program + " " + c.arguments, scratch);
            EXPECT_EQ(r.status, c.status) << program << ": " << c.name << "\n" << r.err;
            EXPECT_FALSE(holdsRawControl(r.err)) << program << ": " << c.name << ": " << r.err;
            EXPECT_EQ(r.err.find("railcab-plugin-"), std::string::npos)
                << c.name << ": names a temporary copy";
            if (c.message.empty()) {
                EXPECT_EQ(r.err, "") << program << ": " << c.name;
                continue;
            }
            EXPECT_NE(r.err.find(c.message), std::string::npos)
                << program << ": " << c.name << "\nwanted: " << c.message << "\ngot: " << r.err;
        }
    }
}

// Neither `a.seq` nor `b.seq` is created, and the usage line is still expected, so the refusal
// must come from the arguments themselves. The rows cover no file, two files, an option without
// its value and an unknown option.
TEST(ReplayHostileInputs, ArgumentsThatDoNotFitAreUsageErrors) {
    Scratch scratch("replay-usage");
    for (const char* arguments : {"", "a.seq b.seq", "--plugin", "--frames a.seq"}) {
        const Ran r = runProgram(std::string(RAILCAB_REPLAY) + " " + arguments, scratch);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err.find("usage: railcab-replay SEQFILE [--plugin PATH]"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace railcab::testing
