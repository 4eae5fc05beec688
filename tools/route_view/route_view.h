// The route as its author reads it in the report: every beacon with what the train makes of it,
// the signal sections, the gaps in the power rail, the stops and where each stopping-point beacon
// sends TASC, and section by section the ATC speed the line asks for against what the run applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protection/atc_profile.h"
#include "scenario/scenario.h"
#include "sim/observer.h"

namespace railcab::sim {

/// A beacon as the route strip marks it.
struct BeaconMark {
    double at = 0.0;  ///< m
    int32_t type = 0;
    int32_t data = 0;
    std::string role;         ///< "stopping point", "ATC route section", ...
    std::string summary;      ///< one short line
    std::string description;  ///< the fields and what the train does with them
    bool passed = false;      ///< the run's train passed it
};

/// A stretch of track from one signal section's start to the next.
struct SignalStretch {
    double from = 0.0;
    double to = 0.0;  ///< m: the next section's start, or the route's end
    int32_t aspect = 0;
    AspectSpeeds speeds{};  ///< as the aspect gives them with the ATO off; -1: none
    bool passed = false;
};

/// Where the power rail is off: from a rail-off beacon to the next rail-on beacon.
struct PowerGap {
    double from = 0.0;
    double to = 0.0;    ///< m: the rail-on beacon, or the route's end
    bool open = false;  ///< no rail-on beacon follows
};

/// Where a stopping-point beacon sends TASC: the beacon's place plus its encoded distance.
struct StoppingTarget {
    size_t beacon = 0;  ///< index into RouteView::beacons
    double target = 0.0;
    bool applies = true;  ///< the beacon is for the scenario's number of cars
    int stop = -1;        ///< the stop the train comes to next after the beacon; -1: none
    double miss = 0.0;    ///< m, target minus that stop's point
    bool missed = false;  ///< applies, and misses its stop by more than the stop's tolerance (or has none)
};

/// Speeds of the three places of an ATC profile, km/h; -1: none given.
struct ProfileSpeeds {
    float start = -1.0f;
    float end = -1.0f;
    float advance = -1.0f;
};

/// A route beacon or a signal section start, and the ATC profile from there: what the route and
/// the signal ask for, the lower of the two, and what the run's ATC applied when the train got
/// there.
struct ProfileRow {
    double at = 0.0;
    double to = 0.0;          ///< m: the next row, or the route's end
    double sectionEnd = 0.0;  ///< m: where the section's end speed takes over
    bool beacon = true;       ///< a route beacon, else a signal
    size_t index = 0;         ///< into the scenario's beacons or signals
    std::string cause;
    ProfileSpeeds route, signal, asked;
    bool reached = false;
    std::optional<AtcProfileChange> applied;  ///< when reached and the in-process copy still followed
    std::string why;
};

struct RouteView {
    double from = 0.0;  ///< m: the route from its first item (or the start) ...
    double to = 0.0;    ///< ... to its last stop, end position, last item or the train's furthest
    std::vector<BeaconMark> beacons;
    std::vector<SignalStretch> sections;
    std::vector<PowerGap> gaps;
    std::vector<StoppingTarget> targets;
    std::vector<ProfileRow> profile;
};

/// The route of `scenario` and what the run made of it: `events` are the run's host calls (the
/// beacons and signals among them carry the ATC profile the run applied) and `furthest` the
/// furthest the train's front went.
RouteView viewRoute(const Scenario& scenario, const std::vector<HostEvent>& events, double furthest);

/// "70/45/45" as the report writes profile speeds, "–" for a speed not given.
std::string profileSpeedsText(const ProfileSpeeds& s);

}  // namespace railcab::sim
