// `railcab sim` as a function: load the scenario and the plug-in, run, write the outputs.
#pragma once

#include <iosfwd>
#include <string>

namespace railcab::sim {

struct SimCommand {
    std::string scenario;
    std::string plugin;  ///< empty: the librailcab.so of the build
    std::string outDir;  ///< empty: out/<scenario name>
    int frameMs = 20;
    std::string record;  ///< when set, the host calls go to this file as a call sequence
    std::string png;     ///< when set, the report's main charts as a PNG picture
    std::string svg;     ///< ... and as an SVG picture
};

/// Exit statuses of the command: every way it cannot run is 2.
inline constexpr int kSimOk = 0;
inline constexpr int kSimBadScenario = 2;
inline constexpr int kSimBadPlugin = 2;
inline constexpr int kSimCannotWrite = 2;
/// An output would overwrite an input of the run or another of its outputs; nothing was run.
inline constexpr int kSimOutputClash = 2;

/// Prints the summary and the paths of the outputs to `out`, faults to `err`.
int runSimCommand(const SimCommand& command, std::ostream& out, std::ostream& err);

}  // namespace railcab::sim
