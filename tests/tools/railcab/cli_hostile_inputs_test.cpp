// `railcab beacon`, `railcab reference` and the command line itself given what a hostile or
// careless user would give them, through the real program: one table per tool, each input with its
// exit status and a message that says what is wrong, nothing printed raw that steers a terminal,
// and no failure that exits 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace railcab::testing {
namespace {

const std::string kCli = RAILCAB_CLI;

struct Case {
    const char* name;
    std::string command;  ///< a shell command line; `railcab` stands for the built program
    int status;
    std::string message;  ///< part of what the program prints on standard error
};

void expectAnswers(const std::vector<Case>& cases, const Scratch& scratch) {
    for (const Case& c : cases) {
        const Ran r = runProgram(withProgram(c.command, kCli), scratch);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos)
            << c.name << "\nwanted: " << c.message << "\ngot: " << r.err;
        EXPECT_FALSE(holdsRawControl(r.err)) << c.name << ": " << r.err;
    }
}

TEST(CommandLineHostileInputs, EachGetsItsExitStatusAndMessage) {
    Scratch scratch("cli-hostile");
    expectAnswers(
        {
            {"no command", "railcab", 2,
             "railcab: error: name a command: sim, check, compare, replay, report, beacon, reference, help"},
            {"a word that is no command", "railcab bogus", 2,
             "railcab: error: no command \"bogus\"; the commands are sim, check, compare, replay, report, "
             "beacon, "
             "reference, help"},
            {"a misspelt command with its arguments", "railcab simm mine.toml --out o", 2,
             "railcab: error: no command \"simm\"; the commands are sim, check, compare, replay, report, "
             "beacon, "
             "reference, help"},
            {"an escape sequence for a command", "railcab \"$(printf '\\033[31m')\"", 2,
             "railcab: error: no command \"\\x1b[31m\""},
            {"an option before any command", "railcab --colour", 2,
             "railcab: error: no command takes \"--colour\" before it; name a command: sim, check, compare, "
             "replay, report, beacon, reference, help"},
            {"an option a command does not take", "railcab sim x.toml --colour", 2,
             "railcab: error: The following argument was not expected: --colour"},
            {"help on a full disk", "railcab --help > /dev/full", 2,
             "railcab: cannot write standard output: the write failed"},
        },
        scratch);
}

TEST(BeaconHostileInputs, EachGetsItsExitStatusAndMessage) {
    Scratch scratch("beacon-hostile");
    expectAnswers(
        {
            {"no beacon command", "railcab beacon", 2,
             "railcab beacon: error: name a command: encode, decode"},
            {"a word that is no beacon command", "railcab beacon bogus", 2,
             "railcab beacon: error: no command \"bogus\"; the commands are encode, decode"},
            {"a kind that is none", "railcab beacon encode lamp", 2,
             "railcab beacon encode: error: no beacon kind \"lamp\"; the beacon kinds are"},
            {"a type that is no number", "railcab beacon decode abc 1", 2,
             "railcab beacon decode: error: TYPE must be a whole number from -2147483648 to 2147483647; got "
             "\"abc\""},
            {"data beyond 32 bits", "railcab beacon decode 7 99999999999", 2,
             "DATA must be a whole number from -2147483648 to 2147483647; got \"99999999999\""},
            {"an escape sequence for a type", "railcab beacon decode \"$(printf '\\033[2J')\" 1", 2,
             "TYPE must be a whole number from -2147483648 to 2147483647; got \"\\x1b[2J\""},
            {"data missing", "railcab beacon decode 7", 2, "railcab: error: DATA is required"},
            {"a field out of range", "railcab beacon encode atc-section --length 1000 --start 60", 2,
             "railcab beacon encode atc-section: error: --length (section length) must be a whole number "
             "from "
             "0 to 999 m; got 1000"},
            {"a field given twice", "railcab beacon encode atc-section --length 10 --length 20 --start 60", 2,
             "railcab: error: "},
            {"decoded on a full disk", "railcab beacon decode 7 600707070 > /dev/full", 2,
             "railcab: cannot write standard output: the write failed"},
            {"encoded on a full disk",
             "railcab beacon encode atc-section --length 600 --start 70 > /dev/full", 2,
             "railcab: cannot write standard output: the write failed"},
        },
        scratch);
}

TEST(ReferenceHostileInputs, EachGetsItsExitStatusAndMessage) {
    Scratch scratch("reference-hostile");
    std::filesystem::create_directories(scratch.dir / "folder");
    expectAnswers(
        {
            {"printed on a full disk", "railcab reference > /dev/full", 2,
             "railcab: cannot write standard output: the write failed"},
            {"written to a device", "railcab reference --out /dev/full", 2,
             "railcab reference: error: cannot write /dev/full: it is not a plain file (a device, a pipe or "
             "a "
             "socket); name a file"},
            {"written to a folder", "railcab reference --out folder", 2,
             "railcab reference: error: cannot write folder: it is a directory"},
            {"written into a folder that is not there", "railcab reference --out nowhere/ref.md", 2,
             "railcab reference: error: cannot write nowhere/ref.md: No such file or directory"},
            {"written on a full disk", "trap '' XFSZ; ulimit -f 1; railcab reference --out ref.md", 2,
             "railcab reference: error: cannot write ref.md: the write failed"},
            {"an option it does not take", "railcab reference --scenario", 2,
             "railcab: error: The following argument was not expected: --scenario"},
        },
        scratch);
}

TEST(ReferenceHostileInputs, AWriteThatFailsLeavesTheOldFileWhole) {
    Scratch scratch("reference-old");
    scratch.put("ref.md", "the old reference\n");
    const Ran r = runProgram("trap '' XFSZ; ulimit -f 1; " + kCli + " reference --out ref.md", scratch);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(scratch.read("ref.md"), "the old reference\n");
    for (const auto& e : std::filesystem::directory_iterator(scratch.dir))
        EXPECT_NE(e.path().extension(), ".partial") << e.path();
}

}  // namespace
}  // namespace railcab::testing
