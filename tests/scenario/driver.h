// A driver and a tiny train for the scenario tests: the plug-in loaded as the host loads it, a
// train that gathers and loses speed by the notches the plug-in returns, and a transcript of
// every host call in the call-sequence format, kept equal to the file under tests/sequences/.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cab/keys.h"
#include "calls/calls.h"
#include "core/constants.h"
#include "core/records.h"
#include "hostcall/plugin_library.h"
#include "trackside/beacon.h"

namespace railcab::scenario {

/// Seven service notches (emergency 8), five power notches, cancel notch 1, eight cars.
inline constexpr VehicleSpec kTrain{7, 5, 1, 4, 8};

/// Each power notch adds this much speed per second, km/h/s (on the level, no resistance).
inline constexpr float kPowerPerNotch = 0.6f;
/// Each brake notch takes this much speed per second, km/h/s; the brake stops, never reverses.
inline constexpr float kBrakePerNotch = 1.0f;

class Driver {
public:
    Driver() : lib_(hostcall::defaultPluginPath()), host_(lib_.exports()) {}

    bool ok() const { return lib_.ok(); }
    const std::string& error() const { return lib_.error(); }

    // ---- the host's calls ----
    void start(int32_t mode = 1, VehicleSpec spec = kTrain) {
        host_.Load();
        host_.SetVehicleSpec(spec);
        writer_.write(calls::Spec{spec});
        host_.Initialize(mode);
        writer_.write(calls::Init{mode});
    }
    void power(int32_t n) {
        host_.SetPower(n);
        writer_.write(calls::Power{n});
    }
    void brake(int32_t n) {
        host_.SetBrake(n);
        writer_.write(calls::Brake{n});
    }
    void reverser(int32_t n) {
        host_.SetReverser(n);
        writer_.write(calls::Reverser{n});
    }
    void keyDown(int32_t k) {
        host_.KeyDown(k);
        writer_.write(calls::KeyDown{k});
    }
    void keyUp(int32_t k) {
        host_.KeyUp(k);
        writer_.write(calls::KeyUp{k});
    }
    /// A key pressed and let go between two frames.
    void press(int32_t k) {
        keyDown(k);
        keyUp(k);
    }
    void doorOpen() {
        host_.DoorOpen();
        writer_.write(calls::DoorOpen{});
    }
    void doorClose() {
        host_.DoorClose();
        writer_.write(calls::DoorClose{});
    }
    void signal(int32_t aspect) {
        host_.SetSignal(aspect);
        writer_.write(calls::Signal{aspect});
    }
    void beacon(int32_t type, int32_t data) {
        host_.SetBeaconData(BeaconData{type, 0, 0.0f, data});
        writer_.write(calls::Beacon{type, data});
    }
    /// A caption in the transcript.
    void note(const std::string& text) { writer_.comment(text); }

    // ---- the set-ups the stories share ----
    /// Master switch in and the selector up: the cab is switched on.
    void cabOn() {
        press(KEY_MASTER_SWITCH);
        press(KEY_MODE_UP);
    }
    /// The cab on and ATC in charge: a clear signal, the section beacon `section` giving the line
    /// speeds, and the selector up once more.
    void cabOnUnderAtc(int32_t section) {
        cabOn();
        signal(110);
        beacon(BEACON_ATC_SECTION, section);
        press(KEY_MODE_UP);
    }
    /// The controller out of its stowed position: the brake beyond notch 2 and the controller key.
    /// The brake stays at 4 until the story moves it.
    void controllerOut() {
        brake(4);
        press(KEY_CONTROLLER);
    }

    // ---- time passing ----
    /// One Elapse call `dt` ms after the last; the train then runs `dt` ms on what it returned.
    Handles frame(int32_t dt = 100) {
        time_ += dt;
        VehicleState v{};
        v.speed = speed_;
        v.time = time_;
        frameSpeed_ = speed_;
        writer_.write(calls::Frame{speed_, time_});
        handles_ = host_.Elapse(v, panel_.data(), sound_.data());
        ++frameCount_;
        run(dt);
        return handles_;
    }
    void frames(int n, int32_t dt = 100) {
        for (int i = 0; i < n; ++i)
            frame(dt);
    }
    /// Runs frames until `done()` holds after one; returns how many ran, or -1 after `limit`.
    template <class Done>
    int framesUntil(Done done, int limit, int32_t dt = 100) {
        for (int i = 1; i <= limit; ++i) {
            frame(dt);
            if (done()) return i;
        }
        return -1;
    }

    // ---- what the cab shows ----
    float speed() const { return speed_; }
    float frameSpeed() const { return frameSpeed_; }  ///< the speed the last frame was given
    double position() const { return position_; }     ///< metres run since the start
    int32_t time() const { return time_; }
    long frameCount() const { return frameCount_; }
    const Handles& handles() const { return handles_; }
    int32_t panel(int slot) const { return panel_[static_cast<size_t>(slot)]; }
    int32_t sound(int slot) const { return sound_[static_cast<size_t>(slot)]; }
    /// The train is left standing where it is (the host put it there).
    void setSpeed(float v) { speed_ = v; }

    // ---- the transcript ----
    std::string sequence() {
        writer_.flush();
        return transcript_.str();
    }
    /// The story's calls must be those of tests/sequences/<name>.seq, which the cross-build
    /// comparison plays through every build. With RAILCAB_WRITE_SEQUENCES=1 in the environment the
    /// file is written from the story instead.
    void checkSequenceFile(const std::string& name) {
        const std::string path = std::string(RAILCAB_SEQUENCES_DIR) + "/" + name + ".seq";
        const std::string now = sequence();
        const char* write = std::getenv("RAILCAB_WRITE_SEQUENCES");
        if (write != nullptr && std::string(write) == "1") {
            std::ofstream(path, std::ios::binary) << now;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::stringstream committed;
        committed << in.rdbuf();
        EXPECT_EQ(committed.str(), now)
            << path << " differs from the story; rerun with RAILCAB_WRITE_SEQUENCES=1";
    }

private:
    void run(int32_t dt) {
        const float seconds = static_cast<float>(dt) / 1000.0f;
        position_ += static_cast<double>(speed_) * static_cast<double>(dt) / 3600.0;
        const float direction = handles_.reverser > 0 ? 1.0f : (handles_.reverser < 0 ? -1.0f : 0.0f);
        float v = speed_ + direction * static_cast<float>(handles_.power) * kPowerPerNotch * seconds;
        const float braking = static_cast<float>(handles_.brake) * kBrakePerNotch * seconds;
        if (v > 0.0f) {
            v = v > braking ? v - braking : 0.0f;
        } else if (v < 0.0f) {
            v = -v > braking ? v + braking : 0.0f;
        }
        speed_ = v;
    }

    hostcall::PluginLibrary lib_;
    const hostcall::PluginExports& host_;
    std::array<int32_t, kSlotCount> panel_{};
    std::array<int32_t, kSlotCount> sound_{};  // kept between frames, from all 0, as a host keeps it
    Handles handles_{};
    float speed_ = 0.0f;
    float frameSpeed_ = 0.0f;
    double position_ = 0.0;
    int32_t time_ = 0;
    long frameCount_ = 0;

    std::ostringstream transcript_;
    calls::Writer writer_{transcript_};  // speeds in the fewest digits that read back exactly
};

/// The blink phase of the cab's lamps: 600 ms lit, 600 ms dark.
inline bool blinkLit(int32_t time) { return time % 1200 < 600; }

}  // namespace railcab::scenario
