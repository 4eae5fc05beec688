// Set-up shared by the stage and frame tests: a train's state as a test wants it, the frame of one
// stage call with its own panel and sound, a train driven through whole frames as a host drives it,
// and two fresh states to compare byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/constants.h"
#include "core/records.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"

namespace railcab::test {

/// Eight service notches (emergency 9), five power notches, cancel notch 2, eight cars.
inline constexpr VehicleSpec kTestVehicle{8, 5, 2, 0, 8};

/// The driver's handles unless a test says otherwise: brake released, no power, reverser forward.
inline constexpr Handles kForward{0, 0, 1, 0};

/// A fresh state on `vehicle`, as SetVehicleSpec leaves it.
inline PluginState trainWith(const VehicleSpec& vehicle) {
    PluginState s;
    setVehicleSpec(s, vehicle);
    return s;
}

/// ATC in charge and switched on, supervising.
inline void atcInCharge(PluginState& s) {
    s.trainSystem = SYSTEM_ATC;
    s.atcState = ATC_NORMAL;
}

/// The ATO engaged in `atoState` under ATC, with TASC switched off so that no stopping pattern
/// shapes what the ATO does.
inline void atoEngaged(PluginState& s, int32_t atoState) {
    atcInCharge(s);
    s.atoState = atoState;
    s.tascEnabled = 0;
}

/// The ATC curve flat at `curve`: start, end, advance and current speed all equal, km/h.
inline void flatCurve(PluginState& s, float curve) {
    s.atcPreviousSpeed = curve;
    s.atcNextSpeed = curve;
    s.atcAdvanceSpeed = curve;
    s.atcCurrentSpeed = curve;
}

/// One frame's context for calling a stage on its own, with the panel and sound it writes. The
/// arguments follow the order of `Frame`; the simulation time is 0.
struct StageFrame {
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    Frame f;

    explicit StageFrame(float speed = 0.0f, int32_t dt = 100, Handles h = kForward)
        : f{speed, 0, dt, h, panel.data(), sound.data()} {}
    // The frame points into this object's own arrays.
    StageFrame(const StageFrame&) = delete;
    StageFrame& operator=(const StageFrame&) = delete;
};

/// The two output arrays of a run of stage calls. Each `frame` clears the panel and sets every
/// sound slot to "unchanged", so a test reads only what that one call wrote.
struct FrameBuffers {
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};

    Frame frame(float speed = 0.0f, int32_t dt = 100, Handles h = kForward) {
        return frameAt(0, speed, dt, h);
    }
    /// The same at simulation time `now`, ms, for the stages whose lamps blink by the clock.
    Frame frameAt(int32_t now, float speed = 0.0f, int32_t dt = 100, Handles h = kForward) {
        panel.fill(0);
        sound.fill(SOUND_CMD_UNCHANGED);
        return Frame{speed, now, dt, h, panel.data(), sound.data()};
    }
};

/// A train driven through whole frames, as the host drives it: the time runs on from 0 and the
/// sound array is kept from one frame to the next.
struct Train {
    PluginState s;
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    int32_t time = 0;

    Train() = default;
    explicit Train(const VehicleSpec& vehicle) : s(trainWith(vehicle)) {}

    /// One Elapse `dt` ms after the last at `speed` km/h. The host's clock wraps round at the
    /// int32 limits.
    Handles frame(float speed = 0.0f, int32_t dt = 100) {
        return frameAt(static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(dt)), speed);
    }
    /// One Elapse at time `now`, ms, wherever the clock stood: a host that jumps or restarts it.
    Handles frameAt(int32_t now, float speed = 0.0f) {
        time = now;
        VehicleState v{};
        v.speed = speed;
        v.time = now;
        return runFrame(s, v, panel.data(), sound.data());
    }
    /// `n` frames at a steady speed; the last one's handles.
    Handles frames(int n, float speed = 0.0f, int32_t dt = 100) {
        Handles h{};
        for (int i = 0; i < n; ++i)
            h = frame(speed, dt);
        return h;
    }
};

/// Two fresh states built on zeroed storage, so that comparing their bytes compares only the
/// members: an event that should change nothing must leave `changed` equal to `untouched`.
struct StatePair {
    alignas(PluginState) unsigned char a[sizeof(PluginState)]{};
    alignas(PluginState) unsigned char b[sizeof(PluginState)]{};
    PluginState& changed;
    PluginState& untouched;

    StatePair() : changed(*new (a) PluginState), untouched(*new (b) PluginState) {}
    StatePair(const StatePair&) = delete;
    StatePair& operator=(const StatePair&) = delete;
    bool same() const { return std::memcmp(a, b, sizeof a) == 0; }
};

}  // namespace railcab::test
