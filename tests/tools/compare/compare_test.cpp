// `railcab compare` reads two reports back: only run data this railcab wrote, whole, of its own
// format; it refuses to write over an input; and the helpers of the pictures: base64 and file URLs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "compare/compare.h"
#include "pictures/pictures.h"
#include "report/report.h"

namespace railcab::sim {
namespace {

namespace fs = std::filesystem;

// Puts data into a page the way runDataOf has to find it: in a script element with the id
// run-data, followed by a second script, so that the data must end at its own closing tag and not
// at the last one of the page.
std::string page(const std::string& data) {
    return "<html><body><script type=\"application/json\" id=\"run-data\">" + data +
           "</script><script>x</script></body></html>";
}

// The cases build their format number from kReportFormat, so a raised format still takes them past
// the format check to the fault each one is about. The case with 99 needs kReportFormat to be any
// other number.
TEST(SimCompare, OnlyRunDataOfThisRailcabsFormatIsRead) {
    const std::string mine = "{\"railcab_report\":" + std::to_string(kReportFormat) + ",\"t\":[0]}";
    struct Case {
        std::string page;
        const char* says;  // nullptr: read
    } const cases[] = {
        {page(mine), nullptr},
        {"<html>no data</html>", "no report.html of railcab sim"},
        {page("{\"t\":[0]}"), "older railcab sim"},
        {page("{\"railcab_report\":99,\"t\":[0]}"), "format 99"},
        {page("{\"railcab_report\":" + std::to_string(kReportFormat) + ",\"s\":\"<!--\"}"), "did not write"},
        {"<script type=\"application/json\" id=\"run-data\">{\"railcab_report\":1,", "cut short"},
        {page("{\"railcab_compare\":1,\"runs\":[]}"),
         "is a page of railcab compare, not the report of one run"},
        {page("{\"railcab_report\":" + std::to_string(kReportFormat) + ",\"t\":[0,}"), "not JSON (at byte 2"},
        {page("{\"railcab_report\":" + std::to_string(kReportFormat) + ",\"t\":[0]"),
         "no ',' or '}' after a value in an object): the page was edited or cut short"},
    };
    // The messages are matched in part. "at byte 2" is the start of a two-digit position: with a
    // one-digit format the brace after "[0," is byte 28, with a two-digit one byte 29, and both
    // match.
    for (const Case& c : cases) {
        std::string error;
        const auto data = runDataOf(c.page, error);
        if (c.says == nullptr) {
            ASSERT_TRUE(data.has_value()) << error;
            // What comes back is the text between the tags, byte for byte, not a reformatted copy.
            EXPECT_EQ(*data, mine);
        } else {
            EXPECT_FALSE(data.has_value()) << c.page;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

TEST(SimCompare, TheComparisonIsNotWrittenOverARunsReport) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("railcab_compare_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir / "a");
    const std::string report = page("{\"railcab_report\":" + std::to_string(kReportFormat) + "}");
    std::ofstream(dir / "a" / "report.html") << report;
    std::stringstream out, err;
    CompareCommand c;
    // Run A is named by its folder and run B by the file itself; both stand for the same
    // report.html.
    c.a = (dir / "a").string();
    c.b = (dir / "a" / "report.html").string();
    // The extra "." makes this path differ as text from the inputs, so comparing the strings alone
    // would miss that it is the same file.
    c.out = (dir / "a" / "." / "report.html").string();
    EXPECT_EQ(runCompareCommand(c, out, err), kCompareCannotRun);
    EXPECT_NE(err.str().find("would overwrite the report of run A"), std::string::npos) << err.str();
    std::ifstream in(dir / "a" / "report.html");
    std::stringstream kept;
    kept << in.rdbuf();
    // The refusal has to come before the output is opened, or the report would already be emptied
    // here.
    EXPECT_EQ(kept.str(), report);
    // A run that is not there is named.
    c.b = (dir / "none").string();
    // The output is now a path of its own, so only the absent run B can make the command fail.
    c.out = (dir / "compare.html").string();
    // Each call gets a fresh error stream, so a message left by an earlier call cannot satisfy the
    // check.
    std::stringstream err2;
    EXPECT_EQ(runCompareCommand(c, out, err2), kCompareCannotRun);
    EXPECT_NE(err2.str().find("none"), std::string::npos) << err2.str();
    EXPECT_FALSE(fs::exists(dir / "compare.html"));
    // A folder as --out, as `railcab sim --out` takes one, means compare.html in it.
    c.b = (dir / "a").string();
    // Both inputs are now run A: comparing a run with itself is allowed, and a report holding
    // nothing but its format number is enough for it.
    c.out = dir.string();
    std::stringstream err3;
    EXPECT_EQ(runCompareCommand(c, out, err3), 0) << err3.str();
    EXPECT_TRUE(fs::is_directory(dir)) << "the folder itself is never written over";
    EXPECT_TRUE(fs::is_regular_file(dir / "compare.html"));
    fs::remove_all(dir);
}

TEST(SimPictures, Base64AndFileUrls) {
    // Six characters carry 36 bits, of which four whole bytes are used; the two "=" only fill up
    // the group.
    EXPECT_EQ(decodeBase64("iVBORw==").value(), "\x89PNG");
    EXPECT_EQ(decodeBase64("PHN2Zz4=").value(), "<svg>");
    // A line break inside the data is skipped and the closing "=" may be left out.
    EXPECT_EQ(decodeBase64("PHN2\nZz4").value(), "<svg>");
    // A character outside the alphabet makes the whole text invalid; it is not skipped as the line
    // break is.
    EXPECT_FALSE(decodeBase64("PH$2").has_value());
#if !defined(_WIN32)
    // Each byte of a UTF-8 character is escaped by itself, so the two bytes of the u-umlaut give
    // %C3%BC. "#" has to be escaped because it would start a fragment, while the slashes stay as
    // separators.
    EXPECT_EQ(fileUrl("/tmp/a b/\xc3\xbc#1.html"), "file:///tmp/a%20b/%C3%BC%231.html");
#endif
}

}  // namespace
}  // namespace railcab::sim
