// `railcab sim` given what a hostile or careless user would give it, through the real program:
// every input gets its exit status and a message that names the file and what is wrong, and
// nothing crashes, prints a control character raw, or exits 0 on a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "support/run_program.h"

namespace railcab::testing {
namespace {

// Drives the built program through shell command lines inside a scratch folder and judges it by
// exit status, printed text and the files left behind. Most inputs are rows of one table: cases()
// lays down the shared files, and a single loop writes a row's scenario, runs its command and
// applies the same checks to the result. Rows share that folder and run in order, so what one row
// leaves is there for the next. The tests after the table need a prepared folder, a second run or
// a look inside the outputs, and each works in a scratch folder of its own.
const std::string kCli = RAILCAB_CLI;

// A train and a short run that read and run cleanly; each case changes one thing.
const std::string kTrain = R"([train]
brake_notches = 8
power_notches = 5
power_acceleration = [0.8, 1.5, 2.2, 2.8, 3.3]
brake_deceleration = [0.2, 0.8, 1.3, 1.8, 2.3, 2.8, 3.3, 3.8]
emergency_deceleration = 4.5
[run]
duration = 2.0
)";

// Joins `times` copies of `part` with `between` only in the gaps: repeated("a", 3, ".") gives
// "a.a.a", while repeated(".a", 2, "") gives ".a.a", which can follow a first "a". Zero times
// gives an empty string.
std::string repeated(const std::string& part, int times, const std::string& between) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += (i == 0 ? "" : between) + part;
    return s;
}

// One row of the table. Rows differ only in these fields; the checks that hold for every run, such
// as no raw control characters and no leftover temporaries, are in the loop that reads them.
struct Case {
    // Labels each failure message, since all rows run inside one test and the test's name alone
    // would not tell which row failed.
    const char* name;
    std::string scenario;  ///< written to s.toml; empty: the case names its own input
    std::string command;   ///< a shell command line; `railcab` stands for the built program
    // The status of the whole command line, not of one program in it. The run therefore comes
    // last, or is joined by && to what follows: the row that greps the report gets 0 only if the
    // run succeeded and the line was found.
    int status;
    std::string message;  ///< part of what the program prints on standard error
};

