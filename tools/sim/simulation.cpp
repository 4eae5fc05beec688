// The host-free run. The loop plays the host as a simulator does: events between frames, one
// Elapse per frame at a fixed frame time, the sound array kept between frames, beacons and
// signals passed when the train's front reaches them, and doors opened at a stopping point.
#include "sim/simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>

#include "beacons/describe.h"
#include "cab/doors.h"
#include "cab/keys.h"
#include "calls/calls.h"
#include "host/constants.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "host/state.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "sim/physics.h"
#include "trackside/beacon.h"

namespace railcab::sim {

namespace {

std::string decimal(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

/// Writes the host's calls as a call sequence when the run is recorded, with every speed in nine
/// digits as recordings have always had them.
class Recorder {
public:
    explicit Recorder(std::ostream* out) {
        if (out != nullptr) writer_.emplace(*out, calls::SpeedStyle::NineDigits);
    }

    void call(const calls::Call& c) {
        if (writer_) writer_->write(c);
    }

private:
    std::optional<calls::Writer> writer_;
};

const char* keyName(int32_t code) {
    for (const KeyName& k : kKeyNames) {
        if (k.code == code) return k.name;
    }
    return "no function";
}

/// Every call goes to the loaded plug-in, to the in-process copy of the logic that lets the
/// report show the internal curves, to the recorder and to the event list.
class Host {
public:
    Host(const hostcall::PluginExports& plugin, Recorder& recorder, RunResult& result)
        : p_(plugin), rec_(recorder), result_(result) {}

    void at(int32_t time, double position) {
        time_ = time;
        position_ = position;
    }
    void log(const std::string& text) { result_.events.push_back({time_, position_, text}); }

    void spec(const VehicleSpec& v) {
        p_.SetVehicleSpec(v);
        setVehicleSpec(shadow_, v);
        rec_.call(calls::Spec{v});
    }
    void init(int32_t mode) {
        p_.Initialize(mode);
        initialize(shadow_, mode);
        rec_.call(calls::Init{mode});
        log("Initialize(" + std::to_string(mode) + ")");
    }
    void power(int32_t n) {
        p_.SetPower(n);
        setPower(shadow_, n);
        rec_.call(calls::Power{n});
        log("power notch " + std::to_string(n));
    }
    void brake(int32_t n) {
        p_.SetBrake(n);
        setBrake(shadow_, n);
        rec_.call(calls::Brake{n});
        log("brake notch " + std::to_string(n));
    }
    void reverser(int32_t n) {
        p_.SetReverser(n);
        setReverser(shadow_, n);
        rec_.call(calls::Reverser{n});
        log(n > 0 ? "reverser forward" : n < 0 ? "reverser backward" : "reverser neutral");
    }
    void keyDownCall(int32_t k) {
        p_.KeyDown(k);
        keyDown(shadow_, k);
        rec_.call(calls::KeyDown{k});
        log("key " + std::to_string(k) + " (" + keyName(k) + ") down");
    }
    void keyUpCall(int32_t k) {
        p_.KeyUp(k);
        keyUp(shadow_, k);
        rec_.call(calls::KeyUp{k});
        log("key " + std::to_string(k) + " (" + keyName(k) + ") up");
    }
    void horn(int32_t t) {
        p_.HornBlow(t);
        hornBlow(shadow_, t);
        rec_.call(calls::Horn{t});
        log("horn " + std::to_string(t));
    }
    void doorsOpen() {
        p_.DoorOpen();
        doorOpen(shadow_);
        rec_.call(calls::DoorOpen{});
        log("doors open");
        doorEventSinceFrame_ = true;
    }
    void doorsClose() {
        p_.DoorClose();
        doorClose(shadow_);
        rec_.call(calls::DoorClose{});
        log("doors close");
        doorEventSinceFrame_ = true;
    }
    void signal(int32_t aspect) {
        p_.SetSignal(aspect);
        setSignal(shadow_, aspect);
        rec_.call(calls::Signal{aspect});
        log("signal aspect " + std::to_string(aspect));
    }
    void beacon(int32_t type, int32_t data) {
        const BeaconData b{type, 0, 0.0f, data};
        p_.SetBeaconData(b);
        setBeaconData(shadow_, b);
        rec_.call(calls::Beacon{type, data});
        log("beacon " + std::to_string(type) + " " + std::to_string(data) + ": " +
            beacons::summarizeBeacon(type, data));
    }

    Handles frame(float speed, int32_t time, int32_t* panel, int32_t* sound) {
        VehicleState v{};
        v.speed = speed;
        v.time = time;
        const Handles h = p_.Elapse(v, panel, sound);
        rec_.call(calls::Frame{speed, time});
        doorEventSinceFrame_ = false;
        if (result_.shadowFollowed) {
            const Handles mine = runFrame(shadow_, v, shadowPanel_.data(), shadowSound_.data());
            if (std::memcmp(&mine, &h, sizeof h) != 0 ||
                std::memcmp(shadowPanel_.data(), panel, sizeof(int32_t) * kSlotCount) != 0 ||
                std::memcmp(shadowSound_.data(), sound, sizeof(int32_t) * kSlotCount) != 0) {
                result_.shadowFollowed = false;
                result_.warnings.push_back(
                    "the loaded plug-in differs from railcab's own logic from t = " + std::to_string(time) +
                    " ms on; the ATC braking curve and TASC pattern are not shown from there");
            }
        }
        return h;
    }

    const PluginState& shadow() const { return shadow_; }
    bool doorEventSinceFrame() const { return doorEventSinceFrame_; }

private:
    const hostcall::PluginExports& p_;
    Recorder& rec_;
    RunResult& result_;
    PluginState shadow_{};
    std::array<int32_t, kSlotCount> shadowPanel_{};
    std::array<int32_t, kSlotCount> shadowSound_{};
    int32_t time_ = 0;
    double position_ = 0.0;
    bool doorEventSinceFrame_ = false;
};

/// A key to let go at a time.
struct Release {
    int32_t due;  ///< host clock, ms
    int32_t key;
};

/// The departure helper: both ATO start buttons held until the start completes.
struct AtoStart {
    bool active = false;
    int32_t pressed = 0;  ///< host clock, ms
    int32_t holdMs = 0;   ///< 0: until the start click
    long pressedFrame = 0;
};

/// Appends the slots that differ from the previous frame's, and remembers this frame's. Most
/// frames change few slots, so whole blocks are compared first.
void recordChanges(const std::array<int32_t, kSlotCount>& now, std::array<int32_t, kSlotCount>& last,
                   std::vector<SlotChange>& changes) {
    constexpr size_t kBlock = 16;
    for (size_t b = 0; b < kSlotCount; b += kBlock) {
        if (std::memcmp(&now[b], &last[b], kBlock * sizeof(int32_t)) == 0) continue;
        for (size_t i = b; i < b + kBlock; ++i) {
            if (now[i] != last[i]) {
                changes.push_back({static_cast<uint16_t>(i), now[i]});
                last[i] = now[i];
            }
        }
    }
}

}  // namespace

std::string panelSlotName(int slot) {
    for (const NamedSlot& s : kPanelSlots) {
        if (s.index == slot) return s.name;
    }
    return "PANEL_" + std::to_string(slot);
}

std::string soundSlotName(int slot) {
    for (const NamedSlot& s : kSoundSlots) {
        if (s.index == slot) return s.name;
    }
    return "SOUND_" + std::to_string(slot);
}

RunResult simulate(const Scenario& scenario, const hostcall::PluginExports& plugin,
                   const SimOptions& options) {
    RunResult result;
    Recorder recorder(options.record);
    Host host(plugin, recorder, result);

    const TrainSpec& train = scenario.train;
    const int32_t frameMs = std::max<int32_t>(options.frameMs, 1);
    const double dt = frameMs / 1000.0;
    const int32_t start = static_cast<int32_t>(std::llround(scenario.run.startTime * 1000.0));
    const int64_t end = start + std::llround(scenario.run.duration * 1000.0);
    const auto runSeconds = [&](int32_t clock) { return (clock - start) / 1000.0; };
    result.startTime = start;
    result.frameMs = frameMs;
    result.emergencyNotch = train.spec.brakeNotches + 1;
    for (const StopPoint& s : scenario.stops)
        result.stops.push_back({s});
    if (options.record != nullptr) {
        *options.record << "# railcab sim " << scenario.path << ", frame time " << frameMs << " ms\n";
    }

    Motion m{scenario.run.startPosition, scenario.run.startSpeed};
    int32_t t = start;
    host.at(t, m.position);
    host.spec(train.spec);
    host.init(scenario.run.initializeMode);

    // What the train passes: beacons from its front on, and the signal of the section it stands in.
    size_t nextBeacon = 0;
    while (nextBeacon < scenario.beacons.size() && scenario.beacons[nextBeacon].at < m.position)
        ++nextBeacon;
    size_t nextSignal = 0;
    while (nextSignal < scenario.signals.size() && scenario.signals[nextSignal].from <= m.position)
        ++nextSignal;
    if (nextSignal > 0) host.signal(scenario.signals[nextSignal - 1].aspect);
    while (nextBeacon < scenario.beacons.size() && scenario.beacons[nextBeacon].at <= m.position) {
        host.beacon(scenario.beacons[nextBeacon].type, scenario.beacons[nextBeacon].data);
        ++nextBeacon;
    }

    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};  // a freshly allocated host array
    std::array<int32_t, kSlotCount> lastPanel{};
    std::array<int32_t, kSlotCount> lastSound{};

