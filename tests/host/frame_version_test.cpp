// Which version of the frame a CPU runs: the choice from the CPU's answers, and the choice on the
// CPU this test runs on (scripts/test.sh runs it under emulated CPUs too).
#include "host/frame_version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace railcab {
namespace {

// Leaf 1 ecx and leaf 7 ebx as real CPUs answer them, and the saved-state masks of XCR0.
constexpr unsigned kNehalemLeaf1 = 0x0098e3fd;      // SSE4.2, no AVX, no OSXSAVE
constexpr unsigned kSandyBridgeLeaf1 = 0x1fbae3ff;  // AVX and OSXSAVE
constexpr unsigned kSandyBridgeLeaf7 = 0x00000000;
constexpr unsigned kHaswellLeaf1 = 0x7ffafbff;  // AVX, OSXSAVE, FMA, F16C
constexpr unsigned kHaswellLeaf7 = 0x000027ab;  // AVX2, BMI1, BMI2
constexpr unsigned kOsxsave = 1u << 27;
constexpr unsigned kAvx = 1u << 28;
constexpr unsigned kAvx2 = 1u << 5;
constexpr uint64_t kSseAvxSaved = 0x7;    // x87, SSE, AVX
constexpr uint64_t kSseOnlySaved = 0x3;   // x87, SSE: an operating system from before AVX
constexpr uint64_t kAvx512Saved = 0xe7;   // x87, SSE, AVX, the mask and 512-bit registers
constexpr uint64_t kAvxWithoutSse = 0x5;  // x87, AVX, not SSE

struct CpuCase {
    const char* cpu;
    CpuAnswers answers;
    FrameVersion version;
};

constexpr CpuCase kCpus[] = {
    {"no cpuid (a 486)", {0, 0, 0, 0}, FrameVersion::Sse2},
    {"no AVX (Nehalem)", {11, kNehalemLeaf1, 0, 0}, FrameVersion::Sse2},
    {"AVX without AVX2 (Sandy Bridge)",
     {13, kSandyBridgeLeaf1, kSandyBridgeLeaf7, kSseAvxSaved},
     FrameVersion::Sse2},
    {"AVX2 without OSXSAVE (XSAVE off)",
     {13, kHaswellLeaf1 & ~kOsxsave, kHaswellLeaf7, 0},
     FrameVersion::Sse2},
    // Without OSXSAVE the operating system has not switched XSAVE on, and XCR0 means nothing.
    {"AVX2 without OSXSAVE, a saved-state mask all the same",
     {13, kHaswellLeaf1 & ~kOsxsave, kHaswellLeaf7, kSseAvxSaved},
     FrameVersion::Sse2},
    {"AVX2, the operating system saving only SSE",
     {13, kHaswellLeaf1, kHaswellLeaf7, kSseOnlySaved},
     FrameVersion::Sse2},
    {"AVX2, the operating system saving AVX but not SSE",
     {13, kHaswellLeaf1, kHaswellLeaf7, kAvxWithoutSse},
     FrameVersion::Sse2},
    {"AVX2 with AVX hidden (a hypervisor)",
     {13, kHaswellLeaf1 & ~kAvx, kHaswellLeaf7, kSseAvxSaved},
     FrameVersion::Sse2},
    {"AVX2 bit where leaf 7 is beyond the highest leaf",
     {6, kHaswellLeaf1, kHaswellLeaf7, kSseAvxSaved},
     FrameVersion::Sse2},
    {"AVX2 and the AVX state saved (Haswell)",
     {13, kHaswellLeaf1, kHaswellLeaf7, kSseAvxSaved},
     FrameVersion::Avx2},
    {"AVX2, leaf 7 exactly the highest", {7, kOsxsave | kAvx, kAvx2, kSseAvxSaved}, FrameVersion::Avx2},
    {"AVX-512 and its state saved",
     {13, kHaswellLeaf1, kHaswellLeaf7 | (1u << 16), kAvx512Saved},
     FrameVersion::Avx2},
    {"AVX2 and the upper half of XCR0 set",
     {13, kHaswellLeaf1, kHaswellLeaf7, kSseAvxSaved | (1ull << 62)},
     FrameVersion::Avx2},
};

TEST(FrameVersion, ChosenFromTheCpusAnswers) {
    for (const CpuCase& c : kCpus) {
        EXPECT_STREQ(frameVersionName(chooseFrameVersion(c.answers)), frameVersionName(c.version)) << c.cpu;
    }
}

#if defined(__x86_64__) || defined(__i386__)

TEST(FrameVersion, ThisCpuRunsTheWidestVersionTheCompilerSeesItCanRun) {
    // GCC's own reading of the CPU (cpuid and XCR0, in libgcc) against the plug-in's: under an
    // emulated CPU without AVX2 a wrong choice would die of an illegal instruction later on,
    // and with AVX2 it would cost the frame half its speed.
    __builtin_cpu_init();
    const FrameVersion expected = __builtin_cpu_supports("avx2") ? FrameVersion::Avx2 : FrameVersion::Sse2;
    EXPECT_STREQ(frameVersionName(frameVersionHere()), frameVersionName(expected));
    // Under an emulated CPU its script names the version the CPU must run.
    if (const char* named = std::getenv("RAILCAB_EXPECT_FRAME_VERSION")) {
        EXPECT_STREQ(frameVersionName(frameVersionHere()), named);
    }
    const CpuAnswers here = askThisCpu();
    if ((here.leaf1Ecx & kOsxsave) == 0) {
        EXPECT_EQ(here.savedState, 0u) << "XCR0 read without OSXSAVE";
    }
}

#endif

}  // namespace
}  // namespace railcab
