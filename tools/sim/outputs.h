// The files of a run: trace.csv (every frame), summary.json and the self-contained report.html,
// each gathered by an observer as the run goes.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "sim/observer.h"
#include "sim/scenario.h"
#include "sim/simulation.h"
#include "sim/summary.h"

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

/// Points a chart series gets at most; a longer run keeps every step of the notches and the
/// display and thins the smooth curves between them.
inline constexpr size_t kMaxChartPoints = 20000;

/// What the report draws, gathered as the run goes and bounded whatever its length: the chart
/// series (every frame while there are at most kMaxChartPoints), every span of the doors, of each
/// lit panel slot and of each sound, and every host call.
class ReportData : public RunObserver {
public:
    void begin(const RunStart& start) override;
    void frame(const FrameView& f) override;
    void event(const HostEvent& e) override { events.push_back(e); }
    void end(const RunResult& run) override;

    /// One frame's point on the charts.
    struct Point {
        long frame;
        int32_t time;  ///< host clock, ms
        double position;
        float speed;
        float atcCurve;
        float tascPattern;
        int32_t display;  ///< the ATC speed display; -1: dark
        int32_t power, brake, driverPower, driverBrake;
        bool step;  ///< a notch or the display changes here or right after: never thinned
    };
    /// [from s, to s, value] for one slot.
    using Spans = std::vector<std::array<double, 3>>;

    RunStart start;
    std::vector<Point> points;
    std::vector<std::array<double, 2>> doors;  ///< [from s, to s] while the doors stood open
    std::array<Spans, kSlotCount> lamps;
    std::array<Spans, kSlotCount> sounds;
    std::vector<HostEvent> events;
    double runEnd = 0.0;  ///< s of run time at the end of the last frame

private:
    double seconds(int32_t clock) const { return (clock - start.startTime) / 1000.0; }
    void keep(const Point& p);
    void thin(bool keepLast);

    long frames_ = 0;
    long stride_ = 1;  ///< smooth points are kept on frames that are multiples of it
    Point last_{};     ///< the previous frame's point
    bool lastKept_ = false;
    SlotArray panel_{};
    SlotArray sound_{};
    std::array<double, kSlotCount> lampFrom_{};
    std::array<double, kSlotCount> soundFrom_{};
    std::array<bool, kSlotCount> sounding_{};  // the host's fresh array of 0s is no loop
    bool doorsOpen_ = false;
    double doorsFrom_ = 0.0;
};

/// The report page: charts over distance and time, the cab panel's lamp timeline, the stops,
/// the summary and the host's calls. Opens offline: the chart library is inside the page.
void writeReport(const Scenario& scenario, const RunResult& run, const ReportData& data,
                 const Summary& summary, std::ostream& out);

/// Text made safe inside HTML.
std::string htmlEscape(const std::string& text);

/// False when railcab was built without the chart library (the report then has tables only).
bool reportHasCharts();

}  // namespace railcab::sim
