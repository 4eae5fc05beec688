// Fuzz target: any sequence of host calls, with any argument values, on a fresh plug-in state.
// After every frame it checks what a cab must be able to rely on whatever the host sends: the
// reserved handle field is 0, no power is given under a brake, every panel slot is written and
// the unwired ones read 0, every sound slot holds a command the host understands, no float of
// the state is NaN, the distance counters survive a speed the host could not give, and no cue
// is left over. The same calls on a second fresh state, through the frame as compiled for every
// CPU, must give the same outputs as the version this CPU runs.
//
// Input format (read from the front; fuzz/make_seeds.py writes seeds in it): a list of
// operations, each one opcode byte followed by its arguments. Each becomes one host call of the
// call-sequence vocabulary (tools/calls), or a write of the host into its own sound array; a
// failure prints the calls up to it as a call sequence, which railcab-replay plays into the built
// library.
//   int32 argument: one tag byte; 0x00-0xDF the value tag-16, 0xE0-0xEF an extreme value,
//                   0xF0-0xFF four little-endian bytes follow.
//   speed argument: one tag byte; 0x00-0xCF the speed tag/2-10 km/h, 0xD0-0xDF a special float
//                   (NaN, infinities, denormals, ...), 0xE0-0xFF four bytes of a raw float follow.
//   time argument:  one tag byte; 0x00-0x7F the clock advances by 2*tag ms (wrapping at the
//                   int32 limit like a host's counter), 0x80-0x8F it goes back (tag&15) s,
//                   0x90-0x9F an extreme clock value, 0xA0-0xFF an int32 argument follows.
// A beacon has four int32 arguments, the fields of the host's record; the plug-in reads only the
// first (type) and the last (data), and only those are passed on, as a replayed `beacon` does.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <type_traits>
#include <variant>
#include <vector>

#include "cab/doors.h"
#include "cab/keys.h"
#include "calls/calls.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "support/state_checks.h"
#include "trackside/beacon.h"

namespace {

using railcab::PluginState;
namespace calls = railcab::calls;

enum Opcode : uint8_t {
    OP_SPEC,
    OP_INIT,
    OP_POWER,
    OP_BRAKE,
    OP_REVERSER,
    OP_KEYDOWN,
    OP_KEYUP,
    OP_HORN,
    OP_DOOROPEN,
    OP_DOORCLOSE,
    OP_SIGNAL,
    OP_BEACON,
    OP_FRAME,
    OP_FRAMES,      // count byte, speed, dt byte: a run of frames at one speed
    OP_HOST_SOUND,  // slot byte, int32: the host writes into its own sound array
    OP_COUNT,
};

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

constexpr int32_t kExtremeInts[16] = {
    kIntMin, kIntMax,   -1,       kIntMin + 1, kIntMax - 1, 1000,   9999,       60000,
    100000,  999999999, 99999999, 20990000,    1000000,     -10000, 2147483600, 1999999,
};

const float kSpecialSpeeds[16] = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    -0.0f,
    1.0f,
    1.01f,
    0.5f,
    0.3f,
    14.0f,
    30.0f,
    std::numeric_limits<float>::min(),
    1.0e30f,
};

constexpr int32_t kExtremeTimes[16] = {
    0,   kIntMax, kIntMin, kIntMax - 100, -1,          kIntMin + 100, 1,         1200,
    599, 600,     -600,    86400000,      kIntMax - 1, kIntMin + 1,   -86400000, 1000,
};

/// Panel slots that some stage drives; every other slot must read 0 after a frame.
constexpr int kWrittenPanelSlots[] = {
    railcab::PANEL_LAMP_SN_POWER,  railcab::PANEL_LAMP_SN,         railcab::PANEL_LAMP_P_POWER,
    railcab::PANEL_LAMP_ATC_POWER, railcab::PANEL_LAMP_ATC,        railcab::PANEL_LAMP_ATC_SRV,
    railcab::PANEL_LAMP_ATC_EMG,   railcab::PANEL_LAMP_TASC_POWER, railcab::PANEL_LAMP_TASC_PATTERN,
    railcab::PANEL_LAMP_TASC_SRV,  railcab::PANEL_LAMP_ATO,        railcab::PANEL_LAMP_ATC_SPEED,
    railcab::PANEL_LAMP_EB,        railcab::PANEL_LAMP_ATC_P,      railcab::PANEL_LAMP_ATC_ADVANCE,
    railcab::PANEL_DISPLAY_SYSTEM, railcab::PANEL_DISPLAY_TASC,    railcab::PANEL_DISPLAY_ATO,
    railcab::PANEL_LAMP_BUREEKI,   railcab::PANEL_LAMP_RIKKOU,     railcab::PANEL_LAMP_RADIO,
    railcab::PANEL_LAMP_PA,        railcab::PANEL_CCTV_SCREEN,     railcab::PANEL_CCTV_SCREEN2,
    railcab::PANEL_TRAINHELD,      railcab::PANEL_DMI_DOORS,       railcab::PANEL_DESTINATIONBLIND,
    railcab::PANEL_CABLIGHT,       railcab::PANEL_MASTER,          railcab::PANEL_DIRECTION,
    railcab::PANEL_TRUE,           railcab::PANEL_COUNTDOWN_03,    railcab::PANEL_COUNTDOWN_05,
    railcab::PANEL_COUNTDOWN_08,   railcab::PANEL_COUNTDOWN_11,    railcab::PANEL_COUNTDOWN_14,
    railcab::PANEL_COUNTDOWN_17,   railcab::PANEL_COUNTDOWN_20,    railcab::PANEL_COUNTDOWN_60,
};

