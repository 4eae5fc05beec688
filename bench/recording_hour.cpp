// The size of a session recording: the ATO example's line laid end to end and driven for as many
// seconds as asked (an hour by default), every call going through the recorder's session to the
// built plug-in, as railcab-recorder.dll records a simulator's session. Prints the frames, the
// recording's bytes and the bytes an hour; it measures, it does not judge.
// usage: recording_hour [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "hostcall/plugin_library.h"
#include "recorder/session.h"
#include "repeated_route.h"
#include "sim/simulation.h"

namespace {

/// Counts what the session writes.
class CountingFile : public railcab::recorder::RecordingFile {
public:
    explicit CountingFile(long long& bytes) : bytes_(bytes) {}
    std::string append(std::string_view bytes) override {
        bytes_ += static_cast<long long>(bytes.size());
        return {};
    }
    std::string stillThere() override { return {}; }

private:
    long long& bytes_;
};

// The simulation calls a plug-in's exports; these hand each call to the one session, as the
// recorder's own exports do.
railcab::recorder::Session* g_session = nullptr;

const railcab::hostcall::PluginExports kThroughTheSession{
    [] { g_session->load(); },
    [] { g_session->dispose(); },
    [] { return g_session->pluginVersion(); },
    [](railcab::VehicleSpec s) { g_session->vehicleSpec(s); },
    [](int32_t m) { g_session->initialize(m); },
    [](railcab::VehicleState v, int32_t* panel, int32_t* sound) {
        return g_session->elapse(v, panel, sound);
    },
    [](int32_t n) { g_session->power(n); },
    [](int32_t n) { g_session->brake(n); },
    [](int32_t n) { g_session->reverser(n); },
    [](int32_t k) { g_session->keyDown(k); },
    [](int32_t k) { g_session->keyUp(k); },
    [](int32_t t) { g_session->horn(t); },
    [] { g_session->doorOpen(); },
    [] { g_session->doorClose(); },
    [](int32_t a) { g_session->signal(a); },
    [](railcab::BeaconData b) { g_session->beacon(b); },
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
    railcab::sim::Scenario scenario = railcab::bench::repeatedAtoLine(static_cast<int>(seconds / 340.0) + 1);
    scenario.run.duration = seconds;
    scenario.run.endAtLastStop = false;
    railcab::hostcall::PluginLibrary plugin(railcab::hostcall::defaultPluginPath());
    if (!plugin.ok()) {
        std::cerr << plugin.error() << "\n";
        return 2;
    }
    long long bytes = 0;
    {
        railcab::recorder::Session session(&plugin.exports(), std::make_unique<CountingFile>(bytes),
                                           {"recorded by railcab-recorder (a measurement)"}, nullptr);
        g_session = &session;
        const railcab::sim::RunResult run = railcab::sim::simulate(scenario, kThroughTheSession, {});
        session.dispose();
        const double driven = static_cast<double>(run.frameCount) * 0.02;
        std::printf("%ld frames, %.0f s of driving: the recording holds %lld bytes, %.2f MB an hour\n",
                    run.frameCount, driven, bytes, static_cast<double>(bytes) / driven * 3600.0 / 1e6);
    }
    return 0;
}
