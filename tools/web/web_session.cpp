// The page's cab: a scenario's line and train driven by the person at the page, frame by frame,
// through the simulator's own host loop with the plug-in's logic linked in. The page hands in the
// driver's handles and keys, steps the frames and reads back what the last frame returned; every
// host call goes into a call sequence and every frame into the trace, both ready to download.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "hostcall/linked_plugin.h"
#include "railcab/meanings.h"
#include "results/trace.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"
#include "sim/stands.h"
#include "web/drive_layout.h"

namespace {

using namespace railcab;
using namespace railcab::web;

struct DriveTag {};
struct BenchTag {};
using DrivePlugin = hostcall::LinkedPlugin<DriveTag>;
using BenchPlugin = hostcall::LinkedPlugin<BenchTag>;

/// Keeps what the page shows of the last frame, and the host's events since the page last read
/// them (beacons, signals, doors, the driver's own calls), one line each.
class CabView : public sim::RunObserver {
public:
    void begin(const sim::RunStart& start) override {
        startTime = start.startTime;
        emergencyNotch = start.emergencyNotch;
    }
    void frame(const sim::FrameView& f) override {
        record = f.record;
        internal = f.internal;
        panel = f.panel;
        sound = f.sound;
        for (size_t i = 0; i < kSlotCount; ++i) {
            if (sound[i] == SOUND_CMD_PLAY_ONCE) lastStart[i] = record.time - startTime;
        }
        ++frames;
    }
    void event(const sim::HostEvent& e) override {
        if (pendingEvents > 200) return;  // the page reads them every display frame
        char at[64];
        std::snprintf(at, sizeof at, "%.2f\t%.1f\t%d\t", (e.time - startTime) / 1000.0, e.position,
                      static_cast<int>(e.source));
        events += at;
        events += e.text;
        events += '\n';
        ++pendingEvents;
    }

    int32_t startTime = 0;
    int32_t emergencyNotch = 0;
    sim::FrameRecord record{};
    /// The in-process copy of the logic, which lives as long as the run; nullptr once it no
    /// longer follows the plug-in.
    const PluginState* internal = nullptr;
    sim::SlotArray panel{};
    sim::SlotArray sound{};
    /// ms of run time of the last frame that started each sound once; -1 before any.
    sim::SlotArray lastStart = [] {
        sim::SlotArray a;
        a.fill(-1);
        return a;
    }();
    long frames = 0;
    std::string events;
    int pendingEvents = 0;
};

/// One drive: the scenario, its outputs as they grow, and the live run.
struct Drive {
    sim::Scenario scenario;
    std::ostringstream seq;
    std::ostringstream trace;
    sim::TraceWriter traceWriter{trace, "/tmp"};
    CabView view;
    sim::SimOptions options;
    std::unique_ptr<sim::LiveRun> run;
    bool goesOn = true;
};

std::unique_ptr<Drive> g_drive;
std::array<double, kStateFields> g_state{};
std::string g_text;  // the last text handed to the page
std::string g_messages;

}  // namespace