struct PanelMask {
    bool written[railcab::kSlotCount]{};
    PanelMask() {
        for (int slot : kWrittenPanelSlots)
            written[slot] = true;
    }
};
const PanelMask kPanelMask;

/// Frames per input at most, so that one input stays quick to run.
constexpr int64_t kFrameBudget = 20000;

/// What the host leaves in its panel array before a frame: nothing the plug-in may rely on.
constexpr int32_t kPanelPoison = 0x7A5A5A5A;

/// The host writing into its own sound array between frames: no call, but the plug-in must
/// cope with whatever it finds there.
struct HostSoundWrite {
    uint8_t slot;
    int32_t value;
};

/// One decoded operation.
using Step = std::variant<calls::Call, HostSoundWrite>;

/// How far the run has come, for the report of a failure: the steps, the one being run, and
/// how many frames of it have run when it is a `frames` call.
struct Progress {
    const std::vector<Step>* steps = nullptr;
    size_t step = 0;
    int32_t framesOfStep = 0;
};
Progress g_progress;

/// The calls up to the failing one, as a call sequence on stderr.
void printCallsSoFar() {
    if (g_progress.steps == nullptr) return;
    std::cerr << "the calls up to the failure, for railcab-replay:\n";
    calls::Writer out(std::cerr);
    const std::vector<Step>& steps = *g_progress.steps;
    for (size_t i = 0; i <= g_progress.step && i < steps.size(); ++i) {
        if (const auto* sound = std::get_if<HostSoundWrite>(&steps[i])) {
            out.comment("the host writes " + std::to_string(sound->value) + " into sound slot " +
                        std::to_string(sound->slot) + " (a replay cannot)");
            continue;
        }
        calls::Call call = std::get<calls::Call>(steps[i]);
        if (auto* run = std::get_if<calls::Frames>(&call); run != nullptr && i == g_progress.step) {
            run->count = g_progress.framesOfStep;
        }
        out.write(call);
    }
}

[[noreturn]] void fail(const char* what, long a = 0, long b = 0) {
    std::fprintf(stderr, "host-call invariant broken: %s (%ld, %ld)\n", what, a, b);
    printCallsSoFar();
    std::cerr.flush();
    std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= static_cast<uint32_t>(byte()) << (8 * i);
        return w;
    }
    int32_t integer() {
        const uint8_t tag = byte();
        if (tag < 0xE0) return static_cast<int32_t>(tag) - 16;
        if (tag < 0xF0) return kExtremeInts[tag & 15];
        return static_cast<int32_t>(word());
    }
    float speed() {
        const uint8_t tag = byte();
        if (tag < 0xD0) return static_cast<float>(tag) * 0.5f - 10.0f;
        if (tag < 0xE0) return kSpecialSpeeds[tag & 15];
        return std::bit_cast<float>(word());
    }
    /// A frame's clock, from the clock of the frame before.
    int32_t time(int32_t clock) {
        const uint8_t tag = byte();
        // The host's clock as an unsigned counter: it wraps past the int32 limit.
        const auto u = static_cast<uint32_t>(clock);
        if (tag < 0x80) return static_cast<int32_t>(u + 2u * tag);
        if (tag < 0x90) return static_cast<int32_t>(u - 1000u * (tag & 15u));
        if (tag < 0xA0) return kExtremeTimes[tag & 15];
        return integer();
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

/// The next operation; `clock` is the host's clock at the last frame, and moves with the frames.
/// (A braced list is evaluated left to right, so the arguments are read in their order.)
Step decodeStep(Reader& r, int32_t& clock) {
    switch (r.byte() % OP_COUNT) {
        case OP_SPEC:
            return calls::Call{
                calls::Spec{{r.integer(), r.integer(), r.integer(), r.integer(), r.integer()}}};
        case OP_INIT:
            return calls::Call{calls::Init{r.integer()}};
        case OP_POWER:
            return calls::Call{calls::Power{r.integer()}};
        case OP_BRAKE:
            return calls::Call{calls::Brake{r.integer()}};
        case OP_REVERSER:
            return calls::Call{calls::Reverser{r.integer()}};
        case OP_KEYDOWN:
            return calls::Call{calls::KeyDown{r.integer()}};
        case OP_KEYUP:
            return calls::Call{calls::KeyUp{r.integer()}};
        case OP_HORN:
            return calls::Call{calls::Horn{r.integer()}};
        case OP_DOOROPEN:
            return calls::Call{calls::DoorOpen{}};
        case OP_DOORCLOSE:
            return calls::Call{calls::DoorClose{}};
        case OP_SIGNAL:
            return calls::Call{calls::Signal{r.integer()}};
        case OP_BEACON: {
            const int32_t type = r.integer();
            r.integer();  // the signal field
            r.integer();  // the distance field
            return calls::Call{calls::Beacon{type, r.integer()}};
        }
        case OP_FRAME: {
            const float speed = r.speed();
            clock = r.time(clock);
            return calls::Call{calls::Frame{speed, clock}};
        }
        case OP_FRAMES: {
            const int32_t count = (r.byte() & 63) + 1;
            const float speed = r.speed();
            const int32_t dt = r.byte();  // ms between frames
            const auto time0 = static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(dt));
            const calls::Frames run{count, speed, time0, dt};
            clock = calls::frameTime(run, count - 1);
            return calls::Call{run};
        }
        case OP_HOST_SOUND:
        default: {  // the opcode is taken modulo OP_COUNT: nothing else comes here
            const uint8_t slot = r.byte();
            return HostSoundWrite{slot, r.integer()};
        }
    }
}

