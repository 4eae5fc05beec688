// What one Elapse frame costs in five situations, beside the least any frame can cost: storing the
// 512 slots of the panel and sound arrays once. That limit is measured in the same run with the
// baseline SSE2 16-byte stores every x86 build may use, and with the widest stores this CPU has
// (AVX2, AVX-512), so the report says how far each frame is from both.
//
// Each frame benchmark drives a train into its situation, checks that 1024 frames from there keep
// it in that situation, and then runs frames from the saved state: 1024 frames at 20 ms with a
// gently varying speed, after which the state is put back, so every iteration measures the same
// kind of frame. The host's sound array carries over from frame to frame as a host keeps it.
// Every benchmark is repeated and counts with its median repetition.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cab/doors.h"
#include "cab/keys.h"
#include "core/state.h"
#include "host/array_pass.h"
#include "host/frame.h"
#include "host/frame_version.h"
#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "trackside/beacon.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RAILCAB_BENCH_X86 1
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

/// Speeds of one batch: a slow swing of a few km/h around `base`, as a host reports them.
std::vector<float> speedTrace(float base) {
    std::vector<float> v(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        v[static_cast<size_t>(i)] = base + 3.0f * static_cast<float>(std::sin(static_cast<double>(i) * 0.02));
    }
    return v;
}

/// A driver at the cab: calls events and runs frames while setting a situation up.
struct Setup {
    PluginState s{};
    HostArrays arrays{};
    int32_t time = 0;

