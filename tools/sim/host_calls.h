// The host's calls in a run: each goes to the loaded plug-in, to the in-process copy of the logic
// that lets the report show the internal curves, to the call sequence when the run is recorded,
// and to the run's observers. The simulation makes them as its loop comes to them; a recorded
// session's report makes them as the recording has them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "beacons/describe.h"
#include "cab/doors.h"
#include "cab/keys.h"
#include "calls/calls.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "hostcall/plugin_library.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "sim/observer.h"
#include "sim/simulation.h"
#include "trackside/beacon.h"

namespace railcab::sim {

/// The name a scenario gives a key code, or "no function".
const char* keyName(int32_t code);

/// Hands every frame on to a run's observers: its record with the internal curves of the
/// in-process copy, the slots that changed since the last frame, and the arrays the plug-in left.
class FrameHandOff {
public:
    /// `internal`: the in-process copy after the frame, or nullptr once it no longer follows
    /// the plug-in.
    void handOn(FrameRecord r, const SlotArray& panel, const SlotArray& sound, const PluginState* internal,
                const std::vector<RunObserver*>& observers);

private:
    SlotArray lastPanel_{};
    SlotArray lastSound_{};
    std::vector<SlotChange> panelChanged_;  // reused from frame to frame
    std::vector<SlotChange> soundChanged_;
};

/// Writes the host's calls as a call sequence when the run is recorded, with every speed in nine
/// digits as recordings have always had them.
class CallRecorder {
public:
    explicit CallRecorder(std::ostream* out) {
        if (out != nullptr) writer_.emplace(*out, calls::SpeedStyle::NineDigits);
    }

    void call(const calls::Call& c) {
        if (writer_) writer_->write(c);
    }
    void flush() {
        if (writer_) writer_->flush();
    }

private:
    std::optional<calls::Writer> writer_;
};

/// Every call goes to the loaded plug-in, to the in-process copy of the logic that lets the
/// report show the internal curves, to the recorder and to the run's observers.
class Host {
public:
    Host(const hostcall::PluginExports& plugin, CallRecorder& recorder, RunResult& result,
         const std::vector<RunObserver*>& observers)
        : p_(plugin), rec_(recorder), result_(result), observers_(observers) {}

