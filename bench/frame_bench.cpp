// What one Elapse frame costs, beside the two things it cannot beat: storing the 512 slots of the
// panel and sound arrays once (the physical limit of writing the whole panel and ageing every
// sound slot), and the plain loops that clear the panel and age the sound commands. After the
// run it prints each frame's cost as a multiple of both references.
//
// Each frame benchmark drives a train into one situation, then runs frames from a snapshot of
// that state: a batch of kBatch frames at 20 ms with a gently varying speed, after which the
// state is put back, so every iteration measures the same kind of frame. The host's sound
// array carries over from frame to frame as a host keeps it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cab/doors.h"
#include "cab/keys.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "host/state.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "trackside/beacon.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using railcab::PluginState;

constexpr int kBatch = 1024;
constexpr int32_t kFrameMs = 20;

struct alignas(64) HostArrays {
    int32_t panel[railcab::kSlotCount];
    int32_t sound[railcab::kSlotCount];
};

/// Where the benchmarks keep the host's arrays and the plug-in state: one page, the arrays in
/// its first half and the state in the second, the same in every run. A load from the state at
/// the same offset within a page as an array slot just stored waits for that store (4K
/// aliasing), so left to the stack the figures would move with each run's address layout.
struct alignas(4096) Memory {
    HostArrays arrays;
    PluginState s;
};
static_assert(sizeof(HostArrays) + sizeof(PluginState) <= 4096);
Memory g_memory;

/// A driver at the cab: calls events and runs frames while setting a situation up.
struct Setup {
    PluginState s{};
    HostArrays arrays{};
    int32_t time = 0;

    void frames(int n, float speed) {
        for (int i = 0; i < n; ++i) {
            time += kFrameMs;
            railcab::VehicleState vs{};
            vs.speed = speed;
            vs.time = time;
            railcab::runFrame(s, vs, arrays.panel, arrays.sound);
        }
    }
    void key(int32_t k) {
        railcab::keyDown(s, k);
        frames(1, 0.0f);
        railcab::keyUp(s, k);
    }
    void beacon(int32_t type, int32_t data) {
        railcab::setBeaconData(s, railcab::BeaconData{type, 0, 0.0f, data});
    }

    /// Vehicle spec, a run started with everything off, master switch in, cab on, ATC, and
    /// the controller taken from stowed.
    void cabUnderAtc() {
        railcab::setVehicleSpec(s, railcab::VehicleSpec{8, 5, 2, 4, 8});
        railcab::initialize(s, 1);
        frames(2, 0.0f);
        key(railcab::KEY_MASTER_SWITCH);
        key(railcab::KEY_MODE_UP);  // cab on
        key(railcab::KEY_MODE_UP);  // ATC
        railcab::setReverser(s, 1);
        railcab::setBrake(s, 8);
        key(railcab::KEY_CONTROLLER);
        // A 999 m section at 80 km/h with 70 km/h announced, under a clear signal.
        beacon(railcab::BEACON_ATC_SECTION, 999808070);
        railcab::setSignal(s, 107);
    }
};

/// The ATO driving under ATC towards a stopping point 2 km ahead, TASC watching its pattern.
Setup atoRunWithTasc() {
    Setup u;
    u.cabUnderAtc();
    u.key(railcab::KEY_MODE_UP);  // ATO, idle until the start
    railcab::keyDown(u.s, railcab::KEY_ATO_START_1);
    railcab::keyDown(u.s, railcab::KEY_ATO_START_2);
    u.frames(200, 0.0f);
    railcab::keyUp(u.s, railcab::KEY_ATO_START_1);
    railcab::keyUp(u.s, railcab::KEY_ATO_START_2);
    u.beacon(railcab::BEACON_STOPPING_POINT, 2000);
    u.frames(100, 55.0f);
    return u;
}

/// The driver driving by hand after the doors closed, the departure countdown running down.
Setup manualWithCountdown() {
    Setup u;
    u.cabUnderAtc();
    u.beacon(railcab::BEACON_ORIGIN_COUNTDOWN, 1);
    railcab::doorOpen(u.s);
    u.frames(10, 0.0f);
    railcab::doorClose(u.s);
    railcab::setBrake(u.s, 0);
    railcab::setPower(u.s, 3);
    u.frames(10, 20.0f);
    return u;
}

/// An automatic announcement and a radio message running, the PA and radio lamps blinking.
Setup announcementsRunning() {
    Setup u;
    u.cabUnderAtc();
    u.beacon(railcab::BEACON_ANNOUNCEMENT, 199999);  // automatic, 99.999 s
    u.beacon(railcab::BEACON_ANNOUNCEMENT, 399999);  // radio, 99.999 s
    railcab::setBrake(u.s, 0);
    railcab::setPower(u.s, 2);
    u.frames(10, 30.0f);
    return u;
}

/// Loaded and specified, nothing switched on: the cheapest frame.
Setup cabOff() {
    Setup u;
    railcab::setVehicleSpec(u.s, railcab::VehicleSpec{8, 5, 2, 4, 8});
    railcab::initialize(u.s, 1);
    u.frames(2, 0.0f);
    return u;
}

