// The route speed the ATC will apply, section by section, worked out without running a train: the
// plug-in's own profile functions fed the scenario's section beacons and signal aspects in the
// order the train passes them, each beacon met by the braking curve of the section before it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/diagnostics.h"
#include "check/fixes.h"
#include "scenario/scenario.h"

namespace railcab::check {

/// Where the run ends, when the scenario says: at its end position, or at its last stop.
struct RouteEnd {
    std::optional<double> at;  ///< m; nothing when only the duration ends the run
    std::string what;          ///< "the end position", "the last stop, Chuo"
};

RouteEnd routeEnd(const sim::Scenario& s);

/// Whether the ATO drives the train: some driver action starts it.
bool drivesByAto(const sim::Scenario& s);

/// One stretch of the route under one profile.
struct ProfileRow {
    double from = 0.0;         ///< m
    std::optional<double> to;  ///< m; nothing: to the end of the run
    float asked = -1.0f;       ///< km/h, the route start speed the section beacon asks; -1: none
    float applied = -1.0f;     ///< km/h, the braking-curve speed the ATC allows from `from`; -1: none at all
    std::string why;
};

struct RouteProfile {
    std::vector<ProfileRow> rows;
    /// What the profile shows an author would not want: a section speed that the previous curve
    /// lowers, a section that brakes the train to a stand short of the next, no speed at the start.
    std::vector<Diagnostic> findings;
    /// The findings whose change can be tried in a run.
    std::vector<Proposal> proposals;
};

RouteProfile routeProfile(const sim::Scenario& s);

/// The rows as a table for a terminal.
std::string profileTable(const RouteProfile& profile);

}  // namespace railcab::check
