// The results of a batch of runs as JUnit XML, the report format CI servers read: one testcase a
// run (a scenario at a frame time), a failure element for each expectation it failed, an error
// element for a run that could not run.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "results/summary.h"

namespace railcab::sim {

struct JunitCase {
    std::string name;       ///< "ato_two_stations @ 20 ms"
    std::string className;  ///< the scenario's path without its extension
    double seconds = 0.0;   ///< wall-clock time of the run
    std::vector<Expectation> failures;
    std::string error;   ///< why the run could not run; empty if it ran
    std::string output;  ///< what the run printed, for the case's system-out
    std::string faults;  ///< its notes and warnings, for the case's system-err
};

/// The whole document: one testsuite "railcab sim" holding every case in the order given.
void writeJunit(const std::vector<JunitCase>& cases, std::ostream& out);

/// Text made safe in XML content and attributes; characters XML 1.0 cannot hold become '?'.
std::string xmlEscape(const std::string& text);

}  // namespace railcab::sim