std::vector<Step> decode(const uint8_t* data, size_t size) {
    std::vector<Step> steps;
    Reader r(data, size);
    int32_t clock = 0;
    while (!r.empty())
        steps.push_back(decodeStep(r, clock));
    return steps;
}

bool isZeroOrOne(float v) { return v == 0.0f || v == 1.0f; }

void checkState(const PluginState& s) {
    const auto floats = railcab::test::floatState(s);
    for (size_t i = 0; i < floats.size(); ++i) {
        if (std::isnan(floats[i])) fail("float state is NaN", static_cast<long>(i));
    }
    if (!std::isfinite(s.tascDistance)) fail("tascDistance not finite");
    if (!std::isfinite(s.atcRemainingSectionLength)) fail("atcRemainingSectionLength not finite");
    if (!isZeroOrOne(s.Destination_AnnounceEnabled) || !isZeroOrOne(s.AnnounceDestination) ||
        !isZeroOrOne(s.PlayDestination) || !isZeroOrOne(s.AtOriginStation) ||
        !isZeroOrOne(s.AnnounceOrigin)) {
        fail("an announcement flag is neither 0.0 nor 1.0");
    }
    const uint8_t cues[] = {
        s.playon,      s.playUP,       s.playDOWN,          s.playCLICKONCE, s.playOVERSPEED,
        s.playKEYIN,   s.playCMCHIME,  s.playSELECTOR,      s.playAC_ON,     s.playAC_OFF,
        s.PlayWHISTLE, s.PlayCLICK3,   s.PlayJOLT,          s.PlayTWIST,     s.PlayDROP,
        s.PlayDepart,  s.PlayACSwitch, s.PlayEnergiseDoors, s.PlayDEST1,     s.PlayORIGIN1};
    for (size_t i = 0; i < sizeof cues / sizeof cues[0]; ++i) {
        if (cues[i] != 0) fail("a sound cue survived the frame", static_cast<long>(i));
    }
}

/// The host: its clock, its two arrays, what the last frame returned, and the version of the
/// frame it runs.
struct Host {
    railcab::Handles (*runFrame)(PluginState&, const railcab::VehicleState&, int32_t*,
                                 int32_t*) = railcab::runFrame;
    PluginState s{};
    int32_t clock = 0;
    int32_t panel[railcab::kSlotCount]{};
    int32_t sound[railcab::kSlotCount]{};
    railcab::Handles handles{};
    int64_t frames = 0;