// Puts the shared files in place before returning the rows, so it must be called once, ahead of
// the first command. In the full-disk rows, trap '' XFSZ makes a write past the ulimit fail with
// an error the program can report, where the signal would otherwise kill it. The first of them
// leaves 64 blocks of 512 bytes, 32 KiB, beyond the plug-in's own size.
std::vector<Case> cases(const Scratch& scratch) {
    // Rows without a scenario of their own run or copy this file. No row may change it, or the
    // rows after it would test something else.
    scratch.put("good.toml", kTrain);
    std::filesystem::create_directories(scratch.dir / "folder");
    // Sized without writing the content: resize_file extends the empty file to 129 MiB, one more
    // than the 128 MiB the expected message names as the limit.
    std::filesystem::resize_file(scratch.put("huge.toml", ""), std::uintmax_t{129} * 1024 * 1024);
    // Exists and can be read but holds plain text, so the plug-in row is turned down for its
    // content; nothere.so, in the row after, covers the absent file.
    scratch.put("notlib.so", "not a library\n");
    return {
        {"a dotted key of 40000 parts", "a" + repeated(".a", 40000, "") + " = 1\n",
         "railcab sim s.toml --out o", 2,
         "s.toml:1:129: error: the file nests too deep: tables and arrays more than 64 levels here, "
         "counting each part"},
        {"a table header of 50000 levels", "[" + repeated("a", 50000, ".") + "]\n",
         "railcab sim s.toml --out o", 2, "s.toml:1:130: error: the file nests too deep"},
        {"arrays nested 300 deep", "x = " + std::string(300, '[') + std::string(300, ']') + "\n",
         "railcab sim s.toml --out o", 2,
         "s.toml:1:68: error: the file nests too deep: tables and arrays more"},
        {"a file larger than is read", "", "railcab sim huge.toml --out o", 2,
         "huge.toml: cannot read the scenario: it is 129 MiB; at most 128 MiB is read"},
        // A folder stands for the scenarios in it; this one has none.
        {"a folder with no scenario in it", "", "railcab sim folder --out o", 2,
         "railcab sim: folder: no scenario (*.toml) in this folder"},
        {"no such file", "", "railcab sim missing.toml --out o", 2,
         "missing.toml: cannot read the scenario: there is no such file"},
        {"a NUL byte", kTrain + std::string("title = \"a\0b\"\n", 14), "railcab sim s.toml --out o", 2,
         "s.toml:9:11: error: not valid TOML: "},
        {"an escape sequence in a stop name", kTrain + "[[route.stop]]\nname = \"\\u001b[31mred\"\nat = 50\n",
         "railcab sim s.toml --out o", 2,
         "s.toml:10:8: error: the text of 'name' holds the control character \\x1b"},
        {"a NUL written as an escape in the title", "title = \"x\\u0000\"\n" + kTrain,
         "railcab sim s.toml --out o", 2,
         "s.toml:1:9: error: the text of 'title' holds the control character \\x00 (its 2nd character)"},
        {"a right-to-left override in a stop name",
         kTrain + "[[route.stop]]\nname = \"\\u202egnp.exe\"\nat = 50\n", "railcab sim s.toml --out o", 2,
         "s.toml:10:8: error: the text of 'name' holds the control character \\u202e (its 1st character)"},
        {"a line break in a stop name", kTrain + "[[route.stop]]\nname = \"a\\nb\"\nat = 50\n",
         "railcab sim s.toml --out o", 2,
         "s.toml:10:8: error: [[route.stop]] name must be one line of text; its 2nd character is \\x0a"},
        {"a control character in a key", kTrain + "\"\\u001b[2J\" = 1\n", "railcab sim s.toml --out o", 2,
         "error: the key '\\x1b[2J' holds the control character \\x1b"},
        {"two stops of one name",
         kTrain + "[[route.stop]]\nname = \"A\"\nat = 50\n[[route.stop]]\nname = \"B\"\n"
                  "at = 60\n[[route.stop]]\nname = \"A\"\nat = 70\n",
         "railcab sim s.toml --out o", 2,
         "s.toml:16:8: error: [[route.stop]] name 'A' is taken by the stop at line 9"},
        {"a frame time that is no number", "", "railcab sim good.toml --out o --frame-ms abc", 2,
         "--frame-ms: the frame time must be a whole number of milliseconds from 1 to 1000; got \"abc\""},
        {"a frame time out of range", "", "railcab sim good.toml --out o --frame-ms 0", 2,
         "whole number of milliseconds from 1 to 1000; got \"0\""},
        {"a recording to a device", "", "railcab sim good.toml --out o --record /dev/full", 2,
         "railcab sim: cannot write /dev/full: it is not a plain file (a device, a pipe or a socket)"},
        {"a recording to a folder", "", "railcab sim good.toml --out o --record folder", 2,
         "railcab sim: cannot write folder: it is a directory"},
        // A disk with room for the plug-in's private copy and little more (ulimit -f counts 512-byte
        // blocks), and one without room even for that.
        {"the outputs and the recording on a full disk", "",
         "trap '' XFSZ; ulimit -f " + std::to_string(std::filesystem::file_size(RAILCAB_PLUGIN) / 512 + 64) +
             "; railcab sim " + std::string(RAILCAB_SOURCE_DIR) +
             "/examples/ato_two_stations.toml --out o --record r.seq",
         2, "railcab sim: cannot write "},
        {"the plug-in's private copy on a full disk", "",
         "trap '' XFSZ; ulimit -f 1; railcab sim good.toml --out o --record r.seq", 2,
         "cannot make a private copy of it in"},
        {"standard output on a full disk", "", "railcab sim good.toml --out o > /dev/full", 2,
         "railcab: cannot write standard output: the write failed"},
        {"a plug-in that is not a library", "", "railcab sim good.toml --out o --plugin notlib.so", 2,
         "railcab sim: cannot load notlib.so: it is neither a Linux shared library (ELF) nor a Windows DLL "
         "(PE)"},
        {"a plug-in that is not there", "", "railcab sim good.toml --out o --plugin nothere.so", 2,
         "railcab sim: cannot load nothere.so"},
        // It runs, but the plug-in's standstill hold (notch 3) is this train's emergency brake, and a
        // run is expected to have none.
        {"a train with one service notch runs, with a note, and fails",
         "[train]\nbrake_notches = 1\npower_notches = 1\npower_acceleration = [1.0]\nbrake_deceleration = "
         "[1.0]\n"
         "emergency_deceleration = 4.5\n[run]\nduration = 2.0\n",
         "railcab sim s.toml --out o", 1,
         "s.toml:2:17: note: [train] has 1 service brake notch, so its emergency notch is 2, yet the plug-in "
         "holds a standing train with notch 3 as given"},
        {"no scenario at all", "", "railcab sim", 2, "railcab: error: scenario is required"},
        // Different names that read as one: allowed, and said.
        {"two stops whose names differ only by case",
         kTrain + "[[route.stop]]\nname = \"Chuo\"\nat = 50\n[[route.stop]]\nname = \"chuo\"\nat = 60\n",
         "railcab sim s.toml --out o", 1,
         "s.toml:13:8: note: [[route.stop]] name 'chuo' differs from 'Chuo' (the stop at line 9) only by "
         "case or "
         "by characters that do not show, so the two read alike; give the stops names that differ as they "
         "are "
         "read"},
        {"two stops whose names differ by a zero-width space",
         kTrain + "[[route.stop]]\nname = \"A\"\nat = 50\n[[route.stop]]\nname = \"A\\u200b\"\nat = 60\n",
         "railcab sim s.toml --out o", 1, "name 'A\\u200b' differs from 'A' (the stop at line 9)"},
        // The stem of "...toml" is "..": its outputs would land outside out/ (or beside --out's folder).
        {"a scenario whose name is dots", "", "cp good.toml ...toml; railcab sim ...toml", 2,
         "railcab sim: ...toml: its name before .toml is \"..\", which names no folder of its own for the "
         "outputs; rename the file"},
        {"a scenario whose name is dots in a batch", "",
         "mkdir -p dots && cp good.toml dots/..toml && cp good.toml dots/a.toml; railcab sim dots --out o", 2,
         "its name before .toml is \".\""},
        {"a pipe as the scenario", "", "mkfifo p.toml; railcab sim p.toml --out o", 2,
         "p.toml: cannot read the scenario: it is not a plain file (a device, a pipe or a socket)"},
        {"a device as the scenario", "", "railcab sim /dev/zero --out o", 2,
         "/dev/zero: cannot read the scenario: it is not a plain file"},
        // A tar archive can carry a pipe among the scenarios of a folder: it is named and left out.
        {"a pipe among the scenarios of a folder", "",
         "mkdir -p batch && cp good.toml batch/a.toml && mkfifo batch/b.toml; railcab sim batch --out o", 0,
         "railcab sim: batch/b.toml: it is not a plain file (a device, a pipe or a socket), which could be "
         "read without end or wait for ever; name a file; left out"},
        {"a device as the plug-in", "", "railcab sim good.toml --out o --plugin /dev/zero", 2,
         "railcab sim: cannot load /dev/zero: it is not a plain file (a device, a pipe or a socket), not a "
         "library"},
        {"a pipe as the plug-in", "", "mkfifo lib.so; railcab sim good.toml --out o --plugin lib.so", 2,
         "railcab sim: cannot load lib.so: it is not a plain file"},
        {"a plug-in too large to be one", "",
         "truncate -s 65M big.so; railcab sim good.toml --out o --plugin big.so", 2,
         "railcab sim: cannot load big.so: it is 65 MiB; a plug-in is at most 64 MiB"},
        {"the JUnit file onto the trace", "", "railcab sim good.toml --out o --junit o/trace.csv", 2,
         "railcab sim: --junit o/trace.csv is also the output o/trace.csv; give each output its own file"},
        {"the JUnit file onto the recording", "",
         "railcab sim good.toml --out o --record r.seq --junit r.seq", 2,
         "railcab sim: --junit r.seq is also --record r.seq; give each output its own file"},
        // Printed raw, the name would clear the screen and reverse what follows it; the report's
        // header shows it as the terminal does.
        {"escape sequences in the scenario's name", "",
         "cp good.toml \"$(printf 'e\\033[2J\\342\\200\\256\\302\\233x')\".toml; railcab sim e*x.toml --out "
         "o && "
         "grep -h 'class=\"meta\"' o/report.html",
         0, ""},
        {"escape sequences in the name of a scenario that fails to read", "",
         "printf 'x = \\n' > \"$(printf 'f\\033[2J')\".toml; railcab sim f*.toml --out o", 2,
         "f\\x1b[2J.toml:1:5: error:"},
        // A browser that writes without end is stopped before it fills the disk.
        {"a browser that floods its output", "",
         "printf '#!/bin/sh\\nexec yes\\n' > flood.sh; chmod +x flood.sh; RAILCAB_BROWSER=./flood.sh "
         "railcab sim good.toml --out o --png p.png",
         2, "the browser wrote more than 256 MiB and was stopped"},
    };
}

