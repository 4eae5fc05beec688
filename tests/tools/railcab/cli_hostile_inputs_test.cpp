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

// The tables reach this path through withProgram; tests that run a single command put it in front
// themselves.
const std::string kCli = RAILCAB_CLI;

// The command goes through a shell, so a row can redirect output, make a pipe or build an escape
// byte with printf.
struct Case {
    const char* name;
    std::string command;  ///< a shell command line; `railcab` stands for the built program
    int status;
    std::string message;  ///< part of what the program prints on standard error
};

// The rows run in order in one scratch folder, so a row finds the files that earlier rows left
// there. The checks do not stop the loop: one wrong answer still lets the remaining rows run.
void expectAnswers(const std::vector<Case>& cases, const Scratch& scratch) {
    for (const Case& c : cases) {
        const Ran r = runProgram(withProgram(c.command, kCli), scratch);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos)
            << c.name << "\nwanted: " << c.message << "\ngot: " << r.err;
        // This holds for every row, whatever message it expects: an escape sequence taken from the
        // command line must come back escaped, never as the raw bytes.
        EXPECT_FALSE(holdsRawControl(r.err)) << c.name << ": " << r.err;
    }
}

// Every row ends with status 2, also the help that could not be written: the program has to check
// its standard output after printing, or the lost text would pass as success. The escape row lets
// the shell's printf make the real escape byte, which the message must show as \x1b.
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

// The values sit just or far outside their ranges: 1000 is one above the largest section length of
// 999, and 99999999999 does not fit in 32 bits, so it must be refused and not cut down to some
// other number. The full-disk rows use valid input, which leaves the failed write as the only
// reason for status 2.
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
    // The target for the row that names a folder as its output file.
    std::filesystem::create_directories(scratch.dir / "folder");
    // /dev/full is refused as --out because it is not a plain file, so the row for a full disk
    // limits the file size instead. "ulimit -f 1" makes the write fail after one block, and the
    // trap has the program ignore XFSZ, the signal that would otherwise kill it there, so that it
    // sees an ordinary write error.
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

// The same file size limit as in the table, this time with a file already under the output's name:
// the new text goes to a temporary first, so the failure never touches ref.md.
TEST(ReferenceHostileInputs, AWriteThatFailsLeavesTheOldFileWhole) {
    Scratch scratch("reference-old");
    scratch.put("ref.md", "the old reference\n");
    const Ran r = runProgram("trap '' XFSZ; ulimit -f 1; " + kCli + " reference --out ref.md", scratch);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(scratch.read("ref.md"), "the old reference\n");
    // The middle of a temporary's name is not known here, so the whole folder is searched for the
    // .partial ending.
    for (const auto& e : std::filesystem::directory_iterator(scratch.dir))
        EXPECT_NE(e.path().extension(), ".partial") << e.path();
}

