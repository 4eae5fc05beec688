// The frame cycle: what one Elapse call does, stage by stage, in one fixed order.
#include "host/frame.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "announcements/announcements.h"
#include "cab/cab_power.h"
#include "cab/countdown.h"
#include "cab/vigilance.h"
#include "host/numeric.h"
#include "protection/atc_profile.h"
#include "protection/atc_supervision.h"
#include "protection/ato.h"
#include "protection/ato_start.h"
#include "protection/indications.h"
#include "protection/modes.h"
#include "protection/tasc.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

#include <atomic>
#endif

namespace railcab {

// The array pass clears the panel and ages the sound commands: a slot that held 0 (a sound
// sounding continuously) becomes -10000, every other slot 2. Both arrays are written whole every
// frame. A frame's time follows the number of instructions it issues, and the pass is a good part
// of them: each version works with the widest registers it has and is written out in full, since
// the counting of a loop would cost more than some of its stores.

#if defined(__x86_64__) || defined(__i386__)

void resetPanelAndAgeSoundSse2(int32_t* panel, int32_t* sound) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i unchanged = _mm_set1_epi32(SOUND_CMD_UNCHANGED);
    const __m128i stopXorUnchanged = _mm_set1_epi32(SOUND_CMD_STOP ^ SOUND_CMD_UNCHANGED);
#pragma GCC unroll 64
    for (int i = 0; i < kSlotCount; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(panel + i), zero);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sound + i));
        const __m128i wasContinuous = _mm_cmpeq_epi32(v, zero);
        const __m128i aged = _mm_xor_si128(unchanged, _mm_and_si128(wasContinuous, stopXorUnchanged));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sound + i), aged);
    }
}

__attribute__((target("avx2"))) void resetPanelAndAgeSoundAvx2(int32_t* panel, int32_t* sound) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i unchanged = _mm256_set1_epi32(SOUND_CMD_UNCHANGED);
    const __m256i stop = _mm256_set1_epi32(SOUND_CMD_STOP);
#pragma GCC unroll 32
    for (int i = 0; i < kSlotCount; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(panel + i), zero);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sound + i));
        const __m256i wasContinuous = _mm256_cmpeq_epi32(v, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sound + i),
                            _mm256_blendv_epi8(unchanged, stop, wasContinuous));
    }
}

// With AVX-512 one instruction ages sixteen slots: the smaller of each command and 1 (0 for a
// continuous sound, 1 for anything else) picks its aged value out of a two-entry table. Half the
// instructions of the AVX2 pass, which is what a frame's time follows.
__attribute__((target("avx512f"))) void resetPanelAndAgeSoundAvx512(int32_t* panel, int32_t* sound) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i aged =
        _mm512_setr_epi32(SOUND_CMD_STOP, SOUND_CMD_UNCHANGED, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    constexpr __mmask16 kAllLanes = 0xFFFF;
#pragma GCC unroll 16
    for (int i = 0; i < kSlotCount; i += 16) {
        _mm512_storeu_si512(panel + i, zero);
        const __m512i v = _mm512_loadu_si512(sound + i);
        // The zero-masking forms with every lane kept are the plain instructions; GCC 12's plain
        // intrinsics start from an undefined register that its 32-bit build reports as unset.
        const __m512i pick = _mm512_maskz_min_epu32(kAllLanes, v, one);
        _mm512_storeu_si512(sound + i, _mm512_maskz_permutexvar_epi32(kAllLanes, pick, aged));
    }
}

namespace {

/// Which register state the operating system saves on a task switch (XCR0); only to be read once
/// the CPU has said it has OSXSAVE.
unsigned osSavedState() {
    unsigned xcr0 = 0;
    unsigned xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    return xcr0;
}

}  // namespace

bool cpuHasAvx2() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    // The CPU must have AVX and the operating system must save the wide registers on a task
    // switch (it says so in XCR0), or the upper halves of the registers are lost.
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    constexpr unsigned kSseAndAvxState = 0x6;
    if ((osSavedState() & kSseAndAvxState) != kSseAndAvxState) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & bit_AVX2) != 0;
}

