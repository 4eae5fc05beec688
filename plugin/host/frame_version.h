// Which compiled version of the frame a CPU runs, from what the CPU says about itself.
#pragma once

#include <cstdint>

namespace railcab {

/// The versions of the frame: the one every x86 CPU runs (SSE2), and the one for CPUs with AVX2.
/// Both compute the same bit for bit; the AVX2 one clears and ages the host's arrays 32 bytes at
/// a time.
enum class FrameVersion { Sse2, Avx2 };

/// What a CPU answers, as far as the choice goes.
struct CpuAnswers {
    unsigned highestLeaf;  ///< cpuid leaf 0, eax: the highest basic leaf (0 without cpuid)
    unsigned leaf1Ecx;     ///< cpuid leaf 1, ecx: AVX and OSXSAVE among others (0 where absent)
    unsigned leaf7Ebx;     ///< cpuid leaf 7 subleaf 0, ebx: AVX2 among others (0 where absent)
    /// XCR0, the register state the operating system saves on a task switch; 0 where the CPU
    /// has no OSXSAVE, since only then may it be read.
    uint64_t savedState;
};

/// The version for a CPU that answers `cpu`: AVX2 where the CPU has AVX and AVX2 and the
/// operating system saves the SSE and AVX registers (without that the upper halves of the wide
/// registers would be lost on a task switch), SSE2 everywhere else.
FrameVersion chooseFrameVersion(const CpuAnswers& cpu);

#if defined(__x86_64__) || defined(__i386__)
/// This CPU's answers: cpuid's leaves, and XCR0 only where leaf 1 says OSXSAVE.
CpuAnswers askThisCpu();

/// The version this CPU runs: chooseFrameVersion(askThisCpu()).
FrameVersion frameVersionHere();
#endif

/// "SSE2" or "AVX2".
const char* frameVersionName(FrameVersion version);

}  // namespace railcab
