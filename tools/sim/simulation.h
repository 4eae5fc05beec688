// The host-free run: plays the host for one scenario, frame by frame, and hands what every frame
// returned to the observers that make the trace, the summary and the report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "hostcall/plugin_library.h"
#include "sim/observer.h"
#include "sim/scenario.h"

namespace railcab::sim {

struct SimOptions {
    int32_t frameMs = 20;            ///< the fixed frame time
    std::ostream* record = nullptr;  ///< when set, every host call is written here as a call sequence
    /// Handed every frame and host call as the run goes; the run itself keeps none of them.
    std::vector<RunObserver*> observers;
};

struct StopResult {
    StopPoint stop;
    bool served = false;   ///< the doors opened here
    bool reached = false;  ///< the train stood within the capture window at least once
    double error = 0.0;    ///< m, front minus stopping point at the (last) stand: + overran, - short
    double arrival = 0.0;  ///< s of run time: the stand
    double doorsOpen = 0.0;
    double doorsClose = 0.0;
    int stands = 0;  ///< stands within the capture window
};

/// What the run came to as a whole; the frames and host calls went to the observers.
struct RunResult {
    std::vector<StopResult> stops;
    int32_t startTime = 0;  ///< host clock of the first frame, ms
    int32_t frameMs = 20;
    int32_t emergencyNotch = 0;
    int atoStartsCompleted = 0;
    int atoStartsTimedOut = 0;
    bool shadowFollowed = true;  ///< the in-process copy matched the plug-in on every frame
    std::vector<std::string> warnings;
    std::string endReason;
    double distance = 0.0;  ///< m run, front end
    long frameCount = 0;
};

/// A stand this far from a stopping point still counts as an attempt at it.
inline constexpr double kStopCaptureWindow = 50.0;
/// The ATO start buttons are let go after this long without the start completing.
inline constexpr int32_t kAtoStartTimeoutMs = 10000;

/// Runs the scenario against a loaded plug-in (all sixteen exports bound).
RunResult simulate(const Scenario& scenario, const hostcall::PluginExports& plugin,
                   const SimOptions& options);

/// The name of a panel or sound slot (PANEL_LAMP_ATC, SOUND_CLICK3, or PANEL_57 for a slot the
/// plug-in gives no name).
std::string panelSlotName(int slot);
std::string soundSlotName(int slot);

}  // namespace railcab::sim
