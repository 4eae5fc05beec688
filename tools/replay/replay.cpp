// The call-replay driver: reads a host call sequence, plays it into a plug-in, prints the frames.
#include "replay/replay.h"

#include <array>
#include <charconv>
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
    // Only references are kept, so the exports and the stream must outlive the player.
    Player(const hostcall::PluginExports& plugin, std::ostream& out) : plugin_(plugin), out_(out) {}

    /// Makes the call on the loaded plug-in as the host would.
    void apply(const calls::Call& call) {
        const hostcall::PluginExports& p = plugin_;
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // The branch is chosen at compile time for each kind of call. A plain if would not
                // compile, since c.notch or c.key exists in some kinds only.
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
                    // The four values are matched to the fields by position, so their order here
                    // must follow the declaration of BeaconData.
                    p.SetBeaconData(BeaconData{c.type, c.signal, c.distance, c.data});
                } else if constexpr (std::is_same_v<T, calls::Frame>) {
                    frame(calls::vehicleState(c.speed, c.time, c.location));
                } else if constexpr (std::is_same_v<T, calls::Frames>) {
                    // A run of frames repeats one speed and location and moves only the clock, by
                    // the frame's index from 0. A count of 3 makes three Elapse calls and three
                    // output lines; a count of 0 makes none.
                    for (int32_t i = 0; i < c.count; ++i)
                        frame(calls::vehicleState(c.speed, calls::frameTime(c, i), c.location));
                } else {
                    // A kind of call added to the variant without a branch of its own stops the
                    // build here and is not taken for a sound write.
                    static_assert(std::is_same_v<T, calls::SoundWrite>);
                    // The write goes into the host's own array and calls nothing in the plug-in.
                    // The next Elapse is handed the new values, and only that frame's line can
                    // show them.
                    for (const calls::SlotValue& v : c.slots)
                        sound_[static_cast<size_t>(v.slot)] = v.value;
                }
            },
            call);
    }

private:
    void frame(const VehicleState& vs) {
        const int32_t time = vs.time;
        // The arrays are passed as they were left by the frame before, so a slot the plug-in does
        // not touch keeps its value and is printed again.
        const Handles h = plugin_.Elapse(vs, panel_.data(), sound_.data());
        ++frameNumber_;
        // One line a frame, formatted into one reused buffer: the replay of a long sequence is
        // mostly this line.
        text_.clear();
        text_ += "frame ";
        appendNumber(frameNumber_);
        text_ += " time ";
        appendNumber(time);
        text_ += " handles ";
        appendNumber(h.brake);
        text_ += ' ';
        appendNumber(h.power);
        text_ += ' ';
        appendNumber(h.reverser);
        text_ += ' ';
        appendNumber(h.reserved);
        text_ += " panel";
        for (int i = 0; i < kSlotCount; ++i) {
            if (panel_[static_cast<size_t>(i)] != 0) appendSlot(i, panel_[static_cast<size_t>(i)]);
        }
        text_ += " sound";
        // Unlike the panel list, a 0 is printed here, because a sound slot is left out only at
        // SOUND_CMD_UNCHANGED.
        for (int i = 0; i < kSlotCount; ++i) {
            if (sound_[static_cast<size_t>(i)] != SOUND_CMD_UNCHANGED)
                appendSlot(i, sound_[static_cast<size_t>(i)]);
        }
        text_ += '\n';
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    }

    // Serves both the 32-bit values and the long frame counter. The longest 64-bit number takes 20
    // characters with its sign, so 24 always suffice and the error code of to_chars is not looked
    // at. to_chars ignores the locale, which keeps the lines the same everywhere, and writes no
    // terminator, so the digits are appended by range.
    template <typename Int>
    void appendNumber(Int v) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        text_.append(digits, end);
    }
    /// " slot=value"
    void appendSlot(int slot, int32_t value) {
        text_ += ' ';
        appendNumber(slot);
        text_ += '=';
        appendNumber(value);
    }

    const hostcall::PluginExports& plugin_;
    std::ostream& out_;
    std::array<int32_t, kSlotCount> panel_{};
    std::array<int32_t, kSlotCount> sound_{};
    long frameNumber_ = 0;
    std::string text_;  // one output line, reused
};

}  // namespace

// A failed write is not noticed frame by frame: the stream stays in its failed state, the
// remaining calls are still made, and the fault is reported once at the end.
bool replay(std::istream& in, const hostcall::PluginExports& plugin, std::ostream& out, std::string& error) {
    const calls::Sequence seq = calls::readSequence(in);
    if (!seq.error.empty()) {
        error = seq.error;
        return false;
    }
    Player player(plugin, out);
    for (const calls::Call& c : seq.calls)
        player.apply(c);
    // Buffered output may fail only when it is flushed, so the flush has to come before the test.
    out.flush();
    if (!out) {
        error = "cannot write the output";
        return false;
    }
    return true;
}

}  // namespace railcab::replay
