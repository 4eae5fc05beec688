// What railcab-recorder.dll adds to a host's frame on Windows: the same frames, a train that
// accelerates so each is a line of its own, played into railcab.dll straight and then through the
// recorder beside it, timed by the wall clock. A plain program that reports (CTest runs it
// briefly, so it cannot rot; the figure worth quoting comes from a run of a million frames).
// usage: recorder_frame_cost FRAMES
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calls/calls.h"
#include "hostcall/plugin_library.h"

namespace {

/// Nanoseconds a frame over `frames` frames of the loaded plug-in at `path`.
double nanosecondsAFrame(const std::string& path, long frames) {
    railcab::hostcall::PluginLibrary plugin(path);
    if (!plugin.ok()) {
        std::fprintf(stderr, "%s\n", plugin.error().c_str());
        std::exit(2);
    }
    const auto& p = plugin.exports();
    p.Load();
    p.SetVehicleSpec({8, 5, 2, 4, 8});
    p.Initialize(0);
    std::array<int32_t, railcab::kSlotCount> panel{};
    std::array<int32_t, railcab::kSlotCount> sound{};
    float speed = 0.0f;
    double location = 0.0;
    int32_t brake = 0;
    const auto began = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        speed = speed > 80.0f ? 0.0f : speed + 0.0137f;
        location += static_cast<double>(speed) / 180.0;
        const railcab::VehicleState v =
            railcab::calls::vehicleState(speed, static_cast<int32_t>(i * 20), location);
        brake += p.Elapse(v, panel.data(), sound.data()).brake;
    }
    const auto took = std::chrono::steady_clock::now() - began;
    p.Dispose();
    if (brake < 0) std::printf("(brake %d)\n", brake);  // the frames' results are used
    return std::chrono::duration<double, std::nano>(took).count() / static_cast<double>(frames);
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    if (frames <= 0) return 2;
    const double straight = nanosecondsAFrame("railcab.dll", frames);
    const double recorded = nanosecondsAFrame("railcab-recorder.dll", frames);
    std::printf(
        "%ld frames: railcab.dll %.1f ns a frame, through railcab-recorder.dll %.1f ns: the recorder "
        "adds %.1f ns a frame\n",
        frames, straight, recorded, recorded - straight);
    return 0;
}