bool cpuHasAvx512() {
    if (!cpuHasAvx2()) return false;
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    // Besides the AVX state, the operating system must save the mask registers and both halves of
    // the 512-bit registers.
    constexpr unsigned kAvx512State = 0xE6;
    if ((osSavedState() & kAvx512State) != kAvx512State) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & bit_AVX512F) != 0;
}

bool cpuRunsAvx512AtFullClock() {
    unsigned a = 0;
    unsigned vendor[3] = {0, 0, 0};
    if (__get_cpuid(0, &a, &vendor[0], &vendor[2], &vendor[1]) == 0) return false;
    char name[13] = {};
    std::memcpy(name, vendor, 12);
    return std::strcmp(name, "AuthenticAMD") == 0;
}

#else

namespace {

void resetPanelAndAgeSoundPlain(int32_t* panel, int32_t* sound) {
    for (int i = 0; i < kSlotCount; ++i) {
        panel[i] = 0;
        sound[i] = sound[i] == SOUND_CMD_CONTINUOUS ? SOUND_CMD_STOP : SOUND_CMD_UNCHANGED;
    }
}

}  // namespace

void resetPanelAndAgeSound(int32_t* panel, int32_t* sound) { resetPanelAndAgeSoundPlain(panel, sound); }

#endif

void integrateDistance(PluginState& s, const Frame& f) {
    // km/h times ms over 3600 gives metres, rounded to single precision.
    const double step = (static_cast<double>(f.speed) * 0.00027777778) * static_cast<double>(f.dt);
    // A speed the host could not give (NaN, infinite, or beyond any float) moves nothing, so a
    // bad frame never poisons the distances to the stopping point and the section end.
    if (!(std::fabs(step) <= static_cast<double>(FLT_MAX))) return;
    const float stepM = static_cast<float>(step);
    const float tasc = s.tascDistance - stepM;
    const float section = s.atcRemainingSectionLength - stepM;
    if (std::isfinite(tasc)) s.tascDistance = tasc;
    if (std::isfinite(section)) s.atcRemainingSectionLength = section;
}

namespace {

inline void flushCue(uint8_t& flag, int32_t* sound, int slot) {
    if (flag != 0) {
        sound[slot] = SOUND_CMD_PLAY_ONCE;
        flag = 0;
    }
}

}  // namespace

// The twenty cue flags lie side by side in the state, playon first and PlayORIGIN1 last.
constexpr size_t kCuesBegin = offsetof(PluginState, playon);
constexpr size_t kCuesEnd = offsetof(PluginState, PlayORIGIN1) + 1;
static_assert(kCuesEnd - kCuesBegin == 20, "the cue flags must stay together, in flush order");

void flushSoundCues(PluginState& s, Frame& f) {
    // Most frames start no sound at all: one look at the twenty flags together settles it.
    const auto* cues = reinterpret_cast<const unsigned char*>(&s) + kCuesBegin;
    uint64_t first = 0;
    uint64_t second = 0;
    uint32_t third = 0;
    std::memcpy(&first, cues, 8);
    std::memcpy(&second, cues + 8, 8);
    std::memcpy(&third, cues + 16, 4);
    if ((first | second | third) == 0) [[likely]]
        return;
    int32_t* sound = f.sound;
    flushCue(s.playon, sound, SOUND_ON);
    flushCue(s.playUP, sound, SOUND_UP);
    flushCue(s.playDOWN, sound, SOUND_DOWN);
    flushCue(s.playCLICKONCE, sound, SOUND_CLICKONCE);
    flushCue(s.playOVERSPEED, sound, SOUND_OVERSPEED);
    flushCue(s.playKEYIN, sound, SOUND_KEYIN);
    flushCue(s.playCMCHIME, sound, SOUND_CM_CHIME);
    flushCue(s.playSELECTOR, sound, SOUND_SELECTOR);
    flushCue(s.playAC_ON, sound, SOUND_AC_ON);
    flushCue(s.playAC_OFF, sound, SOUND_AC_OFF);
    flushCue(s.PlayWHISTLE, sound, SOUND_WHISTLE);
    flushCue(s.PlayCLICK3, sound, SOUND_CLICK3);
    flushCue(s.PlayJOLT, sound, SOUND_JOLT);
    flushCue(s.PlayTWIST, sound, SOUND_TWIST);
    flushCue(s.PlayDROP, sound, SOUND_DROP);
    flushCue(s.PlayDepart, sound, SOUND_DEPART);
    flushCue(s.PlayACSwitch, sound, SOUND_AC_SWITCH);
    flushCue(s.PlayEnergiseDoors, sound, SOUND_ENERGISEDOORS);
    // The destination recording has a running and a standing version.
    flushCue(s.PlayDEST1, sound, f.speed > 1.0f ? SOUND_DEST1_2 : SOUND_DEST1);
    flushCue(s.PlayORIGIN1, sound, SOUND_ORIGIN1);
}

