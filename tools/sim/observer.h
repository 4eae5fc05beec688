// Following a run as it goes: the simulation hands every frame and every host call to its
// observers the moment it happens and keeps none of them, so what the outputs need is gathered
// frame by frame and a run's memory does not grow with its length.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/records.h"

namespace railcab {
struct PluginState;
}

namespace railcab::sim {

struct RunResult;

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
};

/// A slot of the panel or sound array that differs from the previous frame's.
struct SlotChange {
    uint16_t slot;
    int32_t value;
};

/// Where a host call other than Elapse comes from.
enum class CallSource {
    Host,    ///< the host itself: the train's notches and cars, the initialisation
    Driver,  ///< a handle, a key or the horn
    Beacon,  ///< the train's front passed a beacon
    Signal,  ///< the signal ahead changed its aspect
    Doors,   ///< the host or the driver opened or closed the doors
    Ato,     ///< the driver's ATO start buttons
};

/// The ATC speed profile as the in-process copy of the logic holds it right after a beacon or a
/// signal changed it: what the route and the signal each ask for, and what the merge made of it.
/// Speeds in km/h, -1 where none is given.
struct AtcProfileChange {
    float routeStart, routeEnd, routeAdvance;     ///< from the route beacons
    float signalStart, signalEnd, signalAdvance;  ///< from the signal aspects, as the window stands
    float start, end, advance;                    ///< merged: the profile ATC supervises
    float curveBefore;                            ///< the braking-curve speed the merge started from
    float sectionLength;                          ///< m
};

/// A host call other than Elapse, for the event list of the report.
struct HostEvent {
    int32_t time = 0;       ///< host clock, ms: the call is made before the frame of this time
    double position = 0.0;  ///< m
    std::string text;
    CallSource source = CallSource::Host;
    /// A beacon or a signal section: where it stands on the route, m.
    double routeAt = std::numeric_limits<double>::quiet_NaN();
    int32_t type = 0;  ///< a beacon's type, a signal's aspect
    int32_t data = 0;  ///< a beacon's data
    /// A beacon or a signal, while the in-process copy follows the loaded plug-in.
    std::optional<AtcProfileChange> atc;
};

using SlotArray = std::array<int32_t, kSlotCount>;

/// What one frame hands on: the record, the slots that changed in it (in slot order), and the
/// panel and sound arrays as the plug-in left them.
struct FrameView {
    const FrameRecord& record;
    std::span<const SlotChange> panelChanges;
    std::span<const SlotChange> soundChanges;
    const SlotArray& panel;
    const SlotArray& sound;
    /// The in-process copy of the logic after this frame; nullptr once it no longer follows the
    /// loaded plug-in.
    const PluginState* internal = nullptr;
};

/// The run as it was set up before its first frame.
struct RunStart {
    int32_t startTime = 0;  ///< host clock of the first frame, ms
    int32_t frameMs = 20;
    int32_t emergencyNotch = 0;
};

/// Something that follows a run. Every call comes in the order of the run: begin, then frames
/// and events as they happen, then end with the run's result.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void begin(const RunStart& start) { (void)start; }
    virtual void frame(const FrameView& frame) = 0;
    virtual void event(const HostEvent& event) { (void)event; }
    virtual void end(const RunResult& run) { (void)run; }
};

/// Keeps every frame's record, for tests and short runs that look at frames one by one.
class FrameList : public RunObserver {
public:
    void frame(const FrameView& f) override { frames.push_back(f.record); }
    std::vector<FrameRecord> frames;
};

/// Keeps every host call besides the frames.
class EventList : public RunObserver {
public:
    void frame(const FrameView&) override {}
    void event(const HostEvent& e) override { events.push_back(e); }
    std::vector<HostEvent> events;
};

}  // namespace railcab::sim
