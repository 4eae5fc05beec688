// trace.csv: one line per frame. The header names the slots the run used, which only its end
// tells, so the rows wait in an unnamed scratch file as the run goes and are written out then.
#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/records.h"
#include "results/trace.h"
#include "sim/simulation.h"
#include "sim/text.h"

namespace railcab::sim {

namespace {

// Fixed-point text without printf: a long run's trace has millions of numbers. A value halfway
// between two last digits (a speed of 29.5625 km/h) rounds away from zero, as the trace always
// has; a negative that rounds to zero shows no sign.
void number(std::string& line, double v, int decimals) {
    if (std::isnan(v)) return;
    static constexpr int64_t kScale[] = {1, 10, 100, 1000};
    const double scaled = std::round(std::fabs(v) * static_cast<double>(kScale[decimals]));
    if (!(scaled < 9e15)) {  // beyond any distance or speed of a run: in full
        appendFixed(line, v, decimals);
        return;
    }
    const auto n = static_cast<int64_t>(scaled);
    if (v < 0 && n != 0) line += '-';
    char buf[32];
    line.append(buf, std::to_chars(buf, buf + sizeof buf, n / kScale[decimals]).ptr);
    if (decimals == 0) return;
    line += '.';
    int64_t frac = n % kScale[decimals];
    char digits[3];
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
void appendFrameLine(std::string& line, int32_t startTime, const FrameRecord& f, const UsedSlots& used,
                     const SlotArray& panel, const SlotArray& sound) {
    number(line, (f.time - startTime) / 1000.0, 3);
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

/// What a frame leaves in the scratch file: its record and how many slot changes follow it.
struct ScratchHead {
    FrameRecord record;
    uint16_t panelChanges;
    uint16_t soundChanges;
};

/// A file for the scratch rows that is gone once closed, however the program ends: in `dir`
/// where the system allows (it then lives on the disk of the outputs), else in the system's
/// temporary folder. On Linux it has no name at all; on Windows the system deletes it when its
/// last handle closes.
std::FILE* openScratch(const std::filesystem::path& dir) {
#if defined(_WIN32)
    if (!dir.empty()) {
        static long serial = 0;
        const std::filesystem::path p =
            dir / (".trace-rows." + std::to_string(_getpid()) + "-" + std::to_string(serial++) + ".scratch");
        if (std::FILE* f = _wfopen(p.c_str(), L"w+bTD")) return f;
    }
#elif defined(O_TMPFILE)
    if (!dir.empty()) {
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (std::FILE* f = ::fdopen(fd, "w+b")) return f;
            ::close(fd);
        }
    }
#else
    (void)dir;
#endif
    return std::tmpfile();
}

constexpr size_t kScratchBlock = size_t{1} << 20;
constexpr size_t kTraceBlock = size_t{1} << 16;

}  // namespace

TraceWriter::TraceWriter(std::ostream& out, const std::filesystem::path& scratchDir)
    : out_(out), scratch_(openScratch(scratchDir)) {
    if (scratch_ == nullptr) error_ = "no room for the trace's rows: cannot open a scratch file";
    pending_.reserve(kScratchBlock + 4096);
}

TraceWriter::~TraceWriter() {
    if (scratch_ != nullptr) std::fclose(scratch_);
}

void TraceWriter::begin(const RunStart& start) { startTime_ = start.startTime; }

void TraceWriter::frame(const FrameView& f) {
    for (const SlotChange& c : f.panelChanges)
        panelUsed_[c.slot] = panelUsed_[c.slot] || c.value != 0;
    for (const SlotChange& c : f.soundChanges) {
        soundUsed_[c.slot] =
            soundUsed_[c.slot] || c.value == SOUND_CMD_PLAY_ONCE || c.value == SOUND_CMD_CONTINUOUS;
    }
    ScratchHead head{};
    head.record = f.record;
    head.panelChanges = static_cast<uint16_t>(f.panelChanges.size());
    head.soundChanges = static_cast<uint16_t>(f.soundChanges.size());
    const auto put = [&](const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        pending_.insert(pending_.end(), c, c + n);
    };
    put(&head, sizeof head);
    put(f.panelChanges.data(), f.panelChanges.size_bytes());
    put(f.soundChanges.data(), f.soundChanges.size_bytes());
    if (pending_.size() >= kScratchBlock) spill();
    ++frames_;
}

void TraceWriter::spill() {
    if (scratch_ != nullptr && error_.empty() && !pending_.empty() &&
        std::fwrite(pending_.data(), 1, pending_.size(), scratch_) != pending_.size()) {
        error_ = "no room for the trace's rows: the scratch file could not be written (is the disk full?)";
    }
    pending_.clear();
}

/// Reads the scratch file back from its start, a block at a time.
class TraceWriter::Reader {
public:
    explicit Reader(std::FILE* f) : f_(f) { buf_.resize(kScratchBlock); }
    /// Copies the next `n` bytes to `to`; false at the end or on a read error.
    bool take(void* to, size_t n) {
        if (end_ - at_ < n) {
            std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
            end_ -= at_;
            at_ = 0;
            end_ += std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
            if (end_ < n) return false;
        }
        std::memcpy(to, buf_.data() + at_, n);
        at_ += n;
        return true;
    }

private:
    std::FILE* f_;
    std::vector<char> buf_;
    size_t at_ = 0;
    size_t end_ = 0;
};

void TraceWriter::end(const RunResult&) {
    spill();
    if (!error_.empty()) return;
    UsedSlots used;
    for (size_t i = 0; i < kSlotCount; ++i) {
        if (panelUsed_[i]) used.panel.push_back(i);
        if (soundUsed_[i]) used.sound.push_back(i);
    }
    std::string block = headerLine(used);
    if (std::fflush(scratch_) != 0 || std::fseek(scratch_, 0, SEEK_SET) != 0) {
        error_ = "the trace's rows could not be read back from the scratch file";
        return;
    }
    // The arrays are replayed change by change; the lines go out in blocks of about 64 KiB.
    Reader reader(scratch_);
    SlotArray panel{};
    SlotArray sound{};
    SlotChange c{};
    for (long k = 0; k < frames_; ++k) {
        ScratchHead head{};
        bool ok = reader.take(&head, sizeof head);
        for (uint16_t i = 0; ok && i < head.panelChanges; ++i) {
            ok = reader.take(&c, sizeof c);
            panel[c.slot] = c.value;
        }
        for (uint16_t i = 0; ok && i < head.soundChanges; ++i) {
            ok = reader.take(&c, sizeof c);
            sound[c.slot] = c.value;
        }
        if (!ok) {
            error_ = "the trace's rows could not be read back from the scratch file";
            return;
        }
        appendFrameLine(block, startTime_, head.record, used, panel, sound);
        if (block.size() > kTraceBlock) {
            out_ << block;
            block.clear();
        }
    }
    out_ << block;
    // A run that goes on after a trace of it so far appends its rows after these.
    if (std::fseek(scratch_, 0, SEEK_END) != 0) error_ = "the trace's scratch file could not be appended to";
}

}  // namespace railcab::sim
