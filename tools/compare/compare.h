// `railcab compare`: two runs of one route in one page (two frame times, two trains, two builds of
// the plug-in), read back from the run data inside their report.html.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace railcab::sim {

struct CompareCommand {
    std::string a;  ///< a run's output folder, or its report.html
    std::string b;
    std::string out;  ///< the comparison page; empty: out/compare.html
    std::string png;  ///< when set, the main charts as a picture
    std::string svg;
};

/// Exit statuses of the command: the page was written, or it could not be (an input that is no
/// report of this railcab, an output that cannot be written).
inline constexpr int kCompareOk = 0;
inline constexpr int kCompareCannotRun = 2;

int runCompareCommand(const CompareCommand& command, std::ostream& out, std::ostream& err);

/// The report.html a command-line argument names: the file itself, or report.html in a folder.
std::filesystem::path reportOf(const std::string& argument);

/// The run data inside a report page, as the page holds it; nothing, with `error`, for a page that
/// is not a report of this railcab's format.
std::optional<std::string> runDataOf(const std::string& page, std::string& error);

/// The comparison page of two runs' data.
void writeComparison(const std::string& nameA, const std::string& dataA, const std::string& nameB,
                     const std::string& dataB, std::ostream& out);

}  // namespace railcab::sim
