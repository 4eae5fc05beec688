// What the session recorder adds to a host's frame: the built plug-in's Elapse called straight,
// and the same frame through the recorder's session, which hands it on, keeps the call in its
// buffer and writes the buffer out once a second of host time. The train accelerates, so every
// frame is a line of its own (a standing train folds into one line and costs less).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "calls/calls.h"
#include "hostcall/plugin_library.h"
#include "recorder/session.h"

namespace {

/// The recording's file: a real one, written as the recorder writes its own.
class TemporaryFile : public railcab::recorder::RecordingFile {
public:
    TemporaryFile() : f_(std::tmpfile()) {}
    ~TemporaryFile() override {
        if (f_ != nullptr) std::fclose(f_);
    }
    std::string append(std::string_view bytes) override {
        return std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size() && std::fflush(f_) == 0
                   ? std::string()
                   : std::string("cannot write");
    }
    std::string stillThere() override { return {}; }

private:
    std::FILE* f_;
};

/// The host's frame: speed, clock and location move on every frame.
struct Host {
    std::array<int32_t, railcab::kSlotCount> panel{};
    std::array<int32_t, railcab::kSlotCount> sound{};
    int32_t time = 0;
    float speed = 0.0f;
    double location = 0.0;
    railcab::VehicleState next() {
        time += 20;
        speed = speed > 80.0f ? 0.0f : speed + 0.0137f;
        location += static_cast<double>(speed) / 180.0;
        return railcab::calls::vehicleState(speed, time, location);
    }
};

void frameStraight(benchmark::State& state) {
    railcab::hostcall::PluginLibrary plugin(railcab::hostcall::defaultPluginPath());
    if (!plugin.ok()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const auto& p = plugin.exports();
    p.SetVehicleSpec({8, 5, 2, 4, 8});
    p.Initialize(0);
    Host host;
    for (auto _ : state) {
        const railcab::Handles h = p.Elapse(host.next(), host.panel.data(), host.sound.data());
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(frameStraight);

void frameThroughTheRecorder(benchmark::State& state) {
    railcab::hostcall::PluginLibrary plugin(railcab::hostcall::defaultPluginPath());
    if (!plugin.ok()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    railcab::recorder::Session session(&plugin.exports(), std::make_unique<TemporaryFile>(), {"bench"},
                                       nullptr);
    session.vehicleSpec({8, 5, 2, 4, 8});
    session.initialize(0);
    Host host;
    for (auto _ : state) {
        const railcab::Handles h = session.elapse(host.next(), host.panel.data(), host.sound.data());
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(frameThroughTheRecorder);

}  // namespace

BENCHMARK_MAIN();
