// The call-replay driver: reads a host call sequence, plays it into a plug-in, prints the frames.
#include "replay/replay.h"

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <type_traits>
#include <variant>

#include "calls/calls.h"

namespace railcab::replay {

namespace {

/// The host's side of a replay: the plug-in's exports, the panel and sound arrays a host keeps
/// between frames, and the frame lines written so far.
class Player {
public:
    Player(const hostcall::PluginExports& plugin, std::ostream& out) : plugin_(plugin), out_(out) {}

    /// Makes the call on the loaded plug-in as the host would.
    void apply(const calls::Call& call) {
        const hostcall::PluginExports& p = plugin_;
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, calls::Spec>) {
                    p.SetVehicleSpec(c.vehicle);
                } else if constexpr (std::is_same_v<T, calls::Init>) {
                    p.Initialize(c.mode);
                } else if constexpr (std::is_same_v<T, calls::Power>) {
                    p.SetPower(c.notch);
                } else if constexpr (std::is_same_v<T, calls::Brake>) {
                    p.SetBrake(c.notch);
                } else if constexpr (std::is_same_v<T, calls::Reverser>) {
                    p.SetReverser(c.position);
                } else if constexpr (std::is_same_v<T, calls::KeyDown>) {
                    p.KeyDown(c.key);
                } else if constexpr (std::is_same_v<T, calls::KeyUp>) {
                    p.KeyUp(c.key);
                } else if constexpr (std::is_same_v<T, calls::Horn>) {
                    p.HornBlow(c.type);
                } else if constexpr (std::is_same_v<T, calls::DoorOpen>) {
                    p.DoorOpen();
                } else if constexpr (std::is_same_v<T, calls::DoorClose>) {
                    p.DoorClose();
                } else if constexpr (std::is_same_v<T, calls::Signal>) {
                    p.SetSignal(c.aspect);
                } else if constexpr (std::is_same_v<T, calls::Beacon>) {
                    p.SetBeaconData(BeaconData{c.type, 0, 0.0f, c.data});
                } else if constexpr (std::is_same_v<T, calls::Frame>) {
                    frame(c.speed, c.time);
                } else {
                    static_assert(std::is_same_v<T, calls::Frames>);
                    for (int32_t i = 0; i < c.count; ++i)
                        frame(c.speed, calls::frameTime(c, i));
                }
            },
            call);
    }

private:
    void frame(float speed, int32_t time) {
        VehicleState vs{};
        vs.speed = speed;
        vs.time = time;
        const Handles h = plugin_.Elapse(vs, panel_.data(), sound_.data());
        ++frameNumber_;
        text_.clear();
        text_ += "frame " + std::to_string(frameNumber_) + " time " + std::to_string(time) + " handles " +
                 std::to_string(h.brake) + ' ' + std::to_string(h.power) + ' ' + std::to_string(h.reverser) +
                 ' ' + std::to_string(h.reserved) + " panel";
        for (int i = 0; i < kSlotCount; ++i) {
            if (panel_[static_cast<size_t>(i)] != 0) {
                text_ += ' ' + std::to_string(i) + '=' + std::to_string(panel_[static_cast<size_t>(i)]);
            }
        }
        text_ += " sound";
        for (int i = 0; i < kSlotCount; ++i) {
            if (sound_[static_cast<size_t>(i)] != SOUND_CMD_UNCHANGED) {
                text_ += ' ' + std::to_string(i) + '=' + std::to_string(sound_[static_cast<size_t>(i)]);
            }
        }
        text_ += '\n';
        out_ << text_;
    }

    const hostcall::PluginExports& plugin_;
    std::ostream& out_;
    std::array<int32_t, kSlotCount> panel_{};
    std::array<int32_t, kSlotCount> sound_{};
    long frameNumber_ = 0;
    std::string text_;  // one output line, reused
};

}  // namespace

bool replay(std::istream& in, const hostcall::PluginExports& plugin, std::ostream& out, std::string& error) {
    const calls::Sequence seq = calls::readSequence(in);
    if (!seq.error.empty()) {
        error = seq.error;
        return false;
    }
    Player player(plugin, out);
    for (const calls::Call& c : seq.calls)
        player.apply(c);
    out.flush();
    if (!out) {
        error = "cannot write the output";
        return false;
    }
    return true;
}

}  // namespace railcab::replay
