// The report's data of a run of any length: every frame of a short run; of a long run a bounded
// series that keeps the first and the last frame and both sides of every notch step, with the
// lamp spans whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/constants.h"
#include "sim/outputs.h"
#include "sim/simulation.h"

namespace railcab::sim {
namespace {

/// Feeds `frames` frames at 20 ms to `data`; `power(k)` is the notch of frame k, and the ATC
/// lamp comes on at frame 1 and stays.
void feed(ReportData& data, long frames, const std::function<int32_t(long)>& power) {
    data.begin({0, 20, 9});
    SlotArray panel{};
    const SlotArray sound{};
    std::vector<SlotChange> changes;
    for (long k = 0; k < frames; ++k) {
        FrameRecord r;
        r.time = static_cast<int32_t>(k * 20);
        r.position = static_cast<double>(k) * 0.1;
        r.speed = 18.0f;
        r.handles.power = power(k);
        changes.clear();
        if (k == 1) {
            panel[PANEL_LAMP_ATC] = 1;
            changes.push_back({PANEL_LAMP_ATC, 1});
        }
        data.frame({r, changes, {}, panel, sound});
    }
    data.end(RunResult{});
}

bool kept(const ReportData& data, long frame) {
    return std::any_of(data.points.begin(), data.points.end(),
                       [frame](const ReportData::Point& p) { return p.frame == frame; });
}

TEST(SimReportData, AShortRunKeepsEveryFrame) {
    ReportData data;
    feed(data, static_cast<long>(kMaxChartPoints), [](long k) { return k % 7 == 0 ? 1 : 0; });
    ASSERT_EQ(data.points.size(), kMaxChartPoints);
    for (size_t i = 0; i < data.points.size(); ++i)
        ASSERT_EQ(data.points[i].frame, static_cast<long>(i));
}

TEST(SimReportData, ALongRunIsBoundedAndKeepsTheEndsAndBothSidesOfEveryStep) {
    struct Case {
        long frames;
        long stepEvery;  // frames between notch changes
    };
    for (const Case c : {Case{1'000'003, 5000}, Case{3'000'001, 997}}) {
        ReportData data;
        const auto power = [&](long k) { return static_cast<int32_t>((k / c.stepEvery) % 2 * 3); };
        feed(data, c.frames, power);
        EXPECT_LE(data.points.size(), kMaxChartPoints) << c.frames;
        EXPECT_GT(data.points.size(), kMaxChartPoints / 4) << c.frames;
        EXPECT_TRUE(kept(data, 0));
        EXPECT_EQ(data.points.back().frame, c.frames - 1);
        for (long k = c.stepEvery; k < c.frames; k += c.stepEvery) {
            ASSERT_TRUE(kept(data, k - 1) && kept(data, k)) << "step at frame " << k << " of " << c.frames;
        }
        EXPECT_TRUE(std::is_sorted(data.points.begin(), data.points.end(),
                                   [](const auto& a, const auto& b) { return a.frame < b.frame; }));
        // The ATC lamp's one span runs from its frame to the end of the last.
        ASSERT_EQ(data.lamps[PANEL_LAMP_ATC].size(), 1u);
        EXPECT_DOUBLE_EQ(data.lamps[PANEL_LAMP_ATC][0][0], 0.02);
        EXPECT_DOUBLE_EQ(data.runEnd, static_cast<double>(c.frames) * 0.02);
        EXPECT_DOUBLE_EQ(data.lamps[PANEL_LAMP_ATC][0][1], data.runEnd);
    }
}

TEST(SimReportData, StepsOnEveryFrameStillStayWithinTheBound) {
    ReportData data;
    feed(data, 500'000, [](long k) { return static_cast<int32_t>(k % 2); });
    EXPECT_LE(data.points.size(), kMaxChartPoints);
    EXPECT_TRUE(kept(data, 0));
    EXPECT_EQ(data.points.back().frame, 499'999);
}

}  // namespace
}  // namespace railcab::sim