// Applies the same checks to every row. They are EXPECTs, so one failing row does not hide the
// rows after it.
TEST(SimHostileInputs, EachGetsItsExitStatusAndMessage) {
    // One folder for all rows, made before the loop because cases() writes into it. A row that
    // makes a pipe or folder needs a name no earlier row has used for something else.
    Scratch scratch("sim-hostile");
    for (const Case& c : cases(scratch)) {
        // Overwrites the previous row's s.toml. A row without a scenario leaves the old one lying
        // there, which does no harm as its command names another file.
        if (!c.scenario.empty()) scratch.put("s.toml", c.scenario);
        // Relative names in the command, such as s.toml and o, are meant to land in the scratch
        // folder, where the checks below look for them.
        const Ran r = runProgram(withProgram(c.command, kCli), scratch);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        // Looks for a part of the text, so a row can leave out what varies, such as the parser's
        // own wording after "not valid TOML: ".
        EXPECT_NE(r.err.find(c.message), std::string::npos)
            << c.name << "\nwanted: " << c.message << "\ngot: " << r.err;
        EXPECT_FALSE(holdsRawControl(r.err)) << c.name << ": " << r.err;
        // Standard output matters too: the row with escape sequences in its file name greps the
        // report's header into it, so this line is what checks how the report writes that name.
        EXPECT_FALSE(holdsRawControl(r.out)) << c.name << ": " << r.out;
        // A message about the plug-in has to name the file the user gave, not the private copy the
        // program loads from.
        EXPECT_EQ(r.err.find("railcab-plugin-"), std::string::npos) << c.name << ": names a temporary copy";
        if (c.status != 0) {
            // A run that failed must not tell the user that a recording was made.
            EXPECT_EQ(r.out.find("calls   "), std::string::npos) << c.name << ": reports a recording";
            // Holds across rows because every row that records to r.seq expects a failure. A row
            // that succeeded with the same name would leave the file behind and make each later
            // failing row fail here; give such a row another name.
            EXPECT_FALSE(std::filesystem::exists(scratch.dir / "r.seq")) << c.name << ": left a recording";
        }
        // Searches the whole tree after each row, successful or not, since outputs go to o and to
        // the scratch folder itself. A leftover is reported again by the rows after it, so the
        // first report names the row to look at.
        for (const auto& e : std::filesystem::recursive_directory_iterator(scratch.dir))
            EXPECT_NE(e.path().extension(), ".partial") << c.name << ": left " << e.path();
    }
}

