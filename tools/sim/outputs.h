// The files of a run: trace.csv (every frame), summary.json and the self-contained report.html.
#pragma once

#include <iosfwd>
#include <string>

#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

namespace railcab::sim {

/// One line per frame: the train, the returned and the driver's handles, the internal curves,
/// then every panel slot the run used under its name, then every sound slot that played, whose
/// commands read play (start once), loop (sounding), stop (silenced) or empty (left unchanged).
void writeTrace(const RunResult& run, std::ostream& out);

/// The report page: charts over distance and time, the cab panel's lamp timeline, the stops,
/// the summary and the host's calls. Opens offline: the chart library is inside the page.
void writeReport(const Scenario& scenario, const RunResult& run, const Summary& summary, std::ostream& out);

/// Text made safe inside HTML.
std::string htmlEscape(const std::string& text);

/// False when railcab was built without the chart library (the report then has tables only).
bool reportHasCharts();

}  // namespace railcab::sim
