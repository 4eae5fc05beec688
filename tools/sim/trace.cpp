// trace.csv: one line per frame.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "host/records.h"
#include "sim/outputs.h"

namespace railcab::sim {

namespace {

// Fixed-point text without printf: a long run's trace has millions of numbers.
void number(std::string& line, double v, int decimals) {
    // NaN leaves the cell empty; column() has already written the comma, so the later fields keep
    // their places.
    if (std::isnan(v)) return;
    // Indexed by `decimals`, so callers may ask for 0 to 3 only; `digits` below has room for the
    // same three.
    static constexpr int64_t kScale[] = {1, 10, 100, 1000};
    const double scaled = std::round(std::fabs(v) * static_cast<double>(kScale[decimals]));
    if (!(scaled < 9e15)) {  // beyond any distance or speed of a run: printf says what it is
        char buf[48];
        line.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.*f", decimals, v)));
        return;
    }
    // Below 9e15 a double holds every whole number exactly (the limit is under 2^53), so the cast
    // loses nothing.
    const auto n = static_cast<int64_t>(scaled);
    // The sign is written apart from the magnitude: -0.0004 at three decimals scales to 0 and
    // comes out as 0.000, without a minus.
    if (v < 0 && n != 0) line += '-';
    char buf[32];
    line.append(buf, std::to_chars(buf, buf + sizeof buf, n / kScale[decimals]).ptr);
    if (decimals == 0) return;
    line += '.';
    int64_t frac = n % kScale[decimals];
    char digits[3];
    // Filled from the last digit back, so zeros after the point survive: 12.045 gives n = 12045,
    // whole part 12, remainder 45, digits "045".
    for (int d = decimals - 1; d >= 0; --d) {
        digits[d] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    line.append(digits, static_cast<size_t>(decimals));
}

void column(std::string& line, double v, int decimals) {
    line += ',';
    number(line, v, decimals);
}

void integer(std::string& line, int32_t v) {
    char buf[16];
    line += ',';
    line.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// An empty string and nullptr differ here: the first leaves the cell blank for an unchanged sound,
// the second tells appendFrameLine to write the raw number.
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

/// The slots the run used, in slot order: a panel slot that was ever lit, a sound slot that ever
/// played. The others would be columns of nothing.
struct UsedSlots {
    std::vector<size_t> panel;
    std::vector<size_t> sound;
};

// Needs the whole run's changes up front, since the header is written before any frame. A sound
// slot that only got stop or some other number earns no column.
UsedSlots usedSlots(const RunResult& run) {
    std::array<bool, kSlotCount> panelUsed{};
    std::array<bool, kSlotCount> soundUsed{};
    for (const SlotChange& c : run.panelChanges)
        panelUsed[c.slot] = panelUsed[c.slot] || c.value != 0;
    for (const SlotChange& c : run.soundChanges) {
        soundUsed[c.slot] =
            soundUsed[c.slot] || c.value == SOUND_CMD_PLAY_ONCE || c.value == SOUND_CMD_CONTINUOUS;
    }
    UsedSlots used;
    for (size_t i = 0; i < kSlotCount; ++i) {
        if (panelUsed[i]) used.panel.push_back(i);
        if (soundUsed[i]) used.sound.push_back(i);
    }
    return used;
}

// The fixed names stand in the order appendFrameLine writes its values, and the slots follow in
// the order of `used`; a column added here must be added there too.
std::string headerLine(const UsedSlots& used) {
    std::string line =
        "time_s,clock_ms,position_m,speed_kmh,brake,power,reverser,driver_brake,driver_power,driver_reverser,"
        "doors,atc_curve_kmh,tasc_pattern_kmh";
    for (const size_t i : used.panel)
        line += "," + panelSlotName(static_cast<int>(i));
    for (const size_t i : used.sound)
        line += "," + soundSlotName(static_cast<int>(i));
    line += '\n';
    return line;
}

/// One frame's line, with the panel and the sound array as they stood after it.
void appendFrameLine(std::string& line, const RunResult& run, const FrameRecord& f, const UsedSlots& used,
                     const std::array<int32_t, kSlotCount>& panel,
                     const std::array<int32_t, kSlotCount>& sound) {
    // Milliseconds since the run's start, shown as seconds: 1500 ms in gives 1.500. It opens the
    // line, so it goes through number(), which writes no comma.
    number(line, (f.time - run.startTime) / 1000.0, 3);
    integer(line, f.time);
    column(line, f.position, 3);
    column(line, static_cast<double>(f.speed), 3);
    integer(line, f.handles.brake);
    integer(line, f.handles.power);
    integer(line, f.handles.reverser);
    integer(line, f.driverBrake);
    integer(line, f.driverPower);
    integer(line, f.driverReverser);
    line += f.doorsOpen ? ",open" : ",closed";
    column(line, static_cast<double>(f.atcCurve), 3);
    column(line, static_cast<double>(f.tascPattern), 3);
    for (const size_t i : used.panel)
        integer(line, panel[i]);
    for (const size_t i : used.sound) {
        const char* w = soundWord(sound[i]);
        if (w != nullptr) {
            line += ',';
            line += w;
        } else {
            integer(line, sound[i]);
        }
    }
    line += '\n';
}

}  // namespace

void writeTrace(const RunResult& run, std::ostream& out) {
    const UsedSlots used = usedSlots(run);
    std::string line = headerLine(used);
    out << line;
    // The arrays are replayed change by change; the lines go out in blocks of about 64 KiB.
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    // Both indexes only move forward, so each change is applied once. This relies on the change
    // lists being in frame order.
    size_t pc = 0, sc = 0;
    std::string block;
    for (const FrameRecord& f : run.frames) {
        // `panelChangesEnd` is one past the frame's last change. Of several changes to a slot
        // within a frame the last one shows, and a slot without a change keeps its earlier value.
        for (; pc < f.panelChangesEnd; ++pc)
            panel[run.panelChanges[pc].slot] = run.panelChanges[pc].value;
        for (; sc < f.soundChangesEnd; ++sc)
            sound[run.soundChanges[sc].slot] = run.soundChanges[sc].value;
        line.clear();
        appendFrameLine(line, run, f, used, panel, sound);
        block += line;
        if (block.size() > (1u << 16)) {
            out << block;
            block.clear();
        }
    }
    // The lines since the last full block; a run without frames leaves just the header.
    out << block;
}

}  // namespace railcab::sim
