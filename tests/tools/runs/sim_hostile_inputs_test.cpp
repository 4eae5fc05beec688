// `railcab sim` given what a hostile or careless user would give it, through the real program:
// every input gets its exit status and a message that names the file and what is wrong, and
// nothing crashes, prints a control character raw, or exits 0 on a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace railcab::testing {
namespace {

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

// const: `"literal" + this` then copies; GCC 12 sees a false -Wrestrict in the insert into a
// temporary string that it would take otherwise (Release builds only).
const std::string repeated(const std::string& part, int times, const std::string& between) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += (i == 0 ? "" : between) + part;
    return s;
}

struct Case {
    const char* name;
    std::string scenario;  ///< written to s.toml; empty: the case names its own input
    std::string command;   ///< a shell command line; `railcab` stands for the built program
    int status;
    std::string message;  ///< part of what the program prints on standard error
};

std::vector<Case> cases(const Scratch& scratch) {
    scratch.put("good.toml", kTrain);
    std::filesystem::create_directories(scratch.dir / "folder");
    std::filesystem::resize_file(scratch.put("huge.toml", ""), std::uintmax_t{129} * 1024 * 1024);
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
        {"a NUL byte", kTrain + "title = \"a" + '\0' + "b\"\n", "railcab sim s.toml --out o", 2,
         "s.toml:9:11: error: not valid TOML: "},
        {"an escape sequence in a stop name", kTrain + "[[route.stop]]\nname = \"\\u001b[31mred\"\nat = 50\n",
         "railcab sim s.toml --out o", 2,
         "s.toml:10:8: error: the text of 'name' holds the control character \\x1b"},
        {"a NUL written as an escape in the title", "title = \"x\\u0000\"\n" + kTrain,
         "railcab sim s.toml --out o", 2,
         "s.toml:1:9: error: the text of 'title' holds the control character \\x00 (its 2nd character)"},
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
    };
}

TEST(SimHostileInputs, EachGetsItsExitStatusAndMessage) {
    Scratch scratch("sim-hostile");
    for (const Case& c : cases(scratch)) {
        if (!c.scenario.empty()) scratch.put("s.toml", c.scenario);
        const Ran r = runProgram(withProgram(c.command, kCli), scratch);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos)
            << c.name << "\nwanted: " << c.message << "\ngot: " << r.err;
        EXPECT_FALSE(holdsRawControl(r.err)) << c.name << ": " << r.err;
        EXPECT_FALSE(holdsRawControl(r.out)) << c.name << ": " << r.out;
        EXPECT_EQ(r.err.find("railcab-plugin-"), std::string::npos) << c.name << ": names a temporary copy";
        if (c.status != 0) {
            EXPECT_EQ(r.out.find("calls   "), std::string::npos) << c.name << ": reports a recording";
            EXPECT_FALSE(std::filesystem::exists(scratch.dir / "r.seq")) << c.name << ": left a recording";
        }
        for (const auto& e : std::filesystem::recursive_directory_iterator(scratch.dir))
            EXPECT_NE(e.path().extension(), ".partial") << c.name << ": left " << e.path();
    }
}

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
