// The call-replay driver: reads a host call sequence, plays it into a plug-in, prints the frames.
#include "replay/replay.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

namespace railcab::replay {

namespace {

enum class Op {
    Spec,
    Init,
    Power,
    Brake,
    Reverser,
    KeyDown,
    KeyUp,
    Horn,
    DoorOpen,
    DoorClose,
    Signal,
    Beacon,
    Frame,
    Frames
};

struct Command {
    std::string_view word;
    Op op;
    int ints;    // integer fields, in order
    bool speed;  // a speed comes first (frame, frames: after the count)
};

// `frames` has the count, then the speed, then two integers; handled below.
constexpr std::array kCommands{
    Command{"spec", Op::Spec, 5, false},         Command{"init", Op::Init, 1, false},
    Command{"power", Op::Power, 1, false},       Command{"brake", Op::Brake, 1, false},
    Command{"reverser", Op::Reverser, 1, false}, Command{"keydown", Op::KeyDown, 1, false},
    Command{"keyup", Op::KeyUp, 1, false},       Command{"horn", Op::Horn, 1, false},
    Command{"dooropen", Op::DoorOpen, 0, false}, Command{"doorclose", Op::DoorClose, 0, false},
    Command{"signal", Op::Signal, 1, false},     Command{"beacon", Op::Beacon, 2, false},
    Command{"frame", Op::Frame, 1, true},        Command{"frames", Op::Frames, 3, true},
};

struct Call {
    Op op;
    std::array<int32_t, 5> n{};  // integer fields; for frames: count, time0, dt
    float speed = 0.0f;
};

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i) fields.push_back(line.substr(i, j - i));
        i = j;
    }
    return fields;
}

bool parseInt(std::string_view s, int32_t& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// from_chars rounds correctly to the nearest float, the same on every platform; the C library's
// strtof is not equally trustworthy everywhere.
bool parseSpeed(std::string_view s, float& v) {
    if (s == "nan") {
        v = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (s == "inf") {
        v = std::numeric_limits<float>::infinity();
        return true;
    }
    if (s == "-inf") {
        v = -std::numeric_limits<float>::infinity();
        return true;
    }
    // Only plain decimals: digits, one point, an exponent; no words, hex or a second sign.
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
        if (!ok) return false;
    }
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v, std::chars_format::general);
    return ec == std::errc() && p == end;
}

bool parseLine(std::string_view line, Call& call, bool& empty, std::string& why) {
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> f = splitFields(line);
    empty = f.empty();
    if (empty) return true;
    const Command* cmd = nullptr;
    for (const Command& c : kCommands) {
        if (c.word == f[0]) cmd = &c;
    }
    if (cmd == nullptr) {
        why = "unknown call '" + std::string(f[0]) + "'";
        return false;
    }
    const size_t want = static_cast<size_t>(cmd->ints) + (cmd->speed ? 1u : 0u);
    if (f.size() - 1 != want) {
        why = std::string(cmd->word) + " needs " + std::to_string(want) + " field" + (want == 1 ? "" : "s") +
              ", got " + std::to_string(f.size() - 1);
        return false;
    }
    call.op = cmd->op;
    size_t next = 1;
    size_t slot = 0;
    auto readInt = [&](const char* what) {
        if (parseInt(f[next], call.n[slot])) {
            ++next;
            ++slot;
            return true;
        }
        why = std::string(what) + " '" + std::string(f[next]) + "' is not a 32-bit integer";
        return false;
    };
    auto readSpeed = [&]() {
        if (parseSpeed(f[next], call.speed)) {
            ++next;
            return true;
        }
        why = "speed '" + std::string(f[next]) + "' is not a decimal number, nan, inf or -inf";
        return false;
    };
    if (cmd->op == Op::Frames) {
        if (!readInt("count")) return false;
        if (call.n[0] < 0 || call.n[0] > kMaxFramesPerLine) {
            why = "frame count " + std::to_string(call.n[0]) + " is outside 0.." +
                  std::to_string(kMaxFramesPerLine);
            return false;
        }
        return readSpeed() && readInt("time") && readInt("dt");
    }
    if (cmd->op == Op::Frame) return readSpeed() && readInt("time");
    static constexpr const char* kSpecFields[] = {"brakeNotches", "powerNotches", "cancelNotch",
                                                  "mediumNotch", "cars"};
    static constexpr const char* kBeaconFields[] = {"beacon type", "beacon data"};
    const std::string word(cmd->word);
    for (int i = 0; i < cmd->ints; ++i) {
        const size_t k = static_cast<size_t>(i);
        const char* what = cmd->op == Op::Spec     ? kSpecFields[k]
                           : cmd->op == Op::Beacon ? kBeaconFields[k]
                                                   : word.c_str();
        if (!readInt(what)) return false;
    }
    return true;
}

