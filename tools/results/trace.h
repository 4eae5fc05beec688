// trace.csv, every frame of a run, gathered by an observer as the run goes.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "sim/observer.h"

namespace railcab::sim {

/// trace.csv: one line per frame: the train, the returned and the driver's handles, the internal
/// curves, then every panel slot the run used under its name, then every sound slot that played,
/// whose commands read play (start once), loop (sounding), stop (silenced) or empty (left
/// unchanged). The rows wait in an unnamed scratch file (in `scratchDir` where the system allows,
/// else the system's temporary folder) and go to `out` when the run ends.
class TraceWriter : public RunObserver {
public:
    explicit TraceWriter(std::ostream& out, const std::filesystem::path& scratchDir = {});
    ~TraceWriter() override;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void begin(const RunStart& start) override;
    void frame(const FrameView& f) override;
    /// Writes the trace of every frame so far; a run that goes on may write it again later.
    void end(const RunResult& run) override;

    /// Empty while all is well; else why the trace is not whole.
    const std::string& error() const { return error_; }

private:
    class Reader;
    void spill();

    std::ostream& out_;
    std::FILE* scratch_;
    std::vector<char> pending_;
    std::string error_;
    int32_t startTime_ = 0;
    long frames_ = 0;
    std::array<bool, kSlotCount> panelUsed_{};
    std::array<bool, kSlotCount> soundUsed_{};
};

}  // namespace railcab::sim
