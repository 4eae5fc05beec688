// A run of the ATO example with 10 000, 100 000 and 1 000 000 more of one kind of item: stops
// past the line's end (each with its expectation), beacons past it, driver actions (a horn call
// every so often through the run) and beacons along the line (each an event the train passes,
// listed in the report). The whole of `railcab sim` after reading: the simulation, the summary
// and the report, to a sink that keeps nothing. `per_item` staying level from 10k to 1M shows the
// run linear in the number of items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>

#include "scenario/scenario.h"
#include "timed_run.h"

namespace {

using namespace railcab::sim;

enum class Items { Stops, Beacons, Actions, Events };

/// A beacon type the train's logic has no use for: passed and listed, it changes nothing.
constexpr int32_t kUnusedBeaconType = 99;

Scenario withItems(Items kind, size_t n) {
    std::string error;
    auto example = loadScenario(std::string(RAILCAB_SOURCE_DIR) + "/examples/ato_two_stations.toml", error);
    if (!example) throw std::runtime_error(error);
    Scenario s = *example;
    const double end = 3600.0;
    const double duration = s.run.duration;
    for (size_t i = 0; i < n; ++i) {
        const auto k = static_cast<double>(i);
        switch (kind) {
            case Items::Stops: {
                StopPoint stop;
                stop.name = "S" + std::to_string(i);
                stop.at = end + 400.0 + 10.0 * k;
                s.stops.push_back(stop);
                break;
            }
            case Items::Beacons:
                s.beacons.push_back({end + 400.0 + 0.5 * k, kUnusedBeaconType, 0});
                break;
            case Items::Actions: {
                DriverAction a;
                a.trigger = {TriggerKind::Time, duration * k / static_cast<double>(n), {}};
                a.kind = ActionKind::Horn;
                s.actions.push_back(a);
                break;
            }
            case Items::Events:
                s.beacons.push_back({3500.0 * k / static_cast<double>(n), kUnusedBeaconType, 0});
                break;
        }
    }
    // The reader keeps the route in position order, as the run expects it.
    const auto byAt = [](const auto& a, const auto& b) { return a.at < b.at; };
    std::stable_sort(s.beacons.begin(), s.beacons.end(), byAt);
    return s;
}

void run(benchmark::State& state, Items kind) {
    const size_t n = static_cast<size_t>(state.range(0));
    const Scenario scenario = withItems(kind, n);
    railcab::bench::NullBuffer nothing;
    std::ostream sink(&nothing);
    for (auto _ : state) {
        if (!railcab::bench::timedRun(state, scenario, sink, true)) break;
    }
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Run_Stops(benchmark::State& state) { run(state, Items::Stops); }
void BM_Run_Beacons(benchmark::State& state) { run(state, Items::Beacons); }
void BM_Run_Actions(benchmark::State& state) { run(state, Items::Actions); }
void BM_Run_Events(benchmark::State& state) { run(state, Items::Events); }

}  // namespace

BENCHMARK(BM_Run_Stops)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run_Beacons)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run_Actions)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run_Events)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
