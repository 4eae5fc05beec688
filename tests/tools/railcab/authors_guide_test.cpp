// The authors' guide and its worked example quote beacons that `railcab beacon encode` really prints.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "beacons/describe.h"
#include "railcab/commands.h"

namespace railcab::commands {
namespace {

// Compares the published documents with live output. The tests load a document from the source
// tree, pull out the quoted commands and numbers by regex or plain search, and pass the same words
// to the encoder or decoder inside the test process. For beacons, `encodeLine` returns what the
// encoder prints and the test rebuilds that line as "type T data D" from the document's own
// numbers. A file that cannot be opened reads as empty text here, with no error of its own.
std::string readFile(const std::string& relative) {
    std::ifstream file(std::string(RAILCAB_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The first line `railcab beacon encode WORDS...` prints, or its error.
std::string encodeLine(const std::string& words) {
    std::vector<std::string> args{"railcab", "beacon", "encode"};
    std::istringstream in(words);
    for (std::string w; in >> w;)
        args.push_back(w);
    // These pointers refer to the characters held by `args`, so `args` must be complete before
    // this loop and must outlive the parse.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out;
    std::ostringstream err;
    CLI::App app{"railcab"};
    addBeaconCommands(app, out, err);
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        app.exit(e, out, err);
        return err.str();
    }
    return out.str().substr(0, out.str().find('\n'));
}

TEST(AuthorsGuide, BeaconTableQuotesWhatTheEncoderPrints) {
    const std::string guide = readFile("docs/authors-guide.md");
    // A row quoting `cctv surface` with 1 and 2 must make the encoder print "type 1 data 2". The
    // match stops at the last bar and leaves the newline, which the next row's match needs as its
    // start.
    const std::regex row(R"(\n\| [^|\n]+ \| [^|\n]+ \| `([^`\n]+)` \| (-?\d+) \| (-?\d+) \|)");
    int rows = 0;
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), row); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(encodeLine(m[1]), "type " + m[2].str() + " data " + m[3].str()) << m[1];
        ++rows;
    }
    // With no matching row the loop body would not run at all, so the count is what makes a
    // changed table layout fail.
    EXPECT_GE(rows, 8) << "the guide's beacon table was not found";
}

TEST(AuthorsGuide, WorkedScenarioPlacesTheBeaconsItsCommentsEncode) {
    const std::string scenario = readFile("docs/examples/two-station-line.toml");
    const std::regex beacon(
        R"(# railcab beacon encode ([^\n]+)\n\[\[route\.beacon\]\]\nat = [^\n]+\ntype = (-?\d+)\ndata = (-?\d+))");
    int beacons = 0;
    for (auto it = std::sregex_iterator(scenario.begin(), scenario.end(), beacon);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(encodeLine(m[1]), "type " + m[2].str() + " data " + m[3].str()) << m[1];
        ++beacons;
    }
    // Every beacon of the scenario carries its command.
    size_t placed = 0;
    // This search needs only the header, so a beacon without a command comment, or with its keys
    // in another order, raises `placed` but not `beacons`.
    for (size_t at = scenario.find("[[route.beacon]]"); at != std::string::npos;
         at = scenario.find("[[route.beacon]]", at + 1)) {
        ++placed;
    }
    EXPECT_EQ(static_cast<size_t>(beacons), placed);
}

TEST(AuthorsGuide, DecodeExampleIsWhatTheDecoderPrints) {
    const std::string guide = readFile("docs/authors-guide.md");
    const std::string prompt = "$ railcab beacon decode 7 400704545\n";
    const size_t start = guide.find(prompt);
    // The offsets below are computed from `start`, so the test has to stop here if the prompt is
    // absent.
    ASSERT_NE(start, std::string::npos);
    const size_t end = guide.find("```", start);
    EXPECT_EQ(guide.substr(start + prompt.size(), end - start - prompt.size()),
              beacons::describeBeacon(7, 400704545));
}

}  // namespace
}  // namespace railcab::commands
