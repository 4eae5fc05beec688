// The run's data inside report.html, which the page's script draws and `railcab compare` reads back.
#pragma once

#include <string>

#include "report/report.h"
#include "route_view/route_view.h"

namespace railcab::sim {

/// The run's data for the page's script, as one JSON object; it opens with the key that marks it
/// as a report of this format, which `railcab compare` looks for.
std::string runData(const Scenario& scenario, const RunResult& run, const ReportData& data,
                    const Summary& summary, const RouteView& route);

}  // namespace railcab::sim
