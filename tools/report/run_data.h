// The run's data inside report.html, which the page's script draws and `railcab compare` reads back.
#pragma once

#include <cstddef>
#include <string>

#include "report/report.h"
#include "route_view/route_view.h"

namespace railcab::sim {

// A page shows a route of any length whole up to these counts; past them it shows the first so
// many and says so in its header (summary.json and trace.csv keep the whole run). A browser that
// is handed millions of marks or rows stops answering, and the page grows by gigabytes.
inline constexpr size_t kMaxShownItems = 10'000;   ///< beacons, stops, expectations, targets, profile rows
inline constexpr size_t kMaxShownEvents = 20'000;  ///< entries of the event list

/// How many of `total` a page shows.
inline size_t shownOf(size_t total, size_t limit) { return total < limit ? total : limit; }

/// The run's data for the page's script, and what of it the page leaves out.
struct RunPage {
    /// One JSON object; it opens with the key that marks it as a report of this format, which
    /// `railcab compare` looks for.
    std::string data;
    /// What a page of a very long route leaves out, for its header; empty when it shows everything.
    std::string leftOut;
};
RunPage runPage(const Scenario& scenario, const RunResult& run, const ReportData& data,
                const Summary& summary, const RouteView& route);

}  // namespace railcab::sim