    void frames(int n, float speed) {
        for (int i = 0; i < n; ++i)
            frame(speed);
    }
    void frame(float speed) {
        time += kFrameMs;
        railcab::VehicleState vs{};
        vs.speed = speed;
        vs.time = time;
        railcab::runFrame(s, vs, arrays.panel, arrays.sound);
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

/// One situation: how the train gets there, the speed it runs at, and what must still hold after
/// a batch of frames from the saved state.
struct Scenario {
    Setup (*make)();
    float speed;
    bool (*holds)(const PluginState&);
    const char* situation;
};

/// Driving by hand under ATC towards a stopping point 2 km ahead: the ATC braking curve and the
/// TASC pattern are both worked out every frame.
Setup atcWithTasc() {
    Setup u;
    u.cabUnderAtc();
    railcab::setBrake(u.s, 0);
    railcab::setPower(u.s, 3);
    u.beacon(railcab::BEACON_STOPPING_POINT, 2000);
    u.frames(100, 50.0f);
    return u;
}
bool atcWithTascHolds(const PluginState& s) {
    return s.trainSystem == railcab::SYSTEM_ATC && s.atoState == railcab::ATO_DISABLED &&
           s.atcState == railcab::ATC_NORMAL && s.tascState == railcab::TASC_PATTERN &&
           s.atcRemainingSectionLength > 0.0f;
}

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
bool atoRunWithTascHolds(const PluginState& s) {
    return s.trainSystem == railcab::SYSTEM_ATC &&
           (s.atoState == railcab::ATO_ACCELERATE || s.atoState == railcab::ATO_CRUISE) &&
           s.tascEnabled != 0 && s.tascState == railcab::TASC_PATTERN && s.atcRemainingSectionLength > 0.0f;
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
bool manualWithCountdownHolds(const PluginState& s) {
    return s.trainSystem == railcab::SYSTEM_ATC && s.atoState == railcab::ATO_DISABLED &&
           s.CountdownLightState != railcab::CountdownLight_Off && s.trainDoorsOpen == 0;
}

/// An automatic announcement and a radio message running, the PA and radio lamps blinking.
Setup announcementsRunning() {
    Setup u;
    // Away from the origin, so that no origin announcement cuts in when the cab comes on.
    u.beacon(railcab::BEACON_ORIGIN_COUNTDOWN, 0);
    u.cabUnderAtc();
    u.beacon(railcab::BEACON_ANNOUNCEMENT, 199999);  // automatic, 99.999 s
    u.beacon(railcab::BEACON_ANNOUNCEMENT, 399999);  // radio, 99.999 s
    railcab::setBrake(u.s, 0);
    railcab::setPower(u.s, 2);
    u.frames(10, 30.0f);
    return u;
}
bool announcementsRunningHold(const PluginState& s) {
    return s.PAState == railcab::PA_AUTO && s.RadioState == railcab::RADIO_BROADCAST;
}

/// Loaded and specified, nothing switched on: the cheapest frame.
Setup cabOff() {
    Setup u;
    railcab::setVehicleSpec(u.s, railcab::VehicleSpec{8, 5, 2, 4, 8});
    railcab::initialize(u.s, 1);
    u.frames(2, 0.0f);
    return u;
}
bool cabOffHolds(const PluginState& s) { return s.CABState == railcab::CAB_OFF; }

/// The five situations, each under the name its benchmarks carry.
const std::pair<const char*, Scenario> kScenarios[] = {
    {"AtcWithTasc", {atcWithTasc, 50.0f, atcWithTascHolds, "manual under ATC, TASC pattern"}},
    {"AtoUnderAtcWithTasc", {atoRunWithTasc, 55.0f, atoRunWithTascHolds, "ATO under ATC, TASC pattern"}},
    {"ManualWithCountdown", {manualWithCountdown, 20.0f, manualWithCountdownHolds, "countdown running"}},
    {"AnnouncementsRunning",
     {announcementsRunning, 30.0f, announcementsRunningHold, "announcements running"}},
    {"CabOff", {cabOff, 0.0f, cabOffHolds, "cab off"}},
};

using FrameCycle = railcab::Handles (*)(PluginState&, const railcab::VehicleState&, int32_t*, int32_t*);

void runFrames(benchmark::State& st, const Scenario& scenario, FrameCycle runFrame) {
    const Setup setup = scenario.make();
    const std::vector<float> speeds = speedTrace(scenario.speed);
    PluginState& s = g_memory.s;
    HostArrays& arrays = g_memory.arrays;
    railcab::VehicleState vs{};

    // One batch from the saved state must end in the same situation, or the figures would mix
    // frames of another kind.
    s = setup.s;
    arrays = setup.arrays;
    for (int i = 0; i < kBatch; ++i) {
        vs.speed = speeds[static_cast<size_t>(i)];
        vs.time = setup.time + kFrameMs * (i + 1);
        runFrame(s, vs, arrays.panel, arrays.sound);
    }
    if (!scenario.holds(s)) {
        st.SkipWithError(
            (std::string("the train leaves its situation within a batch: ") + scenario.situation).c_str());
        return;
    }

    s = setup.s;
    arrays = setup.arrays;
    int i = 0;
    for (auto _ : st) {
        if (i == kBatch) {
            s = setup.s;
            i = 0;
        }
        vs.speed = speeds[static_cast<size_t>(i)];
        vs.time = setup.time + kFrameMs * (i + 1);
        railcab::Handles h = runFrame(s, vs, arrays.panel, arrays.sound);
        benchmark::DoNotOptimize(h);
        benchmark::ClobberMemory();
        ++i;
    }
}

#if defined(RAILCAB_BENCH_X86)

/// The frame's own array pass alone, in the version this CPU runs: clear the panel, age every
/// sound command.
void BM_ArrayPass(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    const auto pass = railcab::frameVersionHere() == railcab::FrameVersion::Avx2
                          ? railcab::resetPanelAndAgeSoundAvx2
                          : railcab::resetPanelAndAgeSoundSse2;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        pass(arrays.panel, arrays.sound);
        benchmark::ClobberMemory();
    }
}

// The store limits: the panel's 256 slots stored with 0 and the sound's 256 with 2, with aligned
// stores of one width written out one after another (a loop's own counting would cost more than
// some of the stores), and nothing else. No frame can write both arrays for less.

void BM_StoreLimit_Sse2(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi32(railcab::SOUND_CMD_UNCHANGED);
#pragma GCC unroll 64
        for (int i = 0; i < railcab::kSlotCount; i += 4) {
            _mm_store_si128(reinterpret_cast<__m128i*>(arrays.panel + i), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(arrays.sound + i), two);
        }
        benchmark::ClobberMemory();
    }
}

__attribute__((target("avx2"))) void BM_StoreLimit_Avx2(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i two = _mm256_set1_epi32(railcab::SOUND_CMD_UNCHANGED);
#pragma GCC unroll 32
        for (int i = 0; i < railcab::kSlotCount; i += 8) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(arrays.panel + i), zero);
            _mm256_store_si256(reinterpret_cast<__m256i*>(arrays.sound + i), two);
        }
        benchmark::ClobberMemory();
    }
}

