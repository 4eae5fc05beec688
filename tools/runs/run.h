// `railcab sim` as a function: load each scenario and the plug-in, run, check the run's
// expectations, write the outputs; several scenarios (or frame times) run side by side and end in
// one pass/fail table, and JUnit XML for a CI server if asked.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace railcab::sim {

struct SimCommand {
    std::vector<std::string> scenarios;  ///< files, or folders: every *.toml in one, by name
    std::string plugin;                  ///< empty: the librailcab.so of the build
    /// Empty: out/<scenario name>. With several runs the folder each run's own folder goes in.
    std::string outDir;
    std::vector<int> frameMs{20};  ///< every scenario runs once at each
    std::string record;            ///< when set, the host calls go to this file as a call sequence
    bool strict = false;           ///< every warning of a run fails it
    int jobs = 0;                  ///< runs at once; 0: one for each core
    std::string junit;             ///< when set, the results go to this file as JUnit XML
    std::string png;               ///< when set, the report's main charts as a PNG picture (one run)
    std::string svg;               ///< ... and as an SVG picture
};

/// Exit statuses of the command: every run met its expectations; a run failed one; a run could
/// not run (a bad file or argument, a plug-in that does not load, an output that cannot be
/// written). With several runs the worst of them.
inline constexpr int kSimPassed = 0;
inline constexpr int kSimFailed = 1;
inline constexpr int kSimCannotRun = 2;

/// Prints the summary and the paths of the outputs to `out` (with several runs, the table),
/// warnings and faults to `err`.
int runSimCommand(const SimCommand& command, std::ostream& out, std::ostream& err);

}  // namespace railcab::sim