// Puts a symbolic link where each output will go, then checks both ends after the run: the file
// the link pointed to keeps its text, and the output's name holds a new plain file.
TEST(SimHostileInputs, AnOutputPlantedAsALinkIsReplacedAndItsTargetKept) {
    Scratch scratch("sim-link");
    scratch.put("good.toml", kTrain);
    std::filesystem::create_directories(scratch.dir / "o");
    // Covers the three files written into the --out folder and the recording, which goes to a path
    // given on its own. The index of a name is also the number of its victim file.
    const std::vector<std::string> names = {"o/trace.csv", "o/summary.json", "o/report.html", "r.seq"};
    for (size_t i = 0; i < names.size(); ++i) {
        scratch.put("victim" + std::to_string(i), "someone else's file\n");
        // The target is given with the scratch folder's path: a bare "victim0" in a link inside o
        // would be looked up as o/victim0.
        std::filesystem::create_symlink(scratch.dir / ("victim" + std::to_string(i)), scratch.dir / names[i]);
    }
    const Ran r = runProgram(kCli + " sim good.toml --out o --record r.seq", scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    // Writing through a link would have changed this text, even though the run itself reports
    // success.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(scratch.read("victim" + std::to_string(i)), "someone else's file\n") << names[i];
    for (const std::string& name : names) {
        // Needed beside the next check, because is_regular_file follows links: a link still
        // pointing at its victim would pass that one.
        EXPECT_FALSE(std::filesystem::is_symlink(scratch.dir / name)) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(scratch.dir / name)) << name;
    }
}

