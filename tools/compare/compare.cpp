// The comparison page: both runs' data as their reports carry it, drawn by the report's own script.
#include "compare/compare.h"

#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/json_text.h"
#include "output/output_set.h"
#include "pictures/pictures.h"
#include "report/report.h"
#include "report/report_assets.h"
#include "results/summary.h"

namespace railcab::sim {

namespace {

namespace fs = std::filesystem;
using hostcall::pathFromUtf8;

// runDataOf finds this opening tag by exact text, so a report page whose tag has another attribute
// order or spacing counts as having no run data.
constexpr std::string_view kDataOpen = "<script type=\"application/json\" id=\"run-data\">";
constexpr std::string_view kDataClose = "</script>";

/// The same file however it is named.
fs::path sameFile(const fs::path& p) {
    // Resolves links and dots in the part of the path that exists and keeps the rest as text, so
    // an output not yet written can still be compared: out/x/../compare.html comes out equal to
    // out/compare.html when out exists.
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    // When the file system cannot resolve the path, only the text is tidied, so links are not
    // followed here.
    if (ec) c = fs::absolute(p, ec).lexically_normal();
    return c;
}

/// A report of the longest run railcab sim makes, its route at the most a report shows, holds some
/// tens of MiB; this is well beyond any, and two of them are still read in a moment.
constexpr size_t kMaxReportBytes = size_t{256} << 20;

}  // namespace

// A path that does not exist, or cannot be looked at, is no directory and comes back unchanged;
// the error code keeps this from throwing, and reading the file then reports the problem.
fs::path reportOf(const std::string& argument) {
    const fs::path p = pathFromUtf8(argument);
    std::error_code ec;
    return fs::is_directory(p, ec) ? p / "report.html" : p;
}

// The checks run from the outside in, so that each kind of wrong page gets its own message. The
// messages start with a verb because the caller puts the file's path in front.
std::optional<std::string> runDataOf(const std::string& page, std::string& error) {
    const size_t open = page.find(kDataOpen);
    if (open == std::string::npos) {
        error = "has no run data: it is no report.html of railcab sim";
        return std::nullopt;
    }
    const size_t from = open + kDataOpen.size();
    // The first closing tag after the data ends it. That holds because the data itself has no '<'
    // in it.
    const size_t close = page.find(kDataClose, from);
    if (close == std::string::npos) {
        error = "is cut short: its run data has no end";
        return std::nullopt;
    }
    std::string data = page.substr(from, close - from);
    const std::string mark = "{\"railcab_report\":";
    // A comparison page carries its data under the same tag. This test comes before the one for
    // the report mark, which would otherwise call such a page an older report.
    if (data.rfind("{\"railcab_compare\":", 0) == 0) {
        error =
            "is a page of railcab compare, not the report of one run: compare two report.html files of "
            "railcab sim (or their folders)";
        return std::nullopt;
    }
    if (data.rfind(mark, 0) != 0) {
        error =
            "was written by an older railcab sim, whose reports cannot be compared: run railcab sim again";
        return std::nullopt;
    }
    // Takes all the digits after the mark, so format 12 is not mistaken for 1. With no digit there
    // the version is empty and matches no format.
    size_t end = mark.size();
    while (end < data.size() && data[end] >= '0' && data[end] <= '9')
        ++end;
    const std::string version = data.substr(mark.size(), end - mark.size());
    if (version != std::to_string(kReportFormat)) {
        error = "holds run data of format " + version + ", this railcab reads format " +
                std::to_string(kReportFormat) + ": run railcab sim again with this railcab";
        return std::nullopt;
    }
    // railcab writes every < of its data escaped; one here means the page was edited, and the
    // text could end the comparison page's script early.
    if (data.find('<') != std::string::npos) {
        error = "holds run data that railcab did not write (it has a '<' in it)";
        return std::nullopt;
    }
    // Data that is not JSON would make a page whose script throws before it draws anything.
    if (const std::string why = output::jsonProblem(data); !why.empty()) {
        error = "holds run data that is not JSON (" + why + "): the page was edited or cut short";
        return std::nullopt;
    }
    return data;
}

// Both data texts go into the page as they are, so they must have passed runDataOf: a '<' or
// broken JSON in either would spoil the whole page. The names may hold anything, as they are
// escaped here.
void writeComparison(const std::string& nameA, const std::string& dataA, const std::string& nameB,
                     const std::string& dataB, std::ostream& out) {
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>railcab compare</title>\n<style>\n"
        << reportChartLibraryStyle() << "\n"
        << reportStyle() << "\n</style>\n</head>\n<body class=\"comparison\">\n";
    out << "<header>\n<h1 id=\"compare-heading\">Two runs compared</h1>\n<p class=\"meta\">A: <code>"
        << htmlEscape(output::printable(nameA)) << "</code> · B: <code>"
        << htmlEscape(output::printable(nameB)) << "</code></p>\n</header>\n";
    if (!reportHasCharts()) {
        out << "<p class=\"warning\">This railcab was built without its chart library "
               "(run <code>npm ci</code> in tools/report and rebuild); the charts are missing.</p>\n";
    }
    // The tables section, route strip and charts are written empty, for the script at the end of
    // the page to fill.
    out << "<main>\n<section class=\"tables\" id=\"compare-tables\"></section>\n"
           "<div class=\"toolbar\"><button type=\"button\" id=\"zoom-reset\">whole run</button>"
           "<span class=\"note\">drag across a chart to zoom in, double-click to zoom out; save the main "
           "charts as</span><button type=\"button\" id=\"save-png\">PNG</button>"
           "<button type=\"button\" id=\"save-svg\">SVG</button></div>\n"
           "<section class=\"chart-box\"><h2>Route and speed against distance</h2><p class=\"note\">the "
           "route "
           "strip of run A; the speed of both runs and the ATC braking curve each was supervised against; "
           "dotted lines mark the stopping points</p><div class=\"route-strip\" id=\"route-strip\"></div>"
           "<div class=\"chart\" id=\"chart-compare-distance\"></div></section>\n"
           "<section class=\"chart-box\"><h2>Speed against time</h2><p class=\"note\">both runs against run "
           "time</p><div class=\"chart\" id=\"chart-compare-time\"></div></section>\n</main>\n";
    // Names and runs keep the same order, A at index 0 and B at 1. The leading key is the one
    // runDataOf turns away, so this page cannot serve as an input later.
    out << "<script type=\"application/json\" id=\"run-data\">{\"railcab_compare\":1,\"names\":["
        << jsonString(nameA) << "," << jsonString(nameB) << "],\"runs\":[" << dataA << "," << dataB
        << "]}</script>\n";
    // Inline scripts run in page order: the elements and data above exist by now, and the chart
    // library is loaded before the report script.
    out << "<script>\n" << reportChartLibraryScript() << "\n</script>\n";
    out << "<script>\n" << reportScript() << "\n</script>\n</body>\n</html>\n";
}

// Every path is checked and both reports are read before anything is written, so a refused command
// leaves existing files untouched.
int runCompareCommand(const CompareCommand& command, std::ostream& out, std::ostream& err) {
    // --out names the page; a folder given there (as `railcab sim --out` takes one) gets
    // compare.html inside it.
    fs::path target = command.out.empty() ? fs::path("out") / "compare.html" : pathFromUtf8(command.out);
    // Only a folder that already exists gets compare.html inside it; any other name is taken as
    // the page's own file name.
    if (std::error_code ec; fs::is_directory(target, ec)) target /= "compare.html";
    const fs::path a = reportOf(command.a);
    const fs::path b = reportOf(command.b);
    struct Written {
        fs::path path;
        std::string what;
    };
    // The page comes first and is always present; a picture joins only when its option was given.
    // The second field is the wording for the clash message.
    std::vector<Written> outputs = {{target, "the page " + output::shownPath(target)}};
    for (const auto& [picture, option] :
         {std::pair{&command.png, "--png "}, std::pair{&command.svg, "--svg "}}) {
        if (!picture->empty())
            outputs.push_back({pathFromUtf8(*picture), option + output::printable(*picture)});
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const fs::path written = sameFile(outputs[i].path);
        for (const auto& [input, what] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
            if (written == sameFile(*input)) {
                err << "railcab compare: " << output::shownPath(outputs[i].path)
                    << " would overwrite the report of run " << what
                    << "; write the comparison elsewhere (--out, --png, --svg)\n";
                return kCompareCannotRun;
            }
        }
        // Compares with earlier outputs only, so each pair is met once: with three outputs, 1 with
        // 0, then 2 with 0 and 2 with 1.
        for (size_t k = 0; k < i; ++k) {
            if (written != sameFile(outputs[k].path)) continue;
            err << "railcab compare: " << outputs[i].what << " is also " << outputs[k].what
                << "; give each output its own file\n";
            return kCompareCannotRun;
        }
    }
    std::string data[2];
    const fs::path inputs[2] = {a, b};
    // A is read before B, and the first failure ends the command. The reader's error is printed as
    // it stands, while one from runDataOf needs the path added.
    for (int i = 0; i < 2; ++i) {
        std::string error;
        const auto page = output::readWhole(inputs[i], kMaxReportBytes, "the report", error);
        if (!page) {
            err << error << "\n";
            return kCompareCannotRun;
        }
        const auto runData = runDataOf(*page, error);
        if (!runData) {
            err << output::shownPath(inputs[i]) << ": " << error << "\n";
            return kCompareCannotRun;
        }
        data[i] = *runData;
    }
    // The page is built in memory under the names as typed on the command line, not the resolved
    // report paths.
    std::ostringstream page;
    writeComparison(command.a, data[0], command.b, data[1], page);
    std::error_code ec;
    // A bare file name has no parent, so there is no folder to make. The error code is not
    // examined; the write below decides whether the command fails.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string error;
    if (!output::writeWhole(target, page.str(), error)) {
        err << "railcab compare: " << error << "\n";
        return kCompareCannotRun;
    }
    out << "  compare " << output::shownPath(target) << "\n";
    // Comes after the page is written, since it is given the page's path. A failure here gives the
    // failing status although the page stays on disk.
    if (!writePictures(target, command.png, command.svg, "railcab compare", out, err))
        return kCompareCannotRun;
    // A missing chart library is only a warning: the page with its tables counts as success.
    if (!reportHasCharts()) {
        err << "railcab compare: this build has no chart library, so the page has tables only "
               "(run npm ci in tools/report, then rebuild)\n";
    }
    return kCompareOk;
}

}  // namespace railcab::sim