/// Speeds of one batch: a slow swing of a few km/h around `base`, as a host reports them.
std::vector<float> speedTrace(float base) {
    std::vector<float> v(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        v[static_cast<size_t>(i)] = base + 3.0f * static_cast<float>(std::sin(static_cast<double>(i) * 0.02));
    }
    return v;
}

void runFrames(benchmark::State& st, Setup (*make)(), float speed) {
    const Setup setup = make();
    PluginState& s = g_memory.s;
    HostArrays& arrays = g_memory.arrays;
    s = setup.s;
    arrays = setup.arrays;
    const std::vector<float> speeds = speedTrace(speed);
    railcab::VehicleState vs{};
    int i = 0;
    for (auto _ : st) {
        if (i == kBatch) {
            s = setup.s;
            i = 0;
        }
        vs.speed = speeds[static_cast<size_t>(i)];
        vs.time = setup.time + kFrameMs * (i + 1);
        railcab::Handles h = railcab::runFrame(s, vs, arrays.panel, arrays.sound);
        benchmark::DoNotOptimize(h);
        benchmark::ClobberMemory();
        ++i;
    }
}

void BM_Frame_AtoUnderAtcWithTasc(benchmark::State& st) { runFrames(st, atoRunWithTasc, 55.0f); }
void BM_Frame_ManualWithCountdown(benchmark::State& st) { runFrames(st, manualWithCountdown, 20.0f); }
void BM_Frame_AnnouncementsRunning(benchmark::State& st) { runFrames(st, announcementsRunning, 30.0f); }
void BM_Frame_CabOff(benchmark::State& st) { runFrames(st, cabOff, 0.0f); }

/// The physical limit: the 512 slots stored once. Measured three ways (the C library's memset,
/// the baseline SSE2 16-byte stores, and the string store instruction); the cheapest is the limit.
void BM_StoreLimit_Memset(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        std::memset(arrays.panel, 0, sizeof arrays.panel);
        std::memset(arrays.sound, 2, sizeof arrays.sound);
        benchmark::ClobberMemory();
    }
}

#if defined(__SSE2__)
void BM_StoreLimit_Sse2(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi32(railcab::SOUND_CMD_UNCHANGED);
        for (int i = 0; i < railcab::kSlotCount; i += 4) {
            _mm_store_si128(reinterpret_cast<__m128i*>(arrays.panel + i), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(arrays.sound + i), two);
        }
        benchmark::ClobberMemory();
    }
}
#endif

#if defined(__x86_64__)
void BM_StoreLimit_RepStos(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        void* dst = arrays.panel;
        size_t words = sizeof arrays / 8;
        asm volatile("rep stosq" : "+D"(dst), "+c"(words) : "a"(uint64_t{0}) : "memory");
        benchmark::ClobberMemory();
    }
}
#endif

/// The straightforward array work of a frame: clear the panel, age every sound command.
void BM_PlainLoops(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        for (int32_t& v : arrays.panel)
            v = 0;
        for (int32_t& v : arrays.sound)
            v = v == railcab::SOUND_CMD_CONTINUOUS ? railcab::SOUND_CMD_STOP : railcab::SOUND_CMD_UNCHANGED;
        benchmark::ClobberMemory();
    }
}

/// The frame's own array pass alone.
void BM_ArrayPass(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        railcab::resetPanelAndAgeSound(arrays.panel, arrays.sound);
        benchmark::ClobberMemory();
    }
}

/// The fastest repetition, reported beside mean and median: on a shared machine noise only adds.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define RAILCAB_BENCHMARK(fn) BENCHMARK(fn)->ComputeStatistics("min", fastest)

RAILCAB_BENCHMARK(BM_StoreLimit_Memset);
#if defined(__SSE2__)
RAILCAB_BENCHMARK(BM_StoreLimit_Sse2);
#endif
#if defined(__x86_64__)
RAILCAB_BENCHMARK(BM_StoreLimit_RepStos);
#endif
RAILCAB_BENCHMARK(BM_PlainLoops);
RAILCAB_BENCHMARK(BM_ArrayPass);
RAILCAB_BENCHMARK(BM_Frame_AtoUnderAtcWithTasc);
RAILCAB_BENCHMARK(BM_Frame_ManualWithCountdown);
RAILCAB_BENCHMARK(BM_Frame_AnnouncementsRunning);
RAILCAB_BENCHMARK(BM_Frame_CabOff);

/// The console report, and then every benchmark as a multiple of the two references. With
/// repetitions each benchmark counts with its fastest one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool min = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!r.error_occurred && (min || single))
                fastest_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double limit = 0.0;
        for (const auto& [name, ns] : fastest_) {
            if (name.rfind("BM_StoreLimit", 0) == 0 && (limit == 0.0 || ns < limit)) limit = ns;
        }
        const auto loops = fastest_.find("BM_PlainLoops");
        if (limit == 0.0 || loops == fastest_.end()) return;
        std::printf("\nstore limit %.2f ns (the cheapest BM_StoreLimit), plain loops %.2f ns\n", limit,
                    loops->second);
        std::printf("%-32s %10s %10s %10s\n", "benchmark", "ns", "x store", "x loops");
        for (const auto& [name, ns] : fastest_) {
            std::printf("%-32s %10.2f %10.3f %10.3f\n", name.c_str(), ns, ns / limit, ns / loops->second);
        }
    }

private:
    std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
