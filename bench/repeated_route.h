// The ATO example's line laid end to end: Aoyama - Benten - Chuo, then on from Chuo to a
// second Benten and Chuo 3.6 km further, and so on, the driver starting the ATO again after
// every stop. A run of `times` lines is about `times` × the example's frames, with the same
// frames in it, so a benchmark can compare runs of any length.
#pragma once

#include <stdexcept>
#include <string>

#include "scenario/scenario.h"

namespace railcab::bench {

inline constexpr double kLineLength = 3600.0;  ///< m, Aoyama to Chuo

inline sim::Scenario repeatedAtoLine(int times) {
    std::string error;
    auto example =
        sim::loadScenario(std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml", error);
    if (!example) throw std::runtime_error(error);
    sim::Scenario s = *example;
    s.beacons.clear();
    s.signals.clear();
    s.stops.clear();
    s.actions.clear();
    for (int k = 0; k < times; ++k) {
        const double offset = kLineLength * k;
        const std::string suffix = k == 0 ? "" : " " + std::to_string(k + 1);
        for (sim::RouteBeacon b : example->beacons) {
            b.at += offset;
            s.beacons.push_back(b);
        }
        for (sim::SignalSection section : example->signals) {
            section.from += offset;
            s.signals.push_back(section);
        }
        for (sim::StopPoint stop : example->stops) {
            stop.at += offset;
            stop.name += suffix;
            s.stops.push_back(stop);
        }
        for (sim::DriverAction a : example->actions) {
            if (a.trigger.kind == sim::TriggerKind::AfterStop) {
                a.trigger.stop += suffix;
            } else if (k > 0) {
                // The cab is set up once; every later line starts from Chuo after the doors close.
                if (a.kind != sim::ActionKind::AtoStart) continue;
                a.trigger = {sim::TriggerKind::AfterStop, 3.0,
                             "Chuo" + (k == 1 ? std::string() : " " + std::to_string(k))};
            }
            s.actions.push_back(a);
        }
    }
    s.run.duration = 1e7;
    return s;
}

}  // namespace railcab::bench
