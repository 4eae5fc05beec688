// The host-free run: plays the host for one scenario, frame by frame, and keeps what every frame
// returned for the trace, the summary and the report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

#include "hostcall/plugin_library.h"
#include "sim/scenario.h"

namespace railcab::sim {

struct SimOptions {
    int32_t frameMs = 20;            ///< the fixed frame time
    std::ostream* record = nullptr;  ///< when set, every host call is written here as a call sequence
    bool keepFrames = true;          ///< keep every frame for outputs (off: only the summary's counters)
};

/// One Elapse call and the train around it.
struct FrameRecord {
    int32_t time = 0;       ///< host clock, ms
    double position = 0.0;  ///< front of the train, m
    float speed = 0.0f;     ///< as passed to the plug-in, km/h
    Handles handles{};      ///< as returned
    int32_t driverPower = 0;
    int32_t driverBrake = 0;
    int32_t driverReverser = 0;
    bool doorsOpen = false;
    /// Internal curves the cab never shows, from the in-process copy of the logic; NaN where no
    /// curve applies or the copy no longer follows the loaded plug-in.
    float atcCurve = std::numeric_limits<float>::quiet_NaN();
    float tascPattern = std::numeric_limits<float>::quiet_NaN();
    uint32_t panelChangesEnd =
        0;  ///< panelChanges[previous end, this end) turn the previous panel into this one
    uint32_t soundChangesEnd = 0;
};

struct SlotChange {
    uint16_t slot;
    int32_t value;
};

/// A host call other than Elapse, for the event list of the report.
struct HostEvent {
    int32_t time;     ///< host clock, ms: the call is made before the frame of this time
    double position;  ///< m
    std::string text;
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

struct RunResult {
    std::vector<FrameRecord> frames;
    std::vector<SlotChange> panelChanges;
    std::vector<SlotChange> soundChanges;
    std::vector<HostEvent> events;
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
/// The run goes on this long after the train is done with its last stop, so that the departure
/// from it shows in the outputs.
inline constexpr int32_t kRunOnAfterLastStopMs = 5000;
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
