// Fuzz target: any sequence of host calls, with any argument values, on a fresh plug-in state.
// After every frame it checks what a cab must be able to rely on whatever the host sends: the
// reserved handle field is 0, no power is given under a brake, every panel slot is written and
// the unwired ones read 0, every sound slot holds a command the host understands, no float of
// the state is NaN, the distance counters survive a speed the host could not give, and no cue
// is left over. The same calls on a second fresh state, through the frame as compiled for every
// CPU, must give the same outputs as the version this CPU runs.
//
// Input format (read from the front; fuzz/make_seeds.py writes seeds in it): a list of
// operations, each one opcode byte followed by its arguments.
//   int32 argument: one tag byte; 0x00-0xDF the value tag-16, 0xE0-0xEF an extreme value,
//                   0xF0-0xFF four little-endian bytes follow.
//   speed argument: one tag byte; 0x00-0xCF the speed tag/2-10 km/h, 0xD0-0xDF a special float
//                   (NaN, infinities, denormals, ...), 0xE0-0xFF four bytes of a raw float follow.
//   time argument:  one tag byte; 0x00-0x7F the clock advances by 2*tag ms (wrapping at the
//                   int32 limit like a host's counter), 0x80-0x8F it goes back (tag&15) s,
//                   0x90-0x9F an extreme clock value, 0xA0-0xFF an int32 argument follows.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "cab/doors.h"
#include "cab/keys.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "host/state.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "support/state_checks.h"
#include "trackside/beacon.h"

namespace {

using railcab::PluginState;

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

[[noreturn]] void fail(const char* what, long a = 0, long b = 0) {
    std::fprintf(stderr, "host-call invariant broken: %s (%ld, %ld)\n", what, a, b);
    std::abort();
}

/// One decoded host call.
struct Op {
    uint8_t code = 0;
    int32_t a[5]{};
    float speed = 0.0f;
    uint8_t timeTag = 0;
};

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

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

std::vector<Op> decode(const uint8_t* data, size_t size) {
    std::vector<Op> ops;
    Reader r(data, size);
    while (!r.empty()) {
        Op op;
        op.code = static_cast<uint8_t>(r.byte() % OP_COUNT);
        switch (op.code) {
            case OP_SPEC:
                for (int32_t& v : op.a)
                    v = r.integer();
                break;
            case OP_INIT:
            case OP_POWER:
            case OP_BRAKE:
            case OP_REVERSER:
            case OP_KEYDOWN:
            case OP_KEYUP:
            case OP_HORN:
            case OP_SIGNAL:
                op.a[0] = r.integer();
                break;
            case OP_BEACON:
                for (int i = 0; i < 4; ++i)
                    op.a[i] = r.integer();
                break;
            case OP_FRAME:
                op.speed = r.speed();
                op.timeTag = r.byte();
                if (op.timeTag >= 0xA0) op.a[0] = r.integer();
                break;
            case OP_FRAMES:
                op.a[0] = (r.byte() & 63) + 1;  // frames
                op.speed = r.speed();
                op.a[1] = r.byte();  // ms between frames
                break;
            case OP_HOST_SOUND:
                op.a[0] = r.byte();
                op.a[1] = r.integer();
                break;
            default:
                break;
        }
        ops.push_back(op);
    }
    return ops;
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

    int32_t timeFor(const Op& op) const {
        const uint8_t tag = op.timeTag;
        // The host's clock as an unsigned counter: it wraps past the int32 limit.
        const auto u = static_cast<uint32_t>(clock);
        if (tag < 0x80) return static_cast<int32_t>(u + 2u * tag);
        if (tag < 0x90) return static_cast<int32_t>(u - 1000u * (tag & 15u));
        if (tag < 0xA0) return kExtremeTimes[tag & 15];
        return op.a[0];
    }

    void run(const Op& op) {
        switch (op.code) {
            case OP_SPEC:
                railcab::setVehicleSpec(s, railcab::VehicleSpec{op.a[0], op.a[1], op.a[2], op.a[3], op.a[4]});
                break;
            case OP_INIT:
                railcab::initialize(s, op.a[0]);
                break;
            case OP_POWER:
                railcab::setPower(s, op.a[0]);
                break;
            case OP_BRAKE:
                railcab::setBrake(s, op.a[0]);
                break;
            case OP_REVERSER:
                railcab::setReverser(s, op.a[0]);
                break;
            case OP_KEYDOWN:
                railcab::keyDown(s, op.a[0]);
                break;
            case OP_KEYUP:
                railcab::keyUp(s, op.a[0]);
                break;
            case OP_HORN:
                railcab::hornBlow(s, op.a[0]);
                break;
            case OP_DOOROPEN:
                railcab::doorOpen(s);
                break;
            case OP_DOORCLOSE:
                railcab::doorClose(s);
                break;
            case OP_SIGNAL:
                railcab::setSignal(s, op.a[0]);
                break;
            case OP_BEACON:
                railcab::setBeaconData(
                    s, railcab::BeaconData{op.a[0], op.a[1], static_cast<float>(op.a[2]), op.a[3]});
                break;
            case OP_FRAME:
                frame(op.speed, timeFor(op));
                break;
            case OP_FRAMES:
                // One frame of the run; the driver repeats the operation.
                frame(op.speed,
                      static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(op.a[1])));
                break;
            case OP_HOST_SOUND:
                sound[op.a[0]] = op.a[1];
                break;
            default:
                break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Op> ops = decode(data, size);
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
    for (const Op& op : ops) {
        const int32_t repeats = op.code == OP_FRAMES ? op.a[0] : 1;
        for (int32_t i = 0; i < repeats && first.frames < kFrameBudget; ++i) {
            first.run(op);
            second.run(op);
            if (std::memcmp(&first.handles, &second.handles, sizeof first.handles) != 0 ||
                std::memcmp(first.panel, second.panel, sizeof first.panel) != 0 ||
                std::memcmp(first.sound, second.sound, sizeof first.sound) != 0) {
                fail("the same calls gave different outputs", static_cast<long>(first.frames));
            }
        }
    }
    return 0;
}