// Plants a leftover by hand, under a temporary's name that carries the id of a process that does
// not exist, and expects an ordinary run into the same folder to remove it.
TEST(SimHostileInputs, TheTemporariesOfAKilledRunAreSweptByTheNext) {
    Scratch scratch("sim-sweep");
    scratch.put("good.toml", kTrain);
    std::filesystem::create_directories(scratch.dir / "o");
    // A run killed before it could remove its temporaries (SIGKILL gives it no chance).
    const Ran killed = runProgram("sh -c 'kill -9 $$' ; true", scratch);
    (void)killed;
    // Looks for an unused process id, starting high, where ids are least likely to be taken.
    // Signal 0 sends nothing and only asks whether the process exists.
    pid_t gone = 4194000;
    // Only ESRCH means that no such process exists. A failure with EPERM means that it runs under
    // another user, so the search goes on down; errno is read only when kill has failed. The bound
    // at 1000 ends the loop in any case.
    while (gone > 1000 && (kill(gone, 0) == 0 || errno != ESRCH))
        --gone;
    // The process id in the name is what ties the file to its writer. With a live process's id
    // here, the file could pass for the work of a run still going on.
    const std::string left = "o/.railcab-" + std::to_string(gone) + "-abcdefghij.partial";
    scratch.put(left, "half a trace");
    const Ran r = runProgram(kCli + " sim good.toml --out o", scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.dir / left));
}

// Checks that ending the browser covers the processes it started, not just the one the program
// launched itself.
TEST(SimHostileInputs, ABrowserThatLeavesAHelperRunningHasItEnded) {
    Scratch scratch("sim-browser");
    scratch.put("good.toml", kTrain);
    // The "browser" starts a helper that would outlive it, notes the helper's process id, and exits.
    scratch.put("browser.sh", "#!/bin/sh\nsleep 300 &\necho $! > helper.pid\nexit 0\n");
    // A file written as plain text has no execute permission, and without it the script could not
    // be started as the browser.
    std::filesystem::permissions(scratch.dir / "browser.sh", std::filesystem::perms::owner_all);
    const Ran r =
        runProgram("RAILCAB_BROWSER=./browser.sh " + kCli + " sim good.toml --out o --png p.png", scratch);
    // The script exits with 0 but writes no picture, so the run still fails: the browser's own
    // status is not enough.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the page drew no picture"), std::string::npos) << r.err;
    // The shell wrote the id with a line break after it, at which stol stops. If the script never
    // ran, there is no number to read and stol throws, which fails the test.
    const pid_t helper = static_cast<pid_t>(std::stol(scratch.read("helper.pid")));
    // Ended by SIGKILL; once its parent shell is gone, init reaps it.
    bool ended = false;
    // Waits up to 100 times 20 ms, about 2 seconds. A killed process still answers signal 0 until
    // it has been reaped, so a single look straight after the run could find it by chance.
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = kill(helper, 0) != 0 && errno == ESRCH;
        if (!ended) usleep(20000);
    }
    EXPECT_TRUE(ended) << "the helper " << helper << " still runs";
    // Clears up after a failure, so that the helper does not sleep on for the rest of its 300
    // seconds.
    if (!ended) kill(helper, SIGKILL);
}

// One fact has to read alike wherever it is told: in the run's printed text, the report, the
// summary and the output of `check`.
TEST(SimHostileInputs, AStopBehindTheStartIsSaidToBeSoAsCheckSaysIt) {
    Scratch scratch("sim-behind");
    // start_position lands in [run] because kTrain ends inside that table, so it must come before
    // the [[route.stop]] header. The train starts at 500 m and the stop is at 100 m, 400 m behind
    // it.
    scratch.put("s.toml", kTrain + "start_position = 500.0\n[[route.stop]]\nname = \"Back\"\nat = 100\n");
    const Ran sim = runProgram(kCli + " sim s.toml --out o", scratch);
    // A stop that is never reached is an expectation not met, so the run completes with 1 rather
    // than being refused with 2.
    EXPECT_EQ(sim.status, 1) << sim.err;
    EXPECT_NE(
        sim.out.find("  stop Back at 100.0 m: lies behind the train's start: the train never reaches it; "
                     "move the stop, or the start ([run] start_position)\n"),
        std::string::npos)
        << sim.out;
    EXPECT_NE(scratch.read("o/report.html").find("<td data-key=\"stops.0.verdict\">behind_start</td>"),
              std::string::npos);
    EXPECT_NE(scratch.read("o/summary.json").find("\"verdict\": \"behind_start\""), std::string::npos);
    // `check` reads the same file without running it and gives its finding on standard error,
    // where `sim` prints it in the results on standard output.
    const Ran check = runProgram(kCli + " check s.toml", scratch);
    EXPECT_NE(check.err.find("lies behind the train's start at 500.0 m: the train never reaches it; move the "
                             "stop, or the start ([run] start_position)"),
              std::string::npos)
        << check.err;
}

