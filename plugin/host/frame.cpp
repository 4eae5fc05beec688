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
#include "protection/atc_supervision.h"
#include "protection/ato.h"
#include "protection/ato_start.h"
#include "protection/indications.h"
#include "protection/modes.h"
#include "protection/tasc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace railcab {

void resetPanelAndAgeSound(int32_t* panel, int32_t* sound) {
#if defined(__SSE2__)
    // One pass over both arrays, four slots at a time: the panel is zeroed and every sound slot
    // becomes -10000 where it held 0 and 2 elsewhere, without a branch.
    const __m128i zero = _mm_setzero_si128();
    const __m128i unchanged = _mm_set1_epi32(SOUND_CMD_UNCHANGED);
    const __m128i stopXorUnchanged = _mm_set1_epi32(SOUND_CMD_STOP ^ SOUND_CMD_UNCHANGED);
    // Sixteen slots of each array per round, so the loop's own counting stays small beside the stores.
    for (int i = 0; i < kSlotCount; i += 16) {
        for (int j = i; j < i + 16; j += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(panel + j), zero);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sound + j));
            const __m128i wasContinuous = _mm_cmpeq_epi32(v, zero);
            const __m128i aged = _mm_xor_si128(unchanged, _mm_and_si128(wasContinuous, stopXorUnchanged));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sound + j), aged);
        }
    }
#else
    for (int i = 0; i < kSlotCount; ++i) {
        panel[i] = 0;
        sound[i] = sound[i] == SOUND_CMD_CONTINUOUS ? SOUND_CMD_STOP : SOUND_CMD_UNCHANGED;
    }
#endif
}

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
    if ((first | second | third) == 0) return;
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

Handles runFrame(PluginState& s, const VehicleState& vehicle, int32_t* panel, int32_t* sound) {
    resetPanelAndAgeSound(panel, sound);
    Frame f{vehicle.speed,
            vehicle.time,
            satSub(vehicle.time, s.lastTime),
            Handles{s.trainBrakeNotch, s.trainPowerNotch, s.trainReverserPos, 0},
            panel,
            sound};

    // Exactly one protection stage, chosen by the system in charge; ATS-SN in charge runs none.
    if (s.trainSystem == SYSTEM_NONE) {
        runNoSystemCheck(s, f);
    } else if (s.trainSystem == SYSTEM_ATC) {
        runAtcStage(s, f);
    }
    // TASC raises the brake over what protection asked; the ATO then sees both brakes and the
    // TASC pattern of this frame, so it stops powering while either brakes.
    runTascStage(s, f);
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

}  // namespace railcab
