// What a run came to, in the terms a train author checks: how well each stop was made, how fast
// the train ran against the braking curve the ATC supervised it by, how often and where the
// protection had to step in, where the train stood where no stop is, and whether the run met
// the scenario's expectations.
#pragma once

#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "sim/observer.h"
#include "sim/simulation.h"
#include "sim/text.h"

namespace railcab::sim {

/// Spells of a lamp or condition: how many times it came on and for how long in all.
struct Spells {
    int count = 0;
    double seconds = 0.0;
};

/// An ATC service brake intervention, as it began.
struct AtcIntervention {
    double time = 0.0;                                        ///< s of run time
    double position = 0.0;                                    ///< m
    double speed = 0.0;                                       ///< km/h
    double curve = std::numeric_limits<double>::quiet_NaN();  ///< the braking curve, km/h; NaN: unknown
};

/// An emergency brake, as it began, with what asked for it.
struct EmergencyApplication {
    double time = 0.0;
    double position = 0.0;
    double speed = 0.0;
    std::string cause;
};

/// One expectation of the run and whether the run met it: "max_atc_interventions", "3
/// interventions, at most 2 allowed".
struct Expectation {
    std::string name;
    bool met = true;
    std::string text;  ///< what was measured against what was allowed
};

struct Summary {
    std::string title;
    std::string scenarioPath;
    std::string pluginPath;
    std::string railcabVersion;  ///< the railcab that made the run, as `railcab --version` shows it
    int32_t frameMs = 20;
    double runTime = 0.0;      ///< s
    double distance = 0.0;     ///< m
    double endPosition = 0.0;  ///< m, the front when the run ended
    double endSpeed = 0.0;     ///< km/h when the run ended
    double maxSpeed = 0.0;     ///< km/h
    std::vector<StopResult> stops;
    /// The braking curve the ATC supervised the train by, against the train's speed, on every
    /// frame it applied and was known (the in-process copy followed the plug-in).
    bool curveKnown = false;
    bool curveFollowed = true;      ///< the copy followed the plug-in to the end, so every frame counted
    double maxOverCurve = 0.0;      ///< km/h, the train's speed minus the curve, largest; 0 if never over
    double maxOverCurveTime = 0.0;  ///< s of run time, when over
    double maxOverCurvePosition = 0.0;
    double timeOverCurve = 0.0;                     ///< s over the curve
    Spells atcBrake;                                ///< ATC service brake lamp
    std::vector<AtcIntervention> atcInterventions;  ///< the first kMaxListed
    Spells tascBrake;                               ///< TASC brake lamp
    Spells emergencyBrake;  ///< the returned brake at the emergency notch, or the ATC emergency lamp
    std::vector<EmergencyApplication> emergencyBrakes;  ///< the first kMaxListed
    Spells vigilanceAlarm;                              ///< EB lamp
    int atoStartsCompleted = 0;
    int atoStartsTimedOut = 0;
    RunEnd end = RunEnd::Duration;
    std::string endReason;
    std::vector<Stand> unplannedStands;
    int unplannedStandCount = 0;
    std::vector<std::string> warnings;
    /// Every expectation checked, met or not (see checkExpectations); empty until checked.
    std::vector<Expectation> expectations;
    bool met() const;
};

/// The summary's figures that take every frame, gathered as the run goes: the top speed, the
/// train against the supervised braking curve, and the spells of the brake and alarm lamps, each
/// with the panel as the cab showed it on that frame, and where each intervention began.
class SummaryFigures : public RunObserver {
public:
    void begin(const RunStart& start) override;
    void frame(const FrameView& f) override;

    double maxSpeed = 0.0;  ///< km/h
    bool curveKnown = false;
    double maxOverCurve = -std::numeric_limits<double>::infinity();
    double maxOverCurveTime = 0.0;  ///< s of run time
    double maxOverCurvePosition = 0.0;
    double timeOverCurve = 0.0;  ///< s
    Spells atcBrake;
    std::vector<AtcIntervention> atcInterventions;
    Spells tascBrake;
    Spells emergencyBrake;
    std::vector<EmergencyApplication> emergencyBrakes;
    Spells vigilanceAlarm;

private:
    double seconds(int32_t clock) const { return (clock - start_.startTime) / 1000.0; }

    RunStart start_;
    double dt_ = 0.02;
    bool atcSrv_ = false, tascSrv_ = false, emergency_ = false, eb_ = false;
};

/// The summary of a run whose frames `figures` followed.
Summary summarize(const Scenario& scenario, const RunResult& run, const SummaryFigures& figures,
                  const std::string& pluginPath);

/// Where the train was when a stop it never reached was given up: "the train last stood at ..."
/// when it ended standing, or where it ran when the duration ended the run with the train on the
/// move (a stand behind it says nothing of why it did not get there). Empty with neither.
std::string notReachedWords(const Summary& summary, const StopResult& stop);

/// summary.json: plain numbers in SI-like units named in the keys (_m, _s, _kmh).
void writeSummaryJson(const Summary& summary, std::ostream& out);

/// A stop's verdict as summary.json and the report's stops table name it ("served", "behind_start").
const char* verdictName(StopVerdict v);

/// The summary as the terminal shows it, with a line for every expectation the run failed.
void printSummary(const Summary& summary, std::ostream& out);

/// "expectation failed: NAME: TEXT" for each expectation the run failed.
void printFailedExpectations(const Summary& summary, std::ostream& out);

}  // namespace railcab::sim