namespace {

using ArrayPass = void (*)(int32_t* panel, int32_t* sound);

/// Makes the compiler work `v` out here, where the frame wants it started, rather than next to
/// the code that uses it.
template <typename T>
[[gnu::always_inline]] inline void startHere(T& v) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("" : "+x"(v));
#else
    (void)v;
#endif
}

/// One frame with the array pass `Pass`: the stages in their order. The frame is compiled once
/// for every CPU and, on x86, once more for CPUs with AVX2 and once for those with AVX-512, so
/// that the wide pass and the stages around it are one stretch of code; the arithmetic is the
/// same in all. The state is the
/// plug-in's own and never shares memory with the host's arrays, which saves the stages reading
/// it again after every lamp they write.
template <ArrayPass Pass>
[[gnu::always_inline]] inline Handles frame(PluginState& __restrict s, const VehicleState& vehicle,
                                            int32_t* panel, int32_t* sound) {
    // Under ATC a frame takes two square roots, for the braking curve and the TASC pattern, each
    // after a division. They depend only on where the train stood at the end of the last frame,
    // which nothing before their stages moves. The CPU finishes its work in program order, and
    // while one long chain of arithmetic is unfinished everything after it waits in its queues,
    // which fill within some fifty cycles: so the divisions start first, the roots only after the
    // array pass, and neither half is a wait long enough to hold the frame up.
    const bool atcInCharge = s.trainSystem == SYSTEM_ATC;
    bool curveDue = false;
    CurveSquare curveSquare{0.0, false};
    if (atcInCharge) [[likely]] {
        curveDue = !(s.atcPreviousSpeed < 0.0f);
        if (curveDue) [[likely]]
            curveSquare = atcBrakingCurveSquare(s);
    }
    const bool patternDue = s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE;
    const double tascDistance = static_cast<double>(s.tascDistance);
    const bool patternFar = patternDue && tascDistance > 20.0;
    double patternSquare = 0.0;
    if (patternFar) [[likely]]
        patternSquare = tascPatternSquare(tascDistance);
    startHere(curveSquare.square);
    startHere(patternSquare);
    Pass(panel, sound);
    float curve = 0.0f;
    if (curveDue) [[likely]]
        curve = atcBrakingCurveFrom(s, curveSquare);
    float pattern = 0.0f;
    if (patternFar) [[likely]] {
        pattern = tascPatternFromSquare(patternSquare);
    } else if (patternDue) [[unlikely]] {
        pattern = GetTascSpeed(s);
    }
    Frame f{vehicle.speed,
            vehicle.time,
            satSub(vehicle.time, s.lastTime),
            Handles{s.trainBrakeNotch, s.trainPowerNotch, s.trainReverserPos, 0},
            panel,
            sound};

    // Exactly one protection stage, chosen by the system in charge; ATS-SN in charge runs none.
    if (s.trainSystem == SYSTEM_NONE) {
        runNoSystemCheck(s, f);
    } else if (atcInCharge) [[likely]] {
        runAtcStage(s, f, curve);
    }
    // TASC raises the brake over what protection asked; the ATO then sees both brakes and the
    // TASC pattern of this frame, so it stops powering while either brakes.
    runTascStage(s, f, pattern);
    runAtoStage(s, f);
    // After the ATO stage, so that a start sets ATO_ACCELERATE for the ATO stage of the next frame.
    runAtoStartStage(s, f);
    runVigilanceStage(s, f);
    runDoorsOpenHold(s, f);
    // The holds assign the brake outright, so the later one wins: cab off over doors open, the
    // reverser hold over both, and the stowed controller over everything.
    runCabActivationStage(s, f);
    runSpeedCutAndReverserHold(s, f);
    runAnnouncementStage(s, f);
    runCabServicesStage(s, f);
    runCountdownStage(s, f);
    runTbcStowedHold(s, f);
    // The distances move after every stage has used last frame's values.
    integrateDistance(s, f);
    // The lamps show the handles as every stage left them, before power is cleared under brake.
    runProtectionIndicationsStage(s, f);
    flushSoundCues(s, f);
    if (f.handles.brake != 0) f.handles.power = 0;
    s.lastTime = vehicle.time;
    return f.handles;
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)