extern "C" {

/// Starts a drive of the scenario `tomlText` (named `path`) at `frameMs`, with the cab as the
/// plug-in leaves it after the host's first calls. 0: started; 2: the scenario cannot be read
/// (railcabDriveMessages says why). A drive already going is dropped.
EMSCRIPTEN_KEEPALIVE int railcabDriveStart(const char* tomlText, int length, const char* path, int frameMs) {
    g_drive.reset();
    g_messages.clear();
    std::string error;
    auto scenario = sim::parseScenario(std::string(tomlText, static_cast<size_t>(length)), path, error);
    if (!scenario) {
        g_messages = error + "\n" + path + ": cannot be driven\n";
        return 2;
    }
    for (const std::string& note : scenario->notes)
        g_messages += note + "\n";
    DrivePlugin::reset();
    auto d = std::make_unique<Drive>();
    d->scenario = std::move(*scenario);
    d->options.frameMs = frameMs;
    d->options.record = &d->seq;
    d->options.recordedBy = "railcab.html drive of";
    d->options.observers = {&d->traceWriter, &d->view};
    d->run = std::make_unique<sim::LiveRun>(d->scenario, DrivePlugin::exports, d->options);
    if (!d->traceWriter.error().empty()) g_messages += "no trace: " + d->traceWriter.error() + "\n";
    g_drive = std::move(d);
    return 0;
}

/// What the driver does, made before the next frame: 0 power notch, 1 brake notch, 2 reverser,
/// 3 key down, 4 key up (key codes as the plug-in knows them), 5 horn (its type), 6 doors open,
/// 7 doors close, 8 both ATO start buttons pressed and held until the start completes.
EMSCRIPTEN_KEEPALIVE void railcabDriveAct(int kind, int value) {
    if (!g_drive) return;
    if (kind < 0 || kind >= static_cast<int>(std::size(kDriveActs))) return;
    sim::DriverAction a;
    a.kind = kDriveActs[kind].kind;
    a.value = value;
    g_drive->run->act(a);
}

/// Plays `frames` frames; 1 while the run goes on, 0 once it came to where `railcab sim` would
/// have ended it (the drive may go on), -1 without a drive.
EMSCRIPTEN_KEEPALIVE int railcabDriveStep(int frames) {
    if (!g_drive) return -1;
    for (int i = 0; i < frames; ++i)
        g_drive->goesOn = g_drive->run->frame();
    return g_drive->goesOn ? 1 : 0;
}

/// The last frame's panel and sound arrays, 256 int32 each (all 0 before the first frame).
EMSCRIPTEN_KEEPALIVE const int32_t* railcabDrivePanel() {
    return g_drive ? g_drive->view.panel.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE const int32_t* railcabDriveSound() {
    return g_drive ? g_drive->view.sound.data() : nullptr;
}

/// For each sound slot, the run time (ms) of the last frame that started it once, -1 before any:
/// a start stands in the sound array for one frame only, which the page may not draw.
EMSCRIPTEN_KEEPALIVE const int32_t* railcabDriveSoundStarts() {
    return g_drive ? g_drive->view.lastStart.data() : nullptr;
}

/// The last frame and the drive, as doubles at the places of StateField.
EMSCRIPTEN_KEEPALIVE const double* railcabDriveState() {
    g_state.fill(0.0);
    if (!g_drive) return g_state.data();
    const Drive& d = *g_drive;
    const sim::FrameRecord& r = d.view.record;
    const sim::RunResult& run = d.run->result();
    g_state[kRunSeconds] = (r.time - d.view.startTime) / 1000.0;
    g_state[kClockMs] = r.time;
    g_state[kPosition] = r.position;
    g_state[kSpeed] = r.speed;
    g_state[kBrake] = r.handles.brake;
    g_state[kPower] = r.handles.power;
    g_state[kReverser] = r.handles.reverser;
    g_state[kReserved] = r.handles.reserved;
    g_state[kDriverPower] = r.driverPower;
    g_state[kDriverBrake] = r.driverBrake;
    g_state[kDriverReverser] = r.driverReverser;
    g_state[kDoorsOpen] = r.doorsOpen ? 1.0 : 0.0;
    g_state[kAtcCurve] = r.atcCurve;
    g_state[kTascPattern] = r.tascPattern;
    g_state[kFrames] = static_cast<double>(d.view.frames);
    g_state[kGoesOn] = d.goesOn ? 1.0 : 0.0;
    g_state[kEmergencyNotch] = run.emergencyNotch;
    g_state[kPowerNotches] = d.scenario.train.spec.powerNotches;
    g_state[kBrakeNotches] = d.scenario.train.spec.brakeNotches;
    g_state[kFrameMs] = run.frameMs;
    g_state[kEventsWaiting] = d.view.pendingEvents;
    return g_state.data();
}

/// The host's events since the last call, one a line: run seconds, position, source, text
/// (tab-separated); the source is 0 host, 1 driver, 2 beacon, 3 signal, 4 doors, 5 ATO start.
EMSCRIPTEN_KEEPALIVE const char* railcabDriveEvents() {
    g_text.clear();
    if (g_drive) {
        g_text.swap(g_drive->view.events);
        g_drive->view.pendingEvents = 0;
    }
    return g_text.c_str();
}

/// What holds the train while it stands on the last frame ("the controller is stowed: ..."), as
/// the run's list of stands words it; "" while it moves.
EMSCRIPTEN_KEEPALIVE const char* railcabDriveHold() {
    g_text.clear();
    if (!g_drive || g_drive->view.frames == 0 || g_drive->view.record.speed != 0.0f) return g_text.c_str();
    const CabView& v = g_drive->view;
    const sim::HoldView hold{v.record.handles, v.record.driverPower, v.record.driverBrake, v.record.doorsOpen,
                             v.panel,          v.internal,           v.emergencyNotch};
    g_text = sim::holdWords(sim::whatHolds(hold));
    return g_text.c_str();
}

/// Why the run came to its end, once it has ("" before).
EMSCRIPTEN_KEEPALIVE const char* railcabDriveEnd() {
    g_text = g_drive && !g_drive->goesOn ? g_drive->run->result().endReason : "";
    return g_text.c_str();
}

/// The stops of the line, one a line: name, stopping point (m), tolerance (m), and what became
/// of it so far (served, reached, or neither), tab-separated.
EMSCRIPTEN_KEEPALIVE const char* railcabDriveStops() {
    g_text.clear();
    if (!g_drive) return g_text.c_str();
    for (const sim::StopResult& s : g_drive->run->result().stops) {
        char line[64];
        std::snprintf(line, sizeof line, "\t%.3f\t%.3f\t%s\n", s.stop.at, s.stop.tolerance,
                      s.served    ? "served"
                      : s.reached ? "reached"
                                  : "");
        g_text += s.stop.name + line;
    }
    return g_text.c_str();
}

/// Every host call of the drive so far as a call sequence, as `railcab replay` reads it.
EMSCRIPTEN_KEEPALIVE const char* railcabDriveSeq() {
    if (!g_drive) return "";
    g_drive->run->flushRecord();
    g_text = g_drive->seq.str();
    return g_text.c_str();
}

/// The trace of every frame so far, as `railcab sim` writes trace.csv.
EMSCRIPTEN_KEEPALIVE const char* railcabDriveTrace() {
    if (!g_drive) return "";
    Drive& d = *g_drive;
    d.trace.str("");
    d.traceWriter.end(d.run->result());
    g_text = d.traceWriter.error().empty() ? d.trace.str() : "";
    return g_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* railcabDriveMessages() { return g_messages.c_str(); }

/// The 256 panel slots, then the 256 sound slots, one a line: the name (PANEL_LAMP_ATC,
/// SOUND_CLICK3, PANEL_57 for a slot the plug-in gives no name), what the lamp, display or sound
/// is, and what the train writes there (both empty for an unnamed slot), tab-separated.
EMSCRIPTEN_KEEPALIVE const char* railcabSlotNames() {
    g_text.clear();
    const auto lines = [](const auto& meanings, std::string (*name)(int)) {
        for (int i = 0; i < kSlotCount; ++i) {
            g_text += name(i);
            for (const commands::SlotMeaning& m : meanings) {
                if (m.index == i) g_text += std::string("\t") + m.meaning + "\t" + m.values;
            }
            g_text += '\n';
        }
    };
    lines(commands::kPanelMeanings, sim::panelSlotName);
    lines(commands::kSoundMeanings, sim::soundSlotName);
    return g_text.c_str();
}

/// The keys the plug-in knows, one a line: code, role, what it does, tab-separated.
EMSCRIPTEN_KEEPALIVE const char* railcabKeyMeanings() {
    g_text.clear();
    for (const commands::KeyMeaning& k : commands::kKeyMeanings)
        g_text += std::to_string(k.code) + "\t" + k.role + "\t" + k.does + "\n";
    return g_text.c_str();
}

/// For the frame benchmark: reads the scenario once, then runs it `runs` times as `railcab sim`
/// does, each with a freshly loaded plug-in and no output gathered; returns the frames run in
/// all, -1 if the scenario cannot be read.
EMSCRIPTEN_KEEPALIVE double railcabSimulateFrames(const char* tomlText, int frameMs, int runs) {
    std::string error;
    const auto scenario = sim::parseScenario(tomlText, "bench.toml", error);
    if (!scenario) return -1;
    sim::SimOptions options;
    options.frameMs = frameMs;
    double frames = 0;
    for (int i = 0; i < runs; ++i) {
        BenchPlugin::reset();
        frames += static_cast<double>(sim::simulate(*scenario, BenchPlugin::exports, options).frameCount);
    }
    return frames;
}

}  // extern "C"
