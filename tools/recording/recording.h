// A session recorded in the simulator (by railcab-recorder) played into the plug-in again, frame by
// frame as the host made it, and handed to the same observers as a `railcab sim` run, so that its
// trace, summary and report are drawn from what the session holds: the host's location of the
// train, its speed and clock, the driver's handles, the beacons and signals where the train passed
// them, and the doors where the host opened them.
#pragma once

#include <string>
#include <vector>

#include "calls/calls.h"
#include "hostcall/plugin_library.h"
#include "scenario/scenario.h"
#include "sim/observer.h"
#include "sim/simulation.h"

namespace railcab::recording {

/// The route as far as the session shows it, for the report's route strip and figures: the train
/// (its notches and cars from the host), where it started, every beacon and signal where the
/// train passed it, and a stop wherever the host opened the doors, whose tolerance is not known
/// (NaN). `path` names the recording.
sim::Scenario sessionScenario(const std::vector<calls::Call>& calls, const std::string& path);

/// Plays `calls` into `plugin` as the recording has them (and into the in-process copy of the
/// logic, for the internal curves), handing every frame and call to `observers` as a run does.
/// The result holds the stops where the doors opened, the stands where they did not, and the
/// frames; the run's end is the recording's.
sim::RunResult playSession(const std::vector<calls::Call>& calls, const sim::Scenario& scenario,
                           const hostcall::PluginExports& plugin,
                           const std::vector<sim::RunObserver*>& observers);

}  // namespace railcab::recording
