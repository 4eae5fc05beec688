// trace.csv: one line per frame.
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "host/records.h"
#include "sim/outputs.h"

namespace railcab::sim {

namespace {

void number(std::string& line, double v, int decimals) {
    if (std::isnan(v)) {
        line += ',';
        return;
    }
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, ",%.*f", decimals, v);
    line.append(buf, static_cast<size_t>(n));
}

void integer(std::string& line, int32_t v) {
    line += ',';
    line += std::to_string(v);
}

const char* soundWord(int32_t v) {
    switch (v) {
        case SOUND_CMD_PLAY_ONCE:
            return "play";
        case SOUND_CMD_CONTINUOUS:
            return "loop";
        case SOUND_CMD_STOP:
            return "stop";
        case SOUND_CMD_UNCHANGED:
            return "";
        default:
            return nullptr;
    }
}

}  // namespace

void writeTrace(const RunResult& run, std::ostream& out) {
    // Which slots the run used: a panel slot that was ever lit, a sound slot that ever played.
    std::array<bool, kSlotCount> panelUsed{};
    std::array<bool, kSlotCount> soundUsed{};
    for (const SlotChange& c : run.panelChanges)
        panelUsed[c.slot] = panelUsed[c.slot] || c.value != 0;
    for (const SlotChange& c : run.soundChanges) {
        soundUsed[c.slot] =
            soundUsed[c.slot] || c.value == SOUND_CMD_PLAY_ONCE || c.value == SOUND_CMD_CONTINUOUS;
    }

    std::string line =
        "time_s,clock_ms,position_m,speed_kmh,brake,power,reverser,driver_brake,driver_power,driver_reverser,"
        "doors,"
        "atc_curve_kmh,tasc_pattern_kmh";
    for (int i = 0; i < kSlotCount; ++i) {
        if (panelUsed[static_cast<size_t>(i)]) line += "," + panelSlotName(i);
    }
    for (int i = 0; i < kSlotCount; ++i) {
        if (soundUsed[static_cast<size_t>(i)]) line += "," + soundSlotName(i);
    }
    line += '\n';
    out << line;

    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    size_t pc = 0, sc = 0;
    for (const FrameRecord& f : run.frames) {
        for (; pc < f.panelChangesEnd; ++pc)
            panel[run.panelChanges[pc].slot] = run.panelChanges[pc].value;
        for (; sc < f.soundChangesEnd; ++sc)
            sound[run.soundChanges[sc].slot] = run.soundChanges[sc].value;
        line.clear();
        char head[32];
        line.append(head, static_cast<size_t>(
                              std::snprintf(head, sizeof head, "%.3f", (f.time - run.startTime) / 1000.0)));
        integer(line, f.time);
        number(line, f.position, 3);
        number(line, static_cast<double>(f.speed), 3);
        integer(line, f.handles.brake);
        integer(line, f.handles.power);
        integer(line, f.handles.reverser);
        integer(line, f.driverBrake);
        integer(line, f.driverPower);
        integer(line, f.driverReverser);
        line += f.doorsOpen ? ",open" : ",closed";
        number(line, static_cast<double>(f.atcCurve), 3);
        number(line, static_cast<double>(f.tascPattern), 3);
        for (size_t i = 0; i < kSlotCount; ++i) {
            if (panelUsed[i]) integer(line, panel[i]);
        }
        for (size_t i = 0; i < kSlotCount; ++i) {
            if (!soundUsed[i]) continue;
            const char* w = soundWord(sound[i]);
            if (w != nullptr) {
                line += ',';
                line += w;
            } else {
                integer(line, sound[i]);
            }
        }
        line += '\n';
        out << line;
    }
}

}  // namespace railcab::sim
