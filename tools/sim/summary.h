// What a run came to, in the terms a train author checks: how well each stop was made, how fast
// the train ran against the ATC display, and how often the protection had to step in.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sim/observer.h"
#include "sim/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {

/// Spells of a lamp or condition: how many times it came on and for how long in all.
struct Spells {
    int count = 0;
    double seconds = 0.0;
};

struct Summary {
    std::string title;
    std::string scenarioPath;
    std::string pluginPath;
    std::string railcabVersion;  ///< the railcab that made the run, as `railcab --version` shows it
    int32_t frameMs = 20;
    double runTime = 0.0;   ///< s
    double distance = 0.0;  ///< m
    double maxSpeed = 0.0;  ///< km/h
    std::vector<StopResult> stops;
    bool atcDisplayShown = false;        ///< the ATC speed display showed a speed on some frame
    double maxOverAtcDisplay = 0.0;      ///< km/h, the train's speed minus the display, largest (may be < 0)
    double maxOverAtcDisplayTime = 0.0;  ///< s of run time
    double maxOverAtcDisplayPosition = 0.0;
    double timeOverAtcDisplay = 0.0;  ///< s above the display
    Spells atcBrake;                  ///< ATC service brake lamp
    Spells tascBrake;                 ///< TASC brake lamp
    Spells emergencyBrake;            ///< the returned brake at the emergency notch
    Spells vigilanceAlarm;            ///< EB lamp
    int atoStartsCompleted = 0;
    int atoStartsTimedOut = 0;
    std::string endReason;
    std::vector<std::string> warnings;
};

/// The summary's figures that take every frame, gathered as the run goes: the top speed, the
/// train against the ATC display, and the spells of the brake and alarm lamps, each with the
/// panel as the cab showed it on that frame.
class SummaryFigures : public RunObserver {
public:
    void begin(const RunStart& start) override;
    void frame(const FrameView& f) override;

    double maxSpeed = 0.0;  ///< km/h
    bool atcDisplayShown = false;
    double maxOverAtcDisplay = 0.0;
    double maxOverAtcDisplayTime = 0.0;  ///< s of run time
    double maxOverAtcDisplayPosition = 0.0;
    double timeOverAtcDisplay = 0.0;  ///< s
    Spells atcBrake;
    Spells tascBrake;
    Spells emergencyBrake;
    Spells vigilanceAlarm;

private:
    RunStart start_;
    double dt_ = 0.02;
    bool atcSrv_ = false, tascSrv_ = false, emergency_ = false, eb_ = false;
};

/// The summary of a run whose frames `figures` followed.
Summary summarize(const Scenario& scenario, const RunResult& run, const SummaryFigures& figures,
                  const std::string& pluginPath);

/// summary.json: plain numbers in SI-like units named in the keys (_m, _s, _kmh).
void writeSummaryJson(const Summary& summary, std::ostream& out);

/// The summary as the terminal shows it.
void printSummary(const Summary& summary, std::ostream& out);

/// A number with a fixed count of decimals, the way every output shows it: rounded to nearest
/// from its exact value, and a negative that rounds to zero shown as zero.
std::string fixed(double value, int decimals);
/// The same, appended to `out` (no allocation of its own).
void appendFixed(std::string& out, double value, int decimals);
/// The most decimals `fixed` gives, and the most characters it writes.
inline constexpr int kFixedMaxDecimals = 20;
inline constexpr int kFixedMaxChars = 309 + 2 + kFixedMaxDecimals;

/// Text made safe inside a JSON string (quotes, controls, and < > & so the text can sit in a page).
std::string jsonString(const std::string& text);

}  // namespace railcab::sim
