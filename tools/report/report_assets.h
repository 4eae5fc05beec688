// The page parts of report.html, built into railcab from tools/report/ so that a report opens
// offline: the chart library (uPlot, from the npm registry) and the report's own script and style.
#pragma once

#include <string_view>

namespace railcab::sim {

/// uPlot's script and style; empty when railcab was built before `npm ci` in tools/report.
std::string_view reportChartLibraryScript();
std::string_view reportChartLibraryStyle();

/// tools/report/report.js and report.css.
std::string_view reportScript();
std::string_view reportStyle();

}  // namespace railcab::sim