[[gnu::flatten]] Handles runFrameSse2(PluginState& s, const VehicleState& vehicle, int32_t* panel,
                                      int32_t* sound) {
    return frame<resetPanelAndAgeSoundSse2>(s, vehicle, panel, sound);
}

[[gnu::flatten]] __attribute__((target("avx2"))) Handles runFrameAvx2(PluginState& s,
                                                                      const VehicleState& vehicle,
                                                                      int32_t* panel, int32_t* sound) {
    return frame<resetPanelAndAgeSoundAvx2>(s, vehicle, panel, sound);
}

[[gnu::flatten]] __attribute__((target("avx512f"))) Handles runFrameAvx512(PluginState& s,
                                                                           const VehicleState& vehicle,
                                                                           int32_t* panel, int32_t* sound) {
    return frame<resetPanelAndAgeSoundAvx512>(s, vehicle, panel, sound);
}

namespace {

using FrameCycle = Handles (*)(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);

Handles firstFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound);
void firstArrayPass(int32_t* panel, int32_t* sound);

// Which version this CPU runs is settled by the first call, not at load: the library runs no code
// while the host loads it. Atomic only so that test programs may run plug-in states on several
// threads; reading it costs a plain load.
constinit std::atomic<FrameCycle> g_frame{firstFrame};
constinit std::atomic<ArrayPass> g_arrayPass{firstArrayPass};

/// The widest version worth running here: AVX-512 only where it costs the CPU no clock.
bool wantsAvx512() { return cpuHasAvx512() && cpuRunsAvx512AtFullClock(); }

Handles firstFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound) {
    const FrameCycle cycle = wantsAvx512() ? runFrameAvx512 : cpuHasAvx2() ? runFrameAvx2 : runFrameSse2;
    g_frame.store(cycle, std::memory_order_relaxed);
    return cycle(s, vehicle, panel, sound);
}

void firstArrayPass(int32_t* panel, int32_t* sound) {
    const ArrayPass pass = wantsAvx512()  ? resetPanelAndAgeSoundAvx512
                           : cpuHasAvx2() ? resetPanelAndAgeSoundAvx2
                                          : resetPanelAndAgeSoundSse2;
    g_arrayPass.store(pass, std::memory_order_relaxed);
    pass(panel, sound);
}

}  // namespace

void resetPanelAndAgeSound(int32_t* panel, int32_t* sound) {
    g_arrayPass.load(std::memory_order_relaxed)(panel, sound);
}

Handles runFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound) {
    return g_frame.load(std::memory_order_relaxed)(s, vehicle, panel, sound);
}

#else

Handles runFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound) {
    return frame<resetPanelAndAgeSoundPlain>(s, vehicle, panel, sound);
}

#endif

}  // namespace railcab
