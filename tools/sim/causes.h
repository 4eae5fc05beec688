// Why things went as they did in a run, in the driver's and the route's terms: what kept an ATO
// start from completing, and how the run stood when it ended, for the verdicts and the holds.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"

namespace railcab::sim {

/// An ATO start that did not complete, and why the first button did nothing, as the cab stood
/// when the buttons were pressed.
struct AtoStartFailure {
    double time = 0.0;      ///< s of run time, the press
    double position = 0.0;  ///< m
    int32_t refusal = -1;   ///< ATO_START_*; -1: not known (the in-process copy no longer followed)
    std::string why;        ///< the refusal in words; empty where it is not known
    float advance = -1.0f;  ///< km/h, the ATC advance speed at the press; -1: none given yet
};

/// What the first start button makes of the cab as it stands, in words: "the doors were open
/// (the ATO starts only with them closed)"; empty when it would take the press.
std::string atoStartRefusalWords(const PluginState& s, int32_t refusal);

/// "the ATO start at 15.0 s did not complete: the doors were open ...", or without a why where
/// none is known.
std::string atoStartFailureWords(const AtoStartFailure& f);

/// What drove or braked the train as its front passed a stop's point at `speed` km/h: "the ATO
/// drove on at 45.0 km/h with TASC braking for no stopping point", for a stop it ran through.
std::string passingWords(const PluginState& s, double speed);

}  // namespace railcab::sim