    void at(int32_t time, double position) {
        time_ = time;
        position_ = position;
    }
    void log(std::string text, CallSource source = CallSource::Host) {
        if (observers_.empty()) return;
        tell(event(std::move(text), source));
    }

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
        log("power notch " + std::to_string(n), CallSource::Driver);
    }
    void brake(int32_t n) {
        p_.SetBrake(n);
        setBrake(shadow_, n);
        rec_.call(calls::Brake{n});
        log("brake notch " + std::to_string(n), CallSource::Driver);
    }
    void reverser(int32_t n) {
        p_.SetReverser(n);
        setReverser(shadow_, n);
        rec_.call(calls::Reverser{n});
        log(n > 0   ? "reverser forward"
            : n < 0 ? "reverser backward"
                    : "reverser neutral",
            CallSource::Driver);
    }
    void keyDownCall(int32_t k) {
        p_.KeyDown(k);
        keyDown(shadow_, k);
        rec_.call(calls::KeyDown{k});
        log("key " + std::to_string(k) + " (" + keyName(k) + ") down", CallSource::Driver);
    }
    void keyUpCall(int32_t k) {
        p_.KeyUp(k);
        keyUp(shadow_, k);
        rec_.call(calls::KeyUp{k});
        log("key " + std::to_string(k) + " (" + keyName(k) + ") up", CallSource::Driver);
    }
    void horn(int32_t t) {
        p_.HornBlow(t);
        hornBlow(shadow_, t);
        rec_.call(calls::Horn{t});
        log("horn " + std::to_string(t), CallSource::Driver);
    }
    void doorsOpen() {
        p_.DoorOpen();
        doorOpen(shadow_);
        rec_.call(calls::DoorOpen{});
        log("doors open", CallSource::Doors);
        doorEventSinceFrame_ = true;
    }
    void doorsClose() {
        p_.DoorClose();
        doorClose(shadow_);
        rec_.call(calls::DoorClose{});
        log("doors close", CallSource::Doors);
        doorEventSinceFrame_ = true;
    }
    /// The signal of the section starting at `at` m.
    void signal(int32_t aspect, double at) {
        const float curve = shadow_.atcCurrentSpeed;
        p_.SetSignal(aspect);
        setSignal(shadow_, aspect);
        rec_.call(calls::Signal{aspect});
        if (observers_.empty()) return;
        HostEvent e = event("signal aspect " + std::to_string(aspect), CallSource::Signal);
        e.routeAt = at;
        e.type = aspect;
        e.atc = profile(curve);
        tell(e);
    }
    /// The beacon standing at `at` m; a recorded host passes its signal and distance too.
    void beacon(int32_t type, int32_t data, double at, int32_t signal = 0, float distance = 0.0f) {
        const float curve = shadow_.atcCurrentSpeed;
        const BeaconData b{type, signal, distance, data};
        p_.SetBeaconData(b);
        setBeaconData(shadow_, b);
        rec_.call(calls::Beacon{type, data, signal, distance});
        if (observers_.empty()) return;
        HostEvent e = event("beacon " + std::to_string(type) + " " + std::to_string(data) + ": " +
                                beacons::summarizeBeacon(type, data),
                            CallSource::Beacon);
        e.routeAt = at;
        e.type = type;
        e.data = data;
        e.atc = profile(curve);
        tell(e);
    }

    /// The host's location of the train goes in the vehicle state as a host fills it, though the
    /// plug-in does not read it: a recorder between the two keeps it for the session's report.
    Handles frame(float speed, int32_t time, double location, int32_t* panel, int32_t* sound) {
        const VehicleState v = calls::vehicleState(speed, time, location);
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

    /// The host itself wrote `value` into slot `slot` of its sound array between frames: the copy
    /// starts its next frame from the same array.
    void hostSoundWrite(int32_t slot, int32_t value) { shadowSound_[static_cast<size_t>(slot)] = value; }

    const PluginState& shadow() const { return shadow_; }
    bool doorEventSinceFrame() const { return doorEventSinceFrame_; }

private:
    HostEvent event(std::string text, CallSource source) const {
        HostEvent e;
        e.time = time_;
        e.position = position_;
        e.text = std::move(text);
        e.source = source;
        return e;
    }
    void tell(const HostEvent& e) {
        for (RunObserver* o : observers_)
            o->event(e);
    }

    /// The copy's ATC profile as a beacon or a signal left it, while the copy follows the plug-in.
    std::optional<AtcProfileChange> profile(float curveBefore) const {
        if (!result_.shadowFollowed) return std::nullopt;
        const PluginState& s = shadow_;
        return AtcProfileChange{s.atcRoutePreviousSpeed, s.atcRouteNextSpeed,
                                s.atcRouteAdvanceSpeed,  s.atcSignalPreviousSpeed,
                                s.atcSignalNextSpeed,    s.atcSignalAdvanceSpeed,
                                s.atcPreviousSpeed,      s.atcNextSpeed,
                                s.atcAdvanceSpeed,       curveBefore,
                                s.atcTotalSectionLength};
    }

    const hostcall::PluginExports& p_;
    CallRecorder& rec_;
    RunResult& result_;
    const std::vector<RunObserver*>& observers_;
    PluginState shadow_{};
    std::array<int32_t, kSlotCount> shadowPanel_{};
    std::array<int32_t, kSlotCount> shadowSound_{};
    int32_t time_ = 0;
    double position_ = 0.0;
    bool doorEventSinceFrame_ = false;
};

}  // namespace railcab::sim