TEST(CheckHostileInputs, EachGetsItsExitStatusAndMessage) {
    Scratch scratch("check-hostile");
    // The example is free of errors and warnings, so each count in the table comes from what the
    // row adds to it.
    const std::string example = std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml";
    std::filesystem::create_directories(scratch.dir / "routes");
    std::filesystem::create_directories(scratch.dir / "empty");
    // Two copies make the count "in 2 files" show that the whole folder was checked.
    std::filesystem::copy_file(example, scratch.dir / "routes" / "a.toml");
    std::filesystem::copy_file(example, scratch.dir / "routes" / "b.toml");
    // A pipe without a writer would block whoever opens it, so the kind of file has to be found
    // out first. Named directly, a pipe is an error with status 2; met in a folder, it is
    // mentioned and passed over, and the status stays 0. In the row of 200 beacons each beacon
    // gives two warnings: 400 in all, 50 printed and 350 reported as not shown.
    expectAnswers(
        {
            // A folder stands for its scenarios, as for railcab sim.
            {"a folder", "railcab check routes", 0, "0 errors, 0 warnings in 2 files"},
            {"a folder with no scenario", "railcab check empty", 2,
             "railcab check: empty: no scenario (*.toml) in this folder"},
            {"a pipe", "mkfifo p.toml; railcab check p.toml", 2,
             "p.toml: cannot read the scenario: it is not a plain file (a device, a pipe or a socket)"},
            {"a device", "railcab check /dev/zero", 2,
             "/dev/zero: cannot read the scenario: it is not a plain file"},
            {"a pipe among the scenarios of a folder", "mkfifo routes/c.toml; railcab check routes", 0,
             "railcab check: routes/c.toml: it is not a plain file"},
            {"a file that cannot be read among good ones", "railcab check routes/a.toml missing.toml", 2,
             "missing.toml: cannot read the scenario: there is no such file\n0 errors, 0 warnings in 1 file; "
             "1 "
             "could not be read\n"},
            // As many findings as beacons: the first are printed, the rest counted, as the reader does.
            {"a route of 200 beacons behind the start",
             "{ cat routes/a.toml; for i in $(seq 1 200); do printf '[[route.beacon]]\\nat = -%d.0\\ntype = "
             "99\\ndata = 0\\n' $i; done; } > many.toml; railcab check many.toml",
             0,
             "many.toml: 350 more findings not shown (only the first 50 are); the count below is of every "
             "one\n0 "
             "errors, 400 warnings\n"},
            {"an escape sequence in the file's name", "railcab check \"$(printf 'x\\033[2J.toml')\"", 2,
             "x\\x1b[2J.toml: cannot read the scenario: there is no such file"},
        },
        scratch);
    // Alone, a file that is not read gets no count that would read as a pass.
    const Ran r = runProgram(kCli + " check missing.toml", scratch);
    EXPECT_EQ(r.status, 2);
    // The whole output is compared, so a line such as "0 errors, 0 warnings" after the message
    // would fail here. Together with a good file, as in the table, the count does appear and adds
    // that one could not be read.
    EXPECT_EQ(r.err, "missing.toml: cannot read the scenario: there is no such file\n");
}

TEST(CompareHostileInputs, EachGetsItsExitStatusAndMessage) {
    Scratch scratch("compare-hostile");
    const std::string example = std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml";
    // The reports compared below come from a real run, so they hold what railcab sim writes and
    // not a hand-made page.
    const Ran made = runProgram(kCli + " sim " + example + " --out a", scratch);
    // The rows and the broken copy all need this report, so the test stops here if the run failed.
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string report = scratch.read("a/report.html");
    // The run data with a bracket taken out: still railcab's, but no longer JSON.
    std::string broken = report;
    // The search for the bracket starts at the run data, because an earlier one in the page's own
    // markup or scripts would leave the data intact.
    const size_t data = broken.find("{\"railcab_report\":");
    ASSERT_NE(data, std::string::npos);
    broken.erase(broken.find('[', data), 1);
    scratch.put("broken.html", broken);
    // In the row with the comparison page, "&&" lets the second command run only if the first one
    // wrote c.html. The last two rows name one file for two outputs, which must be refused because
    // the second would replace the first.
    expectAnswers(
        {
            {"a report that is a pipe", "mkfifo p.html; railcab compare a p.html --out c.html", 2,
             "p.html: cannot read the report: it is not a plain file (a device, a pipe or a socket)"},
            {"a report that is a device", "railcab compare a /dev/zero --out c.html", 2,
             "/dev/zero: cannot read the report: it is not a plain file"},
            {"a report whose data is not JSON", "railcab compare a broken.html --out c.html", 2,
             "broken.html: holds run data that is not JSON (at byte"},
            {"a comparison page given as a report",
             "railcab compare a a --out c.html && railcab compare c.html a --out d.html", 2,
             "c.html: is a page of railcab compare, not the report of one run: compare two report.html files "
             "of "
             "railcab sim (or their folders)"},
            {"the picture onto the page", "railcab compare a a --out c.html --png c.html", 2,
             "railcab compare: --png c.html is also the page c.html; give each output its own file"},
            {"both pictures onto one file", "railcab compare a a --out c.html --png p --svg p", 2,
             "railcab compare: --svg p is also --png p; give each output its own file"},
        },
        scratch);
    // The comparison that was refused in the table must not have left a page behind.
    EXPECT_FALSE(std::filesystem::exists(scratch.dir / "d.html"));
}

}  // namespace
}  // namespace railcab::testing