struct Player {
    const hostcall::PluginExports& plugin;
    std::ostream& out;
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    long frameNumber = 0;
    std::string text;  // one output line, reused

    void frame(float speed, int32_t time) {
        VehicleState vs{};
        vs.speed = speed;
        vs.time = time;
        const Handles h = plugin.Elapse(vs, panel.data(), sound.data());
        ++frameNumber;
        text.clear();
        text += "frame " + std::to_string(frameNumber) + " time " + std::to_string(time) + " handles " +
                std::to_string(h.brake) + ' ' + std::to_string(h.power) + ' ' + std::to_string(h.reverser) +
                ' ' + std::to_string(h.reserved) + " panel";
        for (int i = 0; i < kSlotCount; ++i) {
            if (panel[static_cast<size_t>(i)] != 0) {
                text += ' ' + std::to_string(i) + '=' + std::to_string(panel[static_cast<size_t>(i)]);
            }
        }
        text += " sound";
        for (int i = 0; i < kSlotCount; ++i) {
            if (sound[static_cast<size_t>(i)] != SOUND_CMD_UNCHANGED) {
                text += ' ' + std::to_string(i) + '=' + std::to_string(sound[static_cast<size_t>(i)]);
            }
        }
        text += '\n';
        out << text;
    }

    void play(const Call& c) {
        const auto& n = c.n;
        switch (c.op) {
            case Op::Spec:
                plugin.SetVehicleSpec(VehicleSpec{n[0], n[1], n[2], n[3], n[4]});
                break;
            case Op::Init:
                plugin.Initialize(n[0]);
                break;
            case Op::Power:
                plugin.SetPower(n[0]);
                break;
            case Op::Brake:
                plugin.SetBrake(n[0]);
                break;
            case Op::Reverser:
                plugin.SetReverser(n[0]);
                break;
            case Op::KeyDown:
                plugin.KeyDown(n[0]);
                break;
            case Op::KeyUp:
                plugin.KeyUp(n[0]);
                break;
            case Op::Horn:
                plugin.HornBlow(n[0]);
                break;
            case Op::DoorOpen:
                plugin.DoorOpen();
                break;
            case Op::DoorClose:
                plugin.DoorClose();
                break;
            case Op::Signal:
                plugin.SetSignal(n[0]);
                break;
            case Op::Beacon:
                plugin.SetBeaconData(BeaconData{n[0], 0, 0.0f, n[1]});
                break;
            case Op::Frame:
                frame(c.speed, n[0]);
                break;
            case Op::Frames:
                for (int32_t i = 0; i < n[0]; ++i) {
                    // The host's clock is an int32 of milliseconds: it wraps, it does not stop.
                    const int64_t t = static_cast<int64_t>(n[1]) + static_cast<int64_t>(i) * n[2];
                    frame(c.speed, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t))));
                }
                break;
        }
    }
};

}  // namespace

bool replay(std::istream& in, const hostcall::PluginExports& plugin, std::ostream& out, std::string& error) {
    std::vector<Call> calls;
    std::string line;
    long lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        Call call{};
        bool empty = false;
        std::string why;
        if (!parseLine(line, call, empty, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        if (!empty) calls.push_back(call);
    }
    if (in.bad()) {
        error = "read error after line " + std::to_string(lineNumber);
        return false;
    }
    Player player{plugin, out, {}, {}, 0, {}};
    for (const Call& c : calls)
        player.play(c);
    out.flush();
    if (!out) {
        error = "cannot write the output";
        return false;
    }
    return true;
}

}  // namespace railcab::replay
