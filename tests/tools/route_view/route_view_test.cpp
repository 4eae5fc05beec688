// The route as the report draws it: where each stopping-point beacon sends TASC and whether that
// misses its stop, the power-rail gaps, the ATC profile each section asks for in the order the
// train meets the route, and, from a run of the built plug-in, what the ATC applied and why.
#include <gtest/gtest.h>

#include <string>

#include "hostcall/plugin_library.h"
#include "route_view/route_view.h"
#include "scenario/scenario.h"
#include "sim/simulation.h"

namespace railcab::sim {
namespace {

constexpr const char* kTrain = R"(
[train]
brake_notches = 8
power_notches = 5
cars = 8
power_acceleration = [0.8, 1.5, 2.2, 2.8, 3.3]
brake_deceleration = [0.2, 0.8, 1.3, 1.8, 2.3, 2.8, 3.3, 3.8]
emergency_deceleration = 4.5
)";

Scenario scenarioOf(const std::string& route) {
    std::string error;
    auto s = parseScenario(std::string(kTrain) + route, "route.toml", error);
    EXPECT_TRUE(s.has_value()) << error;
    return s ? *s : Scenario{};
}

TEST(SimRoute, AStoppingPointThatMissesItsStopByMoreThanTheToleranceIsMarked) {
    struct Case {
        const char* beacon;
        double target;
        int stop;
        bool applies;
        bool missed;
    } const cases[] = {
        {"at = 1300.0\nkind = \"stopping_point\"\ndistance = 500", 1800.0, 0, true, false},
        {"at = 1300.0\nkind = \"stopping_point\"\ndistance = 480", 1780.0, 0, true, true},
        {"at = 1300.0\nkind = \"stopping_point\"\ndistance = 480\nmin_cars = 4\nmax_cars = 6", 1780.0, 0,
         false, false},
        {"at = 2000.0\nkind = \"stopping_point\"\ndistance = 100", 2100.0, -1, true, true},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string text = std::string(kTrain) +
                                 "[[route.stop]]\nname = \"Benten\"\nat = 1800.0\ntolerance = 0.35\n"
                                 "[[route.beacon]]\n" +
                                 c.beacon + "\n";
        const auto s = parseScenario(text, "route.toml", error);
        ASSERT_TRUE(s.has_value()) << error;
        const RouteView v = viewRoute(*s, {}, 0.0);
        ASSERT_EQ(v.targets.size(), 1u) << c.beacon;
        EXPECT_DOUBLE_EQ(v.targets[0].target, c.target) << c.beacon;
        EXPECT_EQ(v.targets[0].stop, c.stop) << c.beacon;
        EXPECT_EQ(v.targets[0].applies, c.applies) << c.beacon;
        EXPECT_EQ(v.targets[0].missed, c.missed) << c.beacon;
        if (c.stop == 0) {
            EXPECT_DOUBLE_EQ(v.targets[0].miss, c.target - 1800.0) << c.beacon;
        }
        // The strip reaches every target, the one beyond the last stop too.
        EXPECT_GE(v.to, c.target);
    }
}

TEST(SimRoute, PowerRailGapsRunFromRailOffToTheNextRailOn) {
    const Scenario s = scenarioOf(R"(
[run]
end_position = 1000.0
[[route.beacon]]
at = 150.0
kind = "power_rail"
rail = "off"
[[route.beacon]]
at = 170.0
kind = "power_rail"
rail = "off"
[[route.beacon]]
at = 200.0
kind = "power_rail"
rail = "on"
[[route.beacon]]
at = 400.0
type = 3
data = 5
[[route.beacon]]
at = 600.0
kind = "power_rail"
rail = "off"
)");
    const RouteView v = viewRoute(s, {}, 0.0);
    ASSERT_EQ(v.gaps.size(), 2u);
    EXPECT_DOUBLE_EQ(v.gaps[0].from, 150.0);
    EXPECT_DOUBLE_EQ(v.gaps[0].to, 200.0);
    EXPECT_FALSE(v.gaps[0].open);
    // No rail-on beacon after it: the gap runs to the route's end.
    EXPECT_DOUBLE_EQ(v.gaps[1].from, 600.0);
    EXPECT_DOUBLE_EQ(v.gaps[1].to, 1000.0);
    EXPECT_TRUE(v.gaps[1].open);
}

TEST(SimRoute, EachSectionAsksTheLowerOfRouteAndSignalAsTheTrainMeetsThem) {
    // The start lies inside the first signal section; the beacon behind it is never passed; a
    // beacon and a section start at one place are one row, the beacon first.
    const Scenario s = scenarioOf(R"(
[run]
start_position = 100.0
[[route.section]]
from = 0.0
aspect = 110
[[route.section]]
from = 1200.0
aspect = 106
[[route.beacon]]
at = 0.0
kind = "atc_section"
length = 600
start = 80
end = 80
advance = 80
[[route.beacon]]
at = 600.0
kind = "atc_section"
length = 600
start = 70
end = 45
advance = 45
[[route.beacon]]
at = 1200.0
kind = "atc_section"
length = 600
start = 70
end = 70
advance = 70
)");
    const RouteView v = viewRoute(s, {}, 0.0);
    ASSERT_EQ(v.profile.size(), 3u);
    const auto speeds = [](const ProfileSpeeds& p) { return profileSpeedsText(p); };
    EXPECT_DOUBLE_EQ(v.profile[0].at, 0.0);  // the signal of the section the train starts in
    EXPECT_FALSE(v.profile[0].beacon);
    EXPECT_EQ(speeds(v.profile[0].asked), "–/–/–");  // no route beacon reaches the train before 600 m
    EXPECT_EQ(speeds(v.profile[1].asked), "70/45/45");
    EXPECT_DOUBLE_EQ(v.profile[1].sectionEnd, 1200.0);
    EXPECT_DOUBLE_EQ(v.profile[2].at, 1200.0);
    EXPECT_EQ(speeds(v.profile[2].route), "70/70/70");
    EXPECT_EQ(speeds(v.profile[2].signal), "65/55/55");
    EXPECT_EQ(speeds(v.profile[2].asked), "65/55/55");
    EXPECT_NE(v.profile[2].cause.find("route beacon"), std::string::npos);
    EXPECT_NE(v.profile[2].cause.find("signal aspect 106"), std::string::npos);
    for (const ProfileRow& r : v.profile) {
        EXPECT_FALSE(r.reached);
        EXPECT_EQ(r.why, "not reached");
    }
}

TEST(SimRoute, ALoweredSectionShowsAskedAgainstAppliedAndWhy) {
    std::string error;
    const auto s =
        loadScenario(std::string(RAILCAB_SOURCE_DIR) + "/tests/tools/sim/data/lowered_section.toml", error);
    ASSERT_TRUE(s.has_value()) << error;
    hostcall::PluginLibrary plugin(hostcall::defaultPluginPath());
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    EventList events;
    SimOptions options;
    options.observers = {&events};
    simulate(*s, plugin.exports(), options);
    const RouteView v = viewRoute(*s, events.events, 2400.0);
    ASSERT_EQ(v.profile.size(), 4u);
    for (const ProfileRow& r : v.profile) {
        EXPECT_TRUE(r.reached) << r.at;
        ASSERT_TRUE(r.applied.has_value()) << r.at;
    }
    const ProfileRow& lowered = v.profile[2];
    EXPECT_DOUBLE_EQ(lowered.at, 1200.0);
    EXPECT_EQ(profileSpeedsText(lowered.asked), "75/55/55");
    EXPECT_EQ(profileSpeedsText({lowered.applied->start, lowered.applied->end, lowered.applied->advance}),
              "55/55/55");
    EXPECT_NEAR(lowered.applied->curveBefore, 45.0f, 0.1f);
    EXPECT_NE(lowered.why.find("start lowered from 75 to 55: the braking curve had come down to 45 km/h"),
              std::string::npos)
        << lowered.why;
    EXPECT_EQ(v.profile[1].why, "as asked");
    // Every beacon was passed, and every section.
    for (const BeaconMark& b : v.beacons)
        EXPECT_TRUE(b.passed) << b.at;
}

}  // namespace
}  // namespace railcab::sim
