// The array pass: the panel cleared and the sound commands aged, the first thing a frame does to
// the host's arrays.
#pragma once

#include <cstdint>

#include "core/records.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace railcab {

// A slot that held 0 (a sound sounding continuously) becomes -10000 (stop), unless a stage writes
// it again this frame; every other slot becomes 2 (leave it as it is playing). Both arrays are
// written whole every frame, and the pass is a good part of a frame: a frame's time follows the
// number of instructions it issues, and the pass is some 130 of them with AVX2 and about 400 with
// SSE2 (a load, a compare, an and, an xor and two stores for every four slots), against some 400
// for all the stages under ATC. So each version works with the widest registers it has and is
// written out in full, since the counting of a loop would cost more than some of its stores.

#if defined(__x86_64__) || defined(__i386__)

/// The pass for every x86 CPU the plug-in runs on, the 32-bit DLL's oldest included.
inline void resetPanelAndAgeSoundSse2(int32_t* panel, int32_t* sound) {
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

/// The pass for CPUs with AVX2: eight slots an instruction, and a blend in place of the and and
/// the xor.
__attribute__((target("avx2"))) inline void resetPanelAndAgeSoundAvx2(int32_t* panel, int32_t* sound) {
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

#else

/// The pass where the plug-in's logic runs on other CPUs (the web page's WebAssembly).
inline void resetPanelAndAgeSoundPlain(int32_t* panel, int32_t* sound) {
    for (int i = 0; i < kSlotCount; ++i) {
        panel[i] = 0;
        sound[i] = sound[i] == SOUND_CMD_CONTINUOUS ? SOUND_CMD_STOP : SOUND_CMD_UNCHANGED;
    }
}

#endif

}  // namespace railcab