__attribute__((target("avx512f"))) void BM_StoreLimit_Avx512(benchmark::State& st) {
    HostArrays& arrays = g_memory.arrays;
    for (auto _ : st) {
        benchmark::DoNotOptimize(arrays.panel);
        const __m512i zero = _mm512_setzero_si512();
        const __m512i two = _mm512_set1_epi32(railcab::SOUND_CMD_UNCHANGED);
#pragma GCC unroll 16
        for (int i = 0; i < railcab::kSlotCount; i += 16) {
            _mm512_store_si512(arrays.panel + i, zero);
            _mm512_store_si512(arrays.sound + i, two);
        }
        benchmark::ClobberMemory();
    }
}

#endif

constexpr const char* kSse2Limit = "BM_StoreLimit_Sse2";
constexpr const char* kLimitPrefix = "BM_StoreLimit_";

/// The console report, and then every benchmark as a multiple of the SSE2 store limit and of the
/// wide-store limit: the cheapest of the limits with stores wider than SSE2's (on some CPUs
/// AVX-512 stores write no more bytes per cycle than AVX2 ones). Each benchmark counts with its
/// median repetition, or its one run without repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    /// `order`: the benchmarks in the order the table lists them.
    explicit RatioReporter(std::vector<std::string> order) : order_(std::move(order)) {}

    bool failed() const { return failed_; }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) {
                failed_ = true;
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single) {
                ns_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto sse2 = ns_.find(kSse2Limit);
        if (sse2 == ns_.end()) return;
        std::string wide = kSse2Limit;
        for (const auto& [name, ns] : ns_) {
            if (name.rfind(kLimitPrefix, 0) == 0 && ns < ns_[wide]) wide = name;
        }
        std::printf(
            "\nstore limit for the 512 slots: SSE2 %.2f ns; with the widest stores that pay (%s) %.2f ns\n",
            sse2->second, wide.c_str() + std::strlen(kLimitPrefix), ns_[wide]);
        std::printf("%-32s %10s %12s %12s\n", "benchmark", "ns", "x SSE2 limit", "x wide limit");
        for (const std::string& name : order_) {
            if (ns_.find(name) == ns_.end()) continue;
            const double ns = ns_[name];
            std::printf("%-32s %10.2f %12.3f %12.3f\n", name.c_str(), ns, ns / sse2->second, ns / ns_[wide]);
        }
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, double> ns_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Nine repetitions, aggregates only, unless the command line says otherwise: its flags come
    // later and win.
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=9";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    // Repetitions of all benchmarks in a random order, so that a spell of load on a shared machine
    // falls on all of them alike rather than on the few that ran through it.
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions);
    args.push_back(aggregatesOnly);
    args.push_back(interleaving);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    std::vector<std::string> order;
    const auto add = [&order](std::string name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn);
        order.push_back(std::move(name));
    };
#if defined(RAILCAB_BENCH_X86)
    // The limits first, then the frames beside them; the wider stores only where this CPU and
    // its operating system have them.
    add(kSse2Limit, BM_StoreLimit_Sse2);
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) add("BM_StoreLimit_Avx2", BM_StoreLimit_Avx2);
    if (__builtin_cpu_supports("avx512f")) add("BM_StoreLimit_Avx512", BM_StoreLimit_Avx512);
    add("BM_ArrayPass", BM_ArrayPass);
#endif
    for (const auto& [name, scenario] : kScenarios) {
        add(std::string("BM_Frame_") + name,
            [&sc = scenario](benchmark::State& st) { runFrames(st, sc, railcab::runFrame); });
    }
#if defined(RAILCAB_BENCH_X86)
    // Where the frame runs its AVX2 version, the version every x86 CPU runs as well, for what a
    // CPU without AVX2 gets.
    if (railcab::frameVersionHere() == railcab::FrameVersion::Avx2) {
        for (const auto& [name, scenario] : kScenarios) {
            add(std::string("BM_FrameSse2_") + name,
                [&sc = scenario](benchmark::State& st) { runFrames(st, sc, railcab::runFrameSse2); });
        }
    }
#endif

    RatioReporter reporter(order);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A scenario that left its situation is a failure, so a short run in CI keeps them honest.
    return reporter.failed() ? 1 : 0;
}