// Goes 5 past the report's limit of 10000, first with beacons and then with stops, and checks that
// the page is cut and says so.
TEST(SimHostileInputs, TheReportOfAHugeRouteShowsItsFirstBeaconsAndSaysSo) {
    Scratch scratch("sim-huge");
    std::string rows = "[route]\nbeacons = [";
    // Beacon i stands at 1000 + i, so the 10005 of them run from 1000 to 11004, and the first
    // 10000 end at 10999. The checks on the report use these positions.
    for (int i = 0; i < 10005; ++i)
        rows += (i > 0 ? "," : "") + std::string("[") + std::to_string(1000 + i) + ", 99, 0]";
    scratch.put("s.toml", kTrain + rows + "]\n");
    const Ran r = runProgram(kCli + " sim s.toml --out o", scratch);
    // Leaving beacons out of the page is a warning in the report only and does not change the exit
    // status.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string report = scratch.read("o/report.html");
    EXPECT_NE(
        report.find("<p class=\"warning\" id=\"left-out\">This route is too long to show whole: the page "
                    "shows the first 10000 of 10005 beacons. summary.json and trace.csv hold the whole "
                    "run.</p>"),
        std::string::npos);
    // Together with the check for 10999 this fixes the cut from both sides: the last beacon of the
    // route is gone, and the 10000th is still there.
    EXPECT_EQ(report.find("\"at\":11004.00"), std::string::npos) << "a beacon past the limit is drawn";
    // Keeps the page under 4 MiB, so a route of any length cannot make it grow past what a browser
    // opens with ease.
    EXPECT_LT(report.size(), size_t{4} << 20);
    EXPECT_NE(report.find("\"at\":10999.00"), std::string::npos) << "the last beacon within it is not";

    // As many stops, each with its expectation: the page's tables, route and summary hold the first.
    std::string stops;
    // Names run from S0 to S10004, so S10004 is the last and lies past the limit. The first stop
    // is already at 1000 m, out of reach in a run of 2 seconds, which is why this run ends with 1.
    for (int i = 0; i < 10005; ++i)
        stops += "[[route.stop]]\nname = \"S" + std::to_string(i) +
                 "\"\nat = " + std::to_string(1000 + 10 * i) + "\n";
    scratch.put("stops.toml", kTrain + stops);
    // Writes to s instead of o, apart from the beacon run's outputs, so the page read next can
    // only come from this run.
    const Ran many = runProgram(kCli + " sim stops.toml --out s", scratch);
    EXPECT_EQ(many.status, 1) << many.err;
    const std::string page = scratch.read("s/report.html");
    EXPECT_NE(
        page.find("the page shows the first 10000 of 10005 stops, the first 10000 of 10007 expectations"),
        std::string::npos);
    // The three spellings are a table heading and the two ways JSON may be spaced, so a stop left
    // in any of these parts of the page is found. Other places may hold the name in another form.
    for (const char* shown : {"<th>S10004</th>", "\"name\":\"S10004\"", "\"name\": \"S10004\""})
        EXPECT_EQ(page.find(shown), std::string::npos) << "a stop past the limit is shown: " << shown;
    // The cut applies to the page alone; summary.json has to keep the last stop too.
    EXPECT_NE(scratch.read("s/summary.json").find("S10004"), std::string::npos) << "summary.json lost a stop";
}

// A note is advice: it goes to standard error, and the run still counts as passed.
TEST(SimHostileInputs, ACancelNotchAboveTheServiceNotchesIsNotedAndRuns) {
    Scratch scratch("sim-cancel");
    scratch.put("s.toml",
                "[train]\nbrake_notches = 4\npower_notches = 1\ncancel_notch = 6\n"
                "power_acceleration = [1.0]\nbrake_deceleration = [1.0, 2.0, 3.0, 4.0]\n"
                "emergency_deceleration = 4.5\n[run]\nduration = 2.0\n");
    const Ran r = runProgram(kCli + " sim s.toml --out o", scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find("s.toml:4:16: note: [train] cancel_notch 6 is above the 4 service brake notches: the "
                   "plug-in applies it as given, so an ATC brake asks for notch 6, the emergency brake or "
                   "beyond"),
        std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace railcab::testing
