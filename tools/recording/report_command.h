// `railcab report SESSION.seq [--out DIR] [--plugin PATH]`: the trace, summary and report of a
// session recorded in the simulator, as `railcab sim` writes them for a run.
#pragma once

#include <iosfwd>
#include <string>

namespace railcab::recording {

struct ReportCommand {
    std::string recording;  ///< the recorded session (.seq), UTF-8
    std::string plugin;     ///< empty: the plug-in beside the program
    std::string outDir;     ///< empty: out/<recording's name>
};

inline constexpr int kReportWritten = 0;
inline constexpr int kReportCannotRun = 2;

/// Plays the recording into the plug-in and writes trace.csv, summary.json and report.html whole
/// (or none of them); prints the summary and the files' paths to `out`, faults to `err`.
int runReportCommand(const ReportCommand& command, std::ostream& out, std::ostream& err);

}  // namespace railcab::recording
