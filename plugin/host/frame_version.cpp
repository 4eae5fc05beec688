// Which compiled version of the frame a CPU runs, from what the CPU says about itself.
#include "host/frame_version.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace railcab {

namespace {

// The bits of the answers the choice reads (as <cpuid.h> names them, written out here so that
// the choice builds and is tested on every machine).
constexpr unsigned kLeaf1Osxsave = 1u << 27;
constexpr unsigned kLeaf1Avx = 1u << 28;
constexpr unsigned kLeaf7Avx2 = 1u << 5;
/// XCR0's SSE (bit 1) and AVX (bit 2) register state.
constexpr uint64_t kSseAndAvxState = 0x6;

}  // namespace

FrameVersion chooseFrameVersion(const CpuAnswers& cpu) {
    if (cpu.highestLeaf < 7) return FrameVersion::Sse2;
    if ((cpu.leaf1Ecx & kLeaf1Osxsave) == 0 || (cpu.leaf1Ecx & kLeaf1Avx) == 0) return FrameVersion::Sse2;
    if ((cpu.savedState & kSseAndAvxState) != kSseAndAvxState) return FrameVersion::Sse2;
    return (cpu.leaf7Ebx & kLeaf7Avx2) != 0 ? FrameVersion::Avx2 : FrameVersion::Sse2;
}

#if defined(__x86_64__) || defined(__i386__)

// <cpuid.h> gives them, and __get_cpuid_max, as int in one compiler and unsigned in another.
static_assert(kLeaf1Osxsave == static_cast<unsigned>(bit_OSXSAVE) &&
              kLeaf1Avx == static_cast<unsigned>(bit_AVX) && kLeaf7Avx2 == static_cast<unsigned>(bit_AVX2));

CpuAnswers askThisCpu() {
    CpuAnswers cpu{0, 0, 0, 0};
    // 0 where the CPU has no cpuid at all (the 32-bit DLL on the oldest CPUs).
    cpu.highestLeaf = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (cpu.highestLeaf >= 1) {
        __cpuid(1, a, b, c, d);
        cpu.leaf1Ecx = c;
    }
    if ((cpu.leaf1Ecx & kLeaf1Osxsave) != 0) {
        unsigned low = 0;
        unsigned high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        cpu.savedState = (static_cast<uint64_t>(high) << 32) | low;
    }
    if (cpu.highestLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        cpu.leaf7Ebx = b;
    }
    return cpu;
}

FrameVersion frameVersionHere() { return chooseFrameVersion(askThisCpu()); }

#endif

const char* frameVersionName(FrameVersion version) { return version == FrameVersion::Avx2 ? "AVX2" : "SSE2"; }

}  // namespace railcab
