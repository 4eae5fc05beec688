// railcab-replay on a long call sequence: the calls read and checked, played into the built
// library, and every frame's line formatted (to a sink that keeps nothing). `per_frame` is the
// wall-clock time of one frame's call and its line.
#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "hostcall/plugin_library.h"
#include "replay/replay.h"

namespace {

/// Discards what is written, so the lines are formatted but not stored.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// A cab set up for ATC and run on: the lamps and sounds a driver sees fill every frame's line.
std::string sequence(long frames) {
    std::string seq = "spec 8 5 2 0 8\ninit 0\nkeydown 2\nkeyup 2\nsignal 110\nbeacon 7 600707070\n";
    seq += "frames " + std::to_string(frames) + " 45 1000 20\n";
    return seq;
}

void replayFrames(benchmark::State& state) {
    const long frames = static_cast<long>(state.range(0));
    const std::string seq = sequence(frames);
    NullBuffer nothing;
    std::ostream sink(&nothing);
    for (auto _ : state) {
        state.PauseTiming();  // a fresh plug-in per replay, as railcab-replay loads one
        railcab::hostcall::PluginLibrary plugin(railcab::hostcall::defaultPluginPath());
        if (!plugin.ok()) {
            state.SkipWithError(plugin.error().c_str());
            return;
        }
        std::istringstream in(seq);
        state.ResumeTiming();
        std::string error;
        if (!railcab::replay::replay(in, plugin.exports(), sink, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(replayFrames)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
