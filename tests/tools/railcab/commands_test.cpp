// The `railcab beacon` and `railcab reference` command lines, as a user types them.
#include "railcab/commands.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "railcab/reference.h"

namespace railcab::commands {
namespace {

// Runs the beacon and reference commands inside the test process and checks what they print and
// return. `run` builds a fresh parser for the call, registers both command groups with string
// streams in place of the real outputs, and returns the exit code with both texts. The tests feed
// it tables of argument lists: good ones must print a beacon and leave the error text empty, bad
// ones must give a message and a failing code.
struct CommandRun {
    int exitCode;
    std::string out;
    std::string err;
};

/// Parses `args` as `railcab` would, with the same error handling as its main.
CommandRun run(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    CLI::App app{"railcab"};
    // Without this the parser would accept a command line that names no subcommand and report
    // success.
    app.require_subcommand(1);
    addBeaconCommands(app, out, err);
    addReferenceCommand(app, out, err);
    // The program name has to go in before the pointers are taken, since inserting into the vector
    // can move its strings. The parser takes the first entry as the program's name, not as an
    // argument.
    args.insert(args.begin(), "railcab");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The code changes only in the catch below, so a command that fails has to throw a
    // `CLI::ParseError` for `run` to report it. An exception of another type would leave `run` and
    // fail the test.
    int code = 0;
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        code = app.exit(e, out, err);
    }
    return {code, out.str(), err.str()};
}

// The data packs the fields as decimal digits. For the stopping point, 6 and 8 cars with 150 m
// give 6 * 1000000 + 8 * 10000 + 150 = 6080150. For the section, 500, 75, 65 and 55 stand side by
// side as 500756555. With each field at its largest the result is 999999999, which still fits a
// 32-bit integer.
TEST(BeaconCommand, EncodePrintsTheTypeAndDataToPlace) {
    struct Case {
        std::vector<std::string> args;
        const char* first;
    };
    const Case kCases[] = {
        {{"beacon", "encode", "stopping-point", "--min-cars", "6", "--max-cars", "8", "--distance", "150"},
         "type 6 data 6080150\n"},
        {{"beacon", "encode", "atc-section", "--length", "500", "--start", "75", "--end", "65", "--advance",
          "55"},
         "type 7 data 500756555\n"},
        {{"beacon", "encode", "atc-section", "--length=999", "--start=99", "--end=99", "--advance=99"},
         "type 7 data 999999999\n"},
        {{"beacon", "encode", "announcement", "--announcement", "automatic-ending-destinations", "--length",
          "5000"},
         "type 9 data 405000\n"},
        {{"beacon", "encode", "cctv", "surface"}, "type 1 data 2\n"},
        {{"beacon", "encode", "countdown-arming"}, "type 2 data 1\n"},
        {{"beacon", "encode", "power-rail", "off"}, "type 3 data 0\n"},
        {{"beacon", "encode", "ato-permission", "on"}, "type 4 data 1\n"},
        {{"beacon", "encode", "whistle", "on"}, "type 8 data 1\n"},
    };
    for (const Case& c : kCases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[2] << ": " << r.err;
        // Finding the text at position 0 makes this a prefix test, so the command may print
        // further lines after the beacon.
        EXPECT_EQ(r.out.rfind(c.first, 0), 0u) << c.args[2] << " printed:\n" << r.out;
        EXPECT_EQ(r.err, "") << c.args[2];
    }
}

TEST(BeaconCommand, BadInputGetsAClearErrorAndAFailingExit) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // 4294967446 is 2^32 + 150, so a reader that kept only the low 32 bits would take it for a
    // valid distance of 150. 2147483648 is one above the largest 32-bit integer. "150m" and
    // "12abc" begin with good digits, which shows that the whole word has to be a number.
    const Case kCases[] = {
        {{"beacon", "encode", "atc-section", "--length", "1000", "--start", "75"},
         "railcab beacon encode atc-section: error: --length (section length) must be a whole number from 0 "
         "to 999 m; got 1000\n"},
        {{"beacon", "encode", "stopping-point", "--distance", "150m"},
         "railcab beacon encode stopping-point: error: --distance (distance to the stopping point) must be "
         "a whole number from 0 to 9999 m; got \"150m\"\n"},
        {{"beacon", "encode", "stopping-point", "--distance", "4294967446"}, "got \"4294967446\"\n"},
        {{"beacon", "encode", "announcement", "--announcement", "2", "--length", "12000"},
         "railcab beacon encode announcement: error: --announcement (announcement kind) must be one of "
         "automatic, station, radio, automatic-ending-destinations; got \"2\"\n"},
        {{"beacon", "encode", "power-rail", "live"}, "must be one of on, off; got \"live\"\n"},
        {{"beacon", "decode", "7", "12abc"},
         "railcab beacon decode: error: "
         "DATA must be a whole number from -2147483648 to 2147483647; got \"12abc\"\n"},
        {{"beacon", "decode", "7", "2147483648"}, "got \"2147483648\"\n"},
        {{"beacon", "decode", "seven", "1"}, "TYPE must be a whole number"},
        {{"beacon", "decode", "6", "150", "--cars", "8.5"}, "--cars must be a whole number"},
        // The command line's own errors: missing, unknown and surplus arguments.
        {{"beacon", "encode", "stopping-point"}, "--distance is required"},
        {{"beacon", "encode", "atc-section", "--length", "5", "--start", "5", "--speed", "5"}, "--speed"},
        {{"beacon", "encode", "tunnel"},
         "railcab beacon encode: error: no beacon kind \"tunnel\"; "
         "the beacon kinds are stopping-point, atc-section, announcement, cctv, origin-departure, "
         "countdown-arming, power-rail, ato-permission, whistle\n"},
        {{"beacon", "encode"}, "railcab beacon encode: error: name a beacon kind: stopping-point, "},
        {{"beacon", "decode", "7"}, "DATA is required"},
        {{"beacon", "decode", "7", "1", "2"}, "2"},
        {{"beacon"}, "railcab beacon: error: name a command: encode, decode\n"},
    };
    for (const Case& c : kCases) {
        const CommandRun r = run(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_NE(r.exitCode, 0) << line;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << line << "\nerr: " << r.err;
        // A refused command must not print a beacon line as well, or an author could copy it into
        // a scenario despite the error.
        EXPECT_EQ(r.out.find("type "), std::string::npos) << line << " printed a beacon:\n" << r.out;
    }
}

// A word starting with a dash could be taken for an option. The data must be accepted both bare
// and after `--`, which ends the options, with the same result.
TEST(BeaconCommand, DecodeTakesNegativeDataAsTyped) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"beacon", "decode", "6", "-150"},
          std::vector<std::string>{"beacon", "decode", "6", "--", "-150"}}) {
        const CommandRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("type 6 (stopping point), data -150\n", 0), 0u) << r.out;
    }
    // The lowest 32-bit integer has no positive counterpart in 32 bits, so reading the digits
    // first and negating them afterwards would overflow.
    const CommandRun lowest = run({"beacon", "decode", "9", "-2147483648"});
    EXPECT_EQ(lowest.exitCode, 0) << lowest.err;
    EXPECT_NE(lowest.out.find("data -2147483648"), std::string::npos) << lowest.out;
}

// The same text must come out on standard output and in a file. The third run names a directory
// that does not exist and must fail with the path in its message.
TEST(ReferenceCommand, PrintsOrWritesTheReference) {
    const CommandRun printed = run({"reference"});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.out, renderReference());

    const std::string path = ::testing::TempDir() + "railcab_reference_test.md";
    const CommandRun written = run({"reference", "--out", path});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // Binary mode keeps line endings as they were written, so the comparison is byte for byte.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), renderReference());
    std::remove(path.c_str());

    const CommandRun failed = run({"reference", "--out", "/nonexistent-dir/reference.md"});
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_NE(failed.err.find("cannot write /nonexistent-dir/reference.md"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace railcab::commands
