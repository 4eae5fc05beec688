// Reading a scenario, in time linear in its size: the whole reader (`railcab sim`'s loadScenario
// from text in memory) on routes of 10 000 to 1 000 000 beacons, as [[route.beacon]] tables and as
// rows of [route] beacons, and of as many stops (each named,
// so the duplicate-name check runs over all of them), beside the parts it is made of: the size
// and nesting scan, and the TOML parser on its own. The `items_per_second` counter is beacons (or
// stops) read per second.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "scenario/scenario.h"
#include "strict_toml/strict_toml.h"

namespace {

const std::string kTrain = R"([train]
brake_notches = 8
power_notches = 5
power_acceleration = [0.8, 1.5, 2.2, 2.8, 3.3]
brake_deceleration = [0.2, 0.8, 1.3, 1.8, 2.3, 2.8, 3.3, 3.8]
emergency_deceleration = 4.5
)";

/// A route of `count` raw ATC section beacons 5 m apart.
std::string beaconRoute(int64_t count) {
    std::string text = kTrain;
    text.reserve(static_cast<size_t>(count) * 60);
    for (int64_t i = 0; i < count; ++i)
        text += "[[route.beacon]]\nat = " + std::to_string(i * 5) + "\ntype = 7\ndata = 500808070\n\n";
    return text;
}

/// The same beacons as rows of [route] beacons, the form a generator writes.
std::string beaconRowRoute(int64_t count) {
    std::string text = kTrain + "\n[route]\nbeacons = [\n";
    text.reserve(static_cast<size_t>(count) * 26);
    for (int64_t i = 0; i < count; ++i)
        text += "  [" + std::to_string(i * 5) + ", 7, 500808070],\n";
    text += "]\n";
    return text;
}

/// A route of `count` stops 5 m apart, each of its own name, and a driver's action naming the last.
std::string stopRoute(int64_t count) {
    std::string text = kTrain;
    for (int64_t i = 0; i < count; ++i)
        text +=
            "[[route.stop]]\nname = \"S" + std::to_string(i) + "\"\nat = " + std::to_string(i * 5) + "\n\n";
    text += "[[driver]]\nafter_stop = \"S" + std::to_string(count - 1) + "\"\nbrake = 1\n";
    return text;
}

void readWhole(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::string error;
        auto s = railcab::sim::parseScenario(text, "bench.toml", error);
        if (!s) {
            state.SkipWithError(error.substr(0, 200).c_str());
            break;
        }
        benchmark::DoNotOptimize(s->beacons.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadScenario_Beacons(benchmark::State& state) { readWhole(state, beaconRoute(state.range(0))); }
void BM_ReadScenario_BeaconRows(benchmark::State& state) { readWhole(state, beaconRowRoute(state.range(0))); }
void BM_ReadScenario_Stops(benchmark::State& state) { readWhole(state, stopRoute(state.range(0))); }

void BM_ShapeScan_Beacons(benchmark::State& state) {
    const std::string text = beaconRoute(state.range(0));
    for (auto _ : state) {
        railcab::strict_toml::Faults faults("bench.toml");
        benchmark::DoNotOptimize(railcab::strict_toml::checkShape(text, faults));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

/// The strict layer's parse: the scan, the parser, and the control-character check of every key
/// and string, without the scenario's schema.
void BM_StrictParse_Beacons(benchmark::State& state) {
    const std::string text = beaconRoute(state.range(0));
    for (auto _ : state) {
        railcab::strict_toml::Faults faults("bench.toml");
        auto doc = railcab::strict_toml::parse(text, "bench.toml", faults);
        benchmark::DoNotOptimize(doc->size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

/// The parser alone, as the floor under the reader.
void parserAlone(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        toml::table t = toml::parse(std::string_view(text), std::string_view("bench.toml"));
        benchmark::DoNotOptimize(t.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
void BM_TomlParserAlone_Beacons(benchmark::State& state) { parserAlone(state, beaconRoute(state.range(0))); }
void BM_TomlParserAlone_BeaconRows(benchmark::State& state) {
    parserAlone(state, beaconRowRoute(state.range(0)));
}

BENCHMARK(BM_ReadScenario_Beacons)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScenario_BeaconRows)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScenario_Stops)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeScan_Beacons)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictParse_Beacons)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TomlParserAlone_Beacons)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TomlParserAlone_BeaconRows)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