    void frame(float speed, int32_t time) {
        for (int32_t& v : panel)
            v = kPanelPoison;
        const float tascBefore = s.tascDistance;
        const float sectionBefore = s.atcRemainingSectionLength;
        railcab::VehicleState vs{};
        vs.speed = speed;
        vs.time = time;
        const railcab::Handles h = runFrame(s, vs, panel, sound);
        clock = time;
        handles = h;
        ++frames;

        if (h.reserved != 0) fail("fourth handle field not 0", h.reserved);
        if (h.brake != 0 && h.power != 0) fail("power under a brake", h.brake, h.power);
        for (int i = 0; i < railcab::kSlotCount; ++i) {
            if (panel[i] == kPanelPoison) fail("panel slot not written", i);
            if (!kPanelMask.written[i] && panel[i] != 0) fail("unwired panel slot not 0", i, panel[i]);
            if (!railcab::test::isSoundCommand(sound[i])) fail("sound slot holds no command", i, sound[i]);
        }
        if (!std::isfinite(speed)) {
            if (std::bit_cast<uint32_t>(s.tascDistance) != std::bit_cast<uint32_t>(tascBefore)) {
                fail("tascDistance moved on a non-finite speed");
            }
            if (std::bit_cast<uint32_t>(s.atcRemainingSectionLength) !=
                std::bit_cast<uint32_t>(sectionBefore)) {
                fail("atcRemainingSectionLength moved on a non-finite speed");
            }
        }
        checkState(s);
    }

    /// Makes the call on the plug-in's state as the host would.
    void call(const calls::Call& call) {
        std::visit(
            [this](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, calls::Spec>) {
                    railcab::setVehicleSpec(s, c.vehicle);
                } else if constexpr (std::is_same_v<T, calls::Init>) {
                    railcab::initialize(s, c.mode);
                } else if constexpr (std::is_same_v<T, calls::Power>) {
                    railcab::setPower(s, c.notch);
                } else if constexpr (std::is_same_v<T, calls::Brake>) {
                    railcab::setBrake(s, c.notch);
                } else if constexpr (std::is_same_v<T, calls::Reverser>) {
                    railcab::setReverser(s, c.position);
                } else if constexpr (std::is_same_v<T, calls::KeyDown>) {
                    railcab::keyDown(s, c.key);
                } else if constexpr (std::is_same_v<T, calls::KeyUp>) {
                    railcab::keyUp(s, c.key);
                } else if constexpr (std::is_same_v<T, calls::Horn>) {
                    railcab::hornBlow(s, c.type);
                } else if constexpr (std::is_same_v<T, calls::DoorOpen>) {
                    railcab::doorOpen(s);
                } else if constexpr (std::is_same_v<T, calls::DoorClose>) {
                    railcab::doorClose(s);
                } else if constexpr (std::is_same_v<T, calls::Signal>) {
                    railcab::setSignal(s, c.aspect);
                } else if constexpr (std::is_same_v<T, calls::Beacon>) {
                    railcab::setBeaconData(s, railcab::BeaconData{c.type, 0, 0.0f, c.data});
                } else if constexpr (std::is_same_v<T, calls::Frame>) {
                    frame(c.speed, c.time);
                } else if constexpr (std::is_same_v<T, calls::Frames>) {
                    for (int32_t i = 0; i < c.count; ++i)
                        frame(c.speed, calls::frameTime(c, i));
                } else {
                    static_assert(std::is_same_v<T, calls::SoundWrite>);
                    for (const calls::SlotValue& v : c.slots)
                        sound[v.slot] = v.value;
                }
            },
            call);
    }

    void run(const Step& step) {
        if (const auto* c = std::get_if<calls::Call>(&step)) {
            call(*c);
        } else {
            const HostSoundWrite& w = std::get<HostSoundWrite>(step);
            sound[w.slot] = w.value;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Step> steps = decode(data, size);
    g_progress = Progress{&steps, 0, 0};
    // Two hosts with fresh plug-in states take the same calls in step; after every frame both
    // must have returned exactly the same. The second runs the frame as compiled for every CPU,
    // the first the version this CPU runs (AVX2 where it has it).
    static Host first;
    static Host second;
    first = Host{};
    second = Host{};
#if defined(__x86_64__) || defined(__i386__)
    second.runFrame = railcab::runFrameSse2;
#endif
    const auto both = [](const Step& step) {
        first.run(step);
        second.run(step);
        if (std::memcmp(&first.handles, &second.handles, sizeof first.handles) != 0 ||
            std::memcmp(first.panel, second.panel, sizeof first.panel) != 0 ||
            std::memcmp(first.sound, second.sound, sizeof first.sound) != 0) {
            fail("the same calls gave different outputs", static_cast<long>(first.frames));
        }
    };
    for (size_t i = 0; i < steps.size() && first.frames < kFrameBudget; ++i) {
        g_progress.step = i;
        const auto* call = std::get_if<calls::Call>(&steps[i]);
        const auto* run = call != nullptr ? std::get_if<calls::Frames>(call) : nullptr;
        if (run == nullptr) {
            both(steps[i]);
            continue;
        }
        // A run frame by frame, so that both hosts are compared after each.
        for (int32_t k = 0; k < run->count && first.frames < kFrameBudget; ++k) {
            g_progress.framesOfStep = k + 1;
            both(calls::Call{calls::Frame{run->speed, calls::frameTime(*run, k)}});
        }
    }
    g_progress = Progress{};
    return 0;
}
