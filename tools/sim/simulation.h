// The host-free run: plays the host for one scenario, frame by frame, and hands what every frame
// returned to the observers that make the trace, the summary and the report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostcall/plugin_library.h"
#include "scenario/scenario.h"
#include "sim/causes.h"
#include "sim/observer.h"
#include "sim/stands.h"

namespace railcab::sim {

struct SimOptions {
    int32_t frameMs = 20;                    ///< the fixed frame time
    std::ostream* record = nullptr;          ///< when set, every host call is written here as a call sequence
    std::string recordedBy = "railcab sim";  ///< who made the run, in the sequence's first comment
    /// Handed every frame and host call as the run goes; the run itself keeps none of them.
    std::vector<RunObserver*> observers;
};

/// What became of a stop, one verdict each.
enum class StopVerdict {
    Served,        ///< the train stood within the tolerance and the doors opened
    StoodOutside,  ///< it stood within the capture window, never within the tolerance
    RanThrough,    ///< it ran on past the capture window without standing near the stop
    NotReached,    ///< the run ended before the train came to it
    BehindStart,   ///< it lies behind the train's start: the train never comes to it
};

/// What is said of a stop behind the start, in the printed summary and its expectation, in the
/// words `railcab check` finds it with.
inline constexpr const char* kBehindStartWords =
    "lies behind the train's start: the train never reaches it; move the stop, or the start ([run] "
    "start_position)";

struct StopResult {
    StopPoint stop;
    StopVerdict verdict = StopVerdict::NotReached;
    bool served = false;   ///< the doors opened here
    bool reached = false;  ///< the train stood within the capture window at least once
    double error = 0.0;    ///< m, front minus stopping point at the (last) stand: + overran, - short
    double arrival = 0.0;  ///< s of run time: the stand
    double doorsOpen = 0.0;
    double doorsClose = 0.0;
    int stands = 0;  ///< stands within the capture window
    /// NotReached: where the train last stood before the run ended, if it stood at all.
    std::optional<Stand> lastStand;
    /// RanThrough: what drove or braked the train as its front passed the point; empty where
    /// that is not known.
    std::string ranThroughWhy;
    /// StoodOutside: what brought the train to its last stand here ("TASC", "the driver's brake
    /// (notch 5)"); empty where that is not known.
    std::string stoodBy;
};

/// How the run ended.
enum class RunEnd {
    Duration,        ///< the run's duration ran out
    LastStop,        ///< a little after the doors closed at the last stop
    LastStopPassed,  ///< a little after the train passed the last stop without serving it
    EndPosition,     ///< the front reached the end position
    StandLimit,      ///< the train stood where no stop is for the stand limit
};

/// What the run came to as a whole; the frames and host calls went to the observers.
struct RunResult {
    std::vector<StopResult> stops;
    int32_t startTime = 0;  ///< host clock of the first frame, ms
    int32_t frameMs = 20;
    int32_t emergencyNotch = 0;
    /// The ATO starts the driver made; -1 each where the run does not know them (a recorded
    /// session: the host's driver pressed the buttons, not the scenario's).
    int atoStartsCompleted = 0;
    int atoStartsTimedOut = 0;
    std::vector<AtoStartFailure> atoStartFailures;  ///< the starts that did not complete, with why
    bool shadowFollowed = true;  ///< the in-process copy matched the plug-in on every frame
    std::vector<std::string> warnings;
    RunEnd end = RunEnd::Duration;
    std::string endReason;
    /// Stands of kStandSeconds or more where no stop is (outside every stop's tolerance), and
    /// the wait at the start if it reached the stand limit; the first kMaxListed of them.
    std::vector<Stand> unplannedStands;
    int unplannedStandCount = 0;
    std::optional<Stand> lastStand;  ///< the run's last stand, of any length
    double distance = 0.0;           ///< m run, front end
    double endPosition = 0.0;        ///< m, the front when the run ended
    double endSpeed = 0.0;           ///< km/h when the run ended
    long frameCount = 0;
};

/// The most stands, interventions and emergency brakes listed one by one; the counts go on.
inline constexpr size_t kMaxListed = 100;
/// The ATO start buttons are let go after this long without the start completing.
inline constexpr int32_t kAtoStartTimeoutMs = 10000;

/// Runs the scenario against a loaded plug-in (all sixteen exports bound).
RunResult simulate(const Scenario& scenario, const hostcall::PluginExports& plugin,
                   const SimOptions& options);

/// A run driven as it goes, by a person at the cab rather than by the scenario's [[driver]]
/// actions (which it leaves out): the same host loop as simulate(), one frame at a time, with the
/// driver's actions handed in between frames. The scenario, the plug-in and the options must
/// outlive the run.
class LiveRun {
public:
    /// Sets the run up as simulate() does before its first frame: the train's notches and cars,
    /// the initialisation, the route under the train's front.
    LiveRun(const Scenario& scenario, const hostcall::PluginExports& plugin, const SimOptions& options);
    ~LiveRun();
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    /// The driver's action, made in the gap before the next frame after the host's own calls of
    /// that gap (doors closing after the dwell, held keys going up), in the order handed in. Its
    /// trigger is not read; a key's hold and an ATO start's hold are, as in a scenario.
    void act(const DriverAction& action);
    /// One gap and the frame after it. False once the run has come to where simulate() would
    /// have ended it (result().endReason says why); the driver may still go on.
    bool frame();
    /// What the run has come to so far (stops, frame count, the first end it came to, warnings).
    const RunResult& result() const;
    /// Writes out the frames the call sequence holds back to fold them into one line.
    void flushRecord();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

/// The name of a panel or sound slot (PANEL_LAMP_ATC, SOUND_CLICK3, or PANEL_57 for a slot the
/// plug-in gives no name).
std::string panelSlotName(int slot);
std::string soundSlotName(int slot);

}  // namespace railcab::sim
