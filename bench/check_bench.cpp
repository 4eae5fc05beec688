// `railcab check` of a long line: a generated 100 km route with 2000 beacons (an ATC section every
// 500 m, and at each of its 50 stations a stopping point, a station announcement, a countdown
// arming and the rest of a station's beacons), read from its file, checked and printed, as the
// command does it with --no-run; the same with the ATC route speed table; and with the run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "check/checks.h"

namespace {

constexpr int kStations = 50;
constexpr double kStationSpacing = 2000.0;  // m: 50 stations over 100 km

std::string beacon(double at, const std::string& body) {
    char head[64];
    std::snprintf(head, sizeof head, "[[route.beacon]]\nat = %.1f\n", at);
    return head + body + "\n";
}

/// A clean line: the checks find nothing, so the time is the reading and the checking itself.
std::string longRoute(int& beacons) {
    std::string text = R"(title = "100 km, 50 stations, 2000 beacons"
[train]
brake_notches = 8
power_notches = 5
cars = 6
power_acceleration = [0.8, 1.5, 2.2, 2.8, 3.3]
brake_deceleration = [0.2, 0.8, 1.3, 1.8, 2.3, 2.8, 3.3, 3.8]
emergency_deceleration = 4.5
[run]
duration = 86400.0
[[route.section]]
from = 0.0
aspect = 110
)";
    beacons = 0;
    const auto add = [&](double at, const std::string& body) {
        text += beacon(at, body);
        ++beacons;
    };
    add(0.0, "kind = \"origin_departure\"");
    for (int s = 0; s < kStations; ++s) {
        const double from = s * kStationSpacing;
        const double stop = from + kStationSpacing;
        // Four sections of 500 m; the last falls to 45 km/h at the platform, the next starts again.
        for (int k = 0; k < 4; ++k) {
            add(from + 500.0 * k, k < 3 ? "type = 7\ndata = 500707070" : "type = 7\ndata = 500704545");
        }
        add(stop - 500.0, "kind = \"stopping_point\"\ndistance = 500");
        add(stop - 400.0, "kind = \"announcement\"\nannouncement = \"station\"\nlength = 8000");
        add(stop - 300.0, "kind = \"countdown_arming\"");
        // The rest of a station's equipment, spread over the stretch: 33 beacons every 45 m (32 at
        // the first, which has the origin departure).
        for (int k = 0; k < (s == 0 ? 32 : 33); ++k) {
            const double at = from + 10.0 + 45.0 * k;
            switch (k % 4) {
                case 0:
                    add(at, "kind = \"cctv\"\npicture = \"tube\"");
                    break;
                case 1:
                    add(at, "kind = \"power_rail\"\nrail = \"on\"");
                    break;
                case 2:
                    add(at, "kind = \"whistle\"\npermission = \"on\"");
                    break;
                default:
                    add(at, "type = 4\ndata = 1");
                    break;
            }
        }
        char st[128];
        std::snprintf(st, sizeof st, "[[route.stop]]\nname = \"Station %d\"\nat = %.1f\ntolerance = 0.5\n",
                      s + 1, stop);
        text += st;
    }
    // The cab brought up as a driver does, then the ATO started at each station.
    text += "[[driver]]\ntime = 0.5\nreverser = 1\n[[driver]]\ntime = 1.0\nkey = \"master_switch\"\n";
    for (const char* at : {"2.0", "3.0", "4.0"})
        text += std::string("[[driver]]\ntime = ") + at + "\nkey = \"mode_up\"\n";
    text += "[[driver]]\ntime = 6.0\nato_start = true\n";
    for (int s = 0; s + 1 < kStations; ++s) {
        char d[96];
        std::snprintf(d, sizeof d, "[[driver]]\nafter_stop = \"Station %d\"\ndelay = 3.0\nato_start = true\n",
                      s + 1);
        text += d;
    }
    return text;
}

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void checkLongRoute(benchmark::State& state, bool profile, bool run) {
    int beacons = 0;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("railcab_check_bench_" + std::to_string(getpid()) + ".toml"))
                                 .string();
    std::ofstream(path, std::ios::binary) << longRoute(beacons);
    NullBuffer nothing;
    std::ostream sink(&nothing);
    const railcab::check::CheckCommand command{{path}, true, profile, !run};
    for (auto _ : state) {
        const int status = railcab::check::runCheckCommand(command, sink, sink);
        if (status != railcab::check::kCheckPassed) {
            state.SkipWithError("the generated route does not check clean");
            break;
        }
    }
    state.counters["beacons"] = beacons;
    std::filesystem::remove(path);
}

void BM_CheckLongRoute(benchmark::State& state) { checkLongRoute(state, false, false); }
void BM_CheckLongRouteWithProfile(benchmark::State& state) { checkLongRoute(state, true, false); }
/// The same with the run, as `railcab check` makes it by default: 100 km under the ATO.
void BM_CheckLongRouteWithTheRun(benchmark::State& state) { checkLongRoute(state, false, true); }

BENCHMARK(BM_CheckLongRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLongRouteWithProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLongRouteWithTheRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
