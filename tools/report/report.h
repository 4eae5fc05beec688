// report.html, the self-contained page of a run: its data gathered by an observer as the run goes,
// and the page written from it.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "results/summary.h"
#include "scenario/scenario.h"
#include "sim/observer.h"
#include "sim/simulation.h"

namespace railcab::sim {

/// The version of the run data inside report.html, which `railcab compare` reads back.
inline constexpr int kReportFormat = 1;

/// Points a chart series gets at most; a longer run keeps every step of the notches and the
/// display and thins the smooth curves between them.
inline constexpr size_t kMaxChartPoints = 20000;

/// A kind of entry in the report's event list: its id in the data, its name, its colour. The
/// page builds its filters from this table, so a new kind is one line here and its entries.
struct EventKind {
    const char* id;
    const char* label;
    const char* colour;
};
inline constexpr EventKind kEventKinds[] = {
    {"atc_brake", "ATC brake", "#c62828"},
    {"tasc_brake", "TASC brake", "#2e7d32"},
    {"emergency", "emergency brake", "#7f0000"},
    {"hold", "brake hold", "#b35c00"},
    {"traction_cut", "traction cut", "#795548"},
    {"stand", "unplanned stand", "#8e24aa"},
    {"vigilance", "vigilance alarm", "#d81b60"},
    {"stop", "stop", "#1e7b45"},
    {"expectation", "expectation", "#455a64"},
    {"announcement", "announcement", "#7b4fc9"},
    {"radio", "radio message", "#4b63c9"},
    {"doors", "doors", "#2b7a78"},
    {"ato", "ATO start", "#1f5fbf"},
    {"beacon", "beacon", "#5f7894"},
    {"signal", "signal", "#ef8f00"},
    {"driver", "driver", "#3a4350"},
    {"host", "host", "#6b7686"},
};

/// An entry of the report's event list that the frames tell rather than a host call: a spell of
/// an intervention, a hold, an alarm or an announcement.
struct ReportEvent {
    const char* kind;  ///< an id of kEventKinds
    double time;       ///< s of run time
    double position;   ///< m
    double until;      ///< s: the spell's end
    double untilPosition;
    std::string text;
};

/// What the report draws, gathered as the run goes and bounded whatever its length: the chart
/// series (every frame while there are at most kMaxChartPoints), every span of the doors, of each
/// lit panel slot and of each sound, every host call, and the spells of the event list.
class ReportData : public RunObserver {
public:
    void begin(const RunStart& start) override;
    void frame(const FrameView& f) override;
    void event(const HostEvent& e) override;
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
    /// [from s, to s, value, from m, to m] for one slot.
    using Spans = std::vector<std::array<double, 5>>;

    RunStart start;
    std::vector<Point> points;
    Spans doors;  ///< while the doors stood open, value 1
    std::array<Spans, kSlotCount> lamps;
    std::array<Spans, kSlotCount> sounds;
    std::vector<HostEvent> events;
    std::vector<ReportEvent> spells;  ///< in the order they began
    double runEnd = 0.0;              ///< s of run time at the end of the last frame
    double furthest = 0.0;            ///< m, the furthest the train's front went
    double endPosition = 0.0;         ///< m, where the front stood at the end

    /// A condition on over consecutive frames, and what the event list says about it.
    struct Spell {
        bool on = false;
        size_t entry = 0;        ///< into `spells`
        double offSince = -1;    ///< s: a blinking lamp is one spell across its dark phases
        double offPosition = 0;  ///< m, where it went dark
        double maxOver = 0.0;    ///< km/h over the braking curve, ATC brake
        int32_t lowNotch = 0, highNotch = 0;
        int32_t cause = -1;  ///< a hold: what held the train as it began (a HoldKind)
    };
    /// The kinds of spell the event list follows, one rule each (report/spells.cpp).
    static constexpr size_t kSpellKinds = 8;

private:
    double seconds(int32_t clock) const { return (clock - start.startTime) / 1000.0; }
    void keep(const Point& p);
    void thin(bool keepLast);
    void noteAnnouncementSounds(const FrameView& f, double now);
    void followSpells(const FrameView& f, double now);
    void endSpells();

    long frames_ = 0;
    long stride_ = 1;  ///< smooth points are kept on frames that are multiples of it
    Point last_{};     ///< the previous frame's point
    bool lastKept_ = false;
    SlotArray panel_{};
    SlotArray sound_{};
    std::array<double, kSlotCount> lampFrom_{};
    std::array<double, kSlotCount> lampFromPosition_{};
    std::array<double, kSlotCount> soundFrom_{};
    std::array<double, kSlotCount> soundFromPosition_{};
    std::array<bool, kSlotCount> sounding_{};  // the host's fresh array of 0s is no loop
    bool doorsOpen_ = false;
    double doorsFrom_ = 0.0;
    double doorsFromPosition_ = 0.0;
    double lastPosition_ = 0.0;
    std::array<Spell, kSpellKinds> spellsOn_{};  ///< in the order of the spells' rules
    double automaticAnnouncementAt_ = -1e9;      ///< s: the last automatic announcement beacon
    const char* announcementSound_ = nullptr;    ///< what the last announcement sound announced
    double announcementSoundAt_ = -1e9;          ///< s
    bool stationAnnouncementArmed_ = false;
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