    std::vector<bool> fired(scenario.actions.size(), false);
    std::vector<int64_t> afterStopDue(scenario.actions.size(), -1);
    std::vector<Release> releases;
    AtoStart ato;
    int32_t driverPower = 0;
    int32_t driverBrake = 0;
    int32_t driverReverser = 0;
    bool doorsOpen = false;
    size_t currentStop = 0;
    int64_t doorsCloseDue = -1;
    int64_t endDue = -1;
    bool movedSinceStand = m.speed != 0.0;
    const double startPosition = m.position;

    for (long frame = 0;; ++frame) {
        host.at(t, m.position);

        // Between frames: the host's doors, the keys being let go, then the driver.
        if (doorsCloseDue >= 0 && t >= doorsCloseDue) {
            host.doorsClose();
            doorsOpen = false;
            doorsCloseDue = -1;
            StopResult& s = result.stops[currentStop];
            s.doorsClose = runSeconds(t);
            for (size_t i = 0; i < scenario.actions.size(); ++i) {
                const Trigger& tr = scenario.actions[i].trigger;
                if (tr.kind == TriggerKind::AfterStop && tr.stop == s.stop.name && afterStopDue[i] < 0) {
                    afterStopDue[i] = t + std::llround(tr.value * 1000.0);
                }
            }
            ++currentStop;
            if (scenario.run.endAtLastStop && currentStop >= result.stops.size()) endDue = t + 5000;
        }
        for (size_t i = 0; i < releases.size();) {
            if (t >= releases[i].due) {
                host.keyUpCall(releases[i].key);
                releases.erase(releases.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        for (size_t i = 0; i < scenario.actions.size(); ++i) {
            if (fired[i]) continue;
            const DriverAction& a = scenario.actions[i];
            bool due = false;
            switch (a.trigger.kind) {
                case TriggerKind::Time:
                    due = runSeconds(t) >= a.trigger.value - 1e-9;
                    break;
                case TriggerKind::Position:
                    due = m.position >= a.trigger.value;
                    break;
                case TriggerKind::AfterStop:
                    due = afterStopDue[i] >= 0 && t >= afterStopDue[i];
                    break;
            }
            if (!due) continue;
            fired[i] = true;
            const int32_t holdMs = static_cast<int32_t>(std::llround(a.hold * 1000.0));
            switch (a.kind) {
                case ActionKind::Power:
                    host.power(a.value);
                    driverPower = a.value;
                    break;
                case ActionKind::Brake:
                    host.brake(a.value);
                    driverBrake = a.value;
                    break;
                case ActionKind::Reverser:
                    host.reverser(a.value);
                    driverReverser = a.value;
                    break;
                case ActionKind::KeyDown:
                    host.keyDownCall(a.value);
                    break;
                case ActionKind::KeyUp:
                    host.keyUpCall(a.value);
                    break;
                case ActionKind::Key:
                    host.keyDownCall(a.value);
                    releases.push_back({t + std::max(holdMs, 1), a.value});
                    break;
                case ActionKind::Horn:
                    host.horn(a.value);
                    break;
                case ActionKind::DoorsOpen:
                    host.doorsOpen();
                    doorsOpen = true;
                    break;
                case ActionKind::DoorsClose:
                    host.doorsClose();
                    doorsOpen = false;
                    break;
                case ActionKind::AtoStart:
                    if (ato.active) break;
                    host.log("ATO departure: both start buttons pressed and held");
                    host.keyDownCall(10);
                    host.keyDownCall(13);
                    ato = {true, t, holdMs, frame};
                    break;
            }
        }
        if (ato.active) {
            const bool timedOut = ato.holdMs == 0 && t - ato.pressed >= kAtoStartTimeoutMs;
            if ((ato.holdMs > 0 && t - ato.pressed >= ato.holdMs) || timedOut) {
                if (timedOut) {
                    ++result.atoStartsTimedOut;
                    result.warnings.push_back("the ATO start at " + decimal(runSeconds(ato.pressed), 2) +
                                              " s did not complete within 10 s; the buttons were let go");
                }
                host.keyUpCall(13);
                host.keyUpCall(10);
                ato.active = false;
            }
        }

        // The frame.
        const float speed = static_cast<float>(m.speed);
        const bool doorEventBefore = host.doorEventSinceFrame();
        const Handles h = host.frame(speed, t, panel.data(), sound.data());
        ++result.frameCount;

        // The start is complete when the plug-in clicks; a door event clicks the same sound, so a
        // click right after one does not count.
        if (ato.active && ato.holdMs == 0 && frame > ato.pressedFrame && !doorEventBefore &&
            sound[SOUND_CLICK3] == SOUND_CMD_PLAY_ONCE) {
            ++result.atoStartsCompleted;
            host.at(t + frameMs, m.position);
            host.log("ATO start complete: start buttons let go");
            host.keyUpCall(13);
            host.keyUpCall(10);
            ato.active = false;
        }

        if (options.keepFrames) {
            FrameRecord r;
            r.time = t;
            r.position = m.position;
            r.speed = speed;
            r.handles = h;
            r.driverPower = driverPower;
            r.driverBrake = driverBrake;
            r.driverReverser = driverReverser;
            r.doorsOpen = doorsOpen;
            if (result.shadowFollowed) {
                const PluginState& s = host.shadow();
                if (s.trainSystem == SYSTEM_ATC && s.atcPreviousSpeed >= 0.0f) r.atcCurve = s.atcCurrentSpeed;
                if (s.tascEnabled != 0 && (s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE)) {
                    r.tascPattern = s.tascSpeed;
                }
            }
            recordChanges(panel, lastPanel, result.panelChanges);
            recordChanges(sound, lastSound, result.soundChanges);
            r.panelChangesEnd = static_cast<uint32_t>(result.panelChanges.size());
            r.soundChangesEnd = static_cast<uint32_t>(result.soundChanges.size());
            result.frames.push_back(r);
        }

        // The train moves; what its front passes reaches the plug-in before the next frame.
        const Motion before = m;
        m = step(train, h, m, dt);
        host.at(t + frameMs, m.position);
        while (true) {
            const bool beaconNext =
                nextBeacon < scenario.beacons.size() && scenario.beacons[nextBeacon].at <= m.position;
            const bool signalNext =
                nextSignal < scenario.signals.size() && scenario.signals[nextSignal].from <= m.position;
            if (!beaconNext && !signalNext) break;
            if (beaconNext &&
                (!signalNext || scenario.beacons[nextBeacon].at <= scenario.signals[nextSignal].from)) {
                host.beacon(scenario.beacons[nextBeacon].type, scenario.beacons[nextBeacon].data);
                ++nextBeacon;
            } else {
                host.signal(scenario.signals[nextSignal].aspect);
                ++nextSignal;
            }
        }
        if (m.speed != 0.0) movedSinceStand = true;

        // The host opens the doors when the train stands at the stopping point.
        if (currentStop < result.stops.size() && doorsCloseDue < 0) {
            StopResult& s = result.stops[currentStop];
            const double error = m.position - s.stop.at;
            if (m.speed == 0.0 && before.speed != 0.0 && movedSinceStand &&
                std::fabs(error) <= kStopCaptureWindow) {
                movedSinceStand = false;
                s.reached = true;
                s.error = error;
                s.arrival = runSeconds(t + frameMs);
                ++s.stands;
                if (std::fabs(error) <= s.stop.tolerance) {
                    s.served = true;
                    s.doorsOpen = s.arrival;
                    host.doorsOpen();
                    doorsOpen = true;
                    doorsCloseDue = t + frameMs + std::llround(s.stop.dwell * 1000.0);
                }
            } else if (error > kStopCaptureWindow) {
                if (!s.reached) {
                    result.warnings.push_back("the train ran through the stop " + s.stop.name +
                                              " without stopping there");
                }
                ++currentStop;
                if (scenario.run.endAtLastStop && currentStop >= result.stops.size()) endDue = t + 5000;
            }
        }

        t += frameMs;
        if (t >= end) {
            result.endReason = "the run's duration was reached";
            break;
        }
        if (endDue >= 0 && t >= endDue) {
            result.endReason = "the train left the last stop";
            break;
        }
        if (scenario.run.endPosition && m.position >= *scenario.run.endPosition) {
            result.endReason = "the train reached the end position";
            break;
        }
    }
    if (result.frames.empty() && options.keepFrames) result.warnings.push_back("no frame was run");
    result.distance = m.position - startPosition;
    for (const StopResult& s : result.stops) {
        if (!s.served && s.reached) {
            result.warnings.push_back("the train stood " + decimal(s.error, 2) + " m from the stop " +
                                      s.stop.name + ", outside its tolerance, so the doors stayed shut");
        }
    }
    return result;
}

}  // namespace railcab::sim
