// `railcab check`: a scenario read and run in process. Each finding says what is wrong, what it
// does to the run, and how to fix it, at the place in the file that causes it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "check/diagnostics.h"
#include "scenario/scenario.h"

namespace railcab::check {

/// Everything found in a scenario that the reader took: the route, the stops, the driver and the
/// train, and the ATC profile's findings; in the order of the file.
std::vector<Diagnostic> checkScenario(const sim::Scenario& s);

/// The same, and the findings of the scenario's run at the lines that cause them: the run replaces
/// the reading's finding at a line where both have one.
std::vector<Diagnostic> checkAndRun(const sim::Scenario& s);

/// One file checked.
struct FileCheck {
    std::string path;
    bool readable = false;                  ///< false: the file could not be read at all
    std::string readError;                  ///< the reader's own error when it could not
    std::string text;                       ///< the file as read, for the lines of the findings
    std::optional<sim::Scenario> scenario;  ///< nothing when the reader refused it
    std::vector<Diagnostic> diagnostics;    ///< the reader's faults as errors, or the checks' findings
    size_t unshownFaults = 0;               ///< the reader's faults past those it kept
    std::string unshown;                    ///< a line that says so, empty without
};

/// Checks text already in memory; `path` names it. With `run`, the scenario is also run in
/// process (nothing written), and each failure of the run is a finding at the line causing it.
FileCheck checkText(const std::string& text, const std::string& path, bool run = true);

/// Reads and checks a scenario file.
FileCheck checkFile(const std::string& path, bool run = true);

struct CheckCommand {
    std::vector<std::string> files;
    bool strict = false;   ///< warnings fail too
    bool profile = false;  ///< print the ATC route speed of each file
    bool noRun = false;    ///< read the scenario only, without running it
};

/// Exit statuses of the command.
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckFailed = 1;     ///< an error, or a warning under --strict
inline constexpr int kCheckCannotRun = 2;  ///< a file could not be read at all

/// Prints the findings and the count to `err`, the profile tables to `out`.
int runCheckCommand(const CheckCommand& command, std::ostream& out, std::ostream& err);

}  // namespace railcab::check
