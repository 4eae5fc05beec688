// The report's data of a run of any length: every frame of a short run; of a long run a bounded
// series that keeps the first and the last frame and both sides of every notch step, with the
// lamp spans whole; and the spells of the event list, told from the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "report/report.h"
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

/// Feeds frames at 20 ms and 1 m a frame; `set(k, record, panel)` makes frame k, and the slots it
/// changed are handed on as the simulation hands them.
void feedFrames(ReportData& data, long frames,
                const std::function<void(long, FrameRecord&, SlotArray&)>& set) {
    data.begin({0, 20, 9});
    SlotArray panel{};
    SlotArray last{};
    const SlotArray sound{};
    std::vector<SlotChange> changes;
    for (long k = 0; k < frames; ++k) {
        FrameRecord r;
        r.time = static_cast<int32_t>(k * 20);
        r.position = static_cast<double>(k);
        r.speed = 50.0f;
        panel.fill(0);
        set(k, r, panel);
        changes.clear();
        for (uint16_t i = 0; i < kSlotCount; ++i) {
            if (panel[i] != last[i]) changes.push_back({i, panel[i]});
        }
        last = panel;
        data.frame({r, changes, {}, panel, sound});
    }
    data.end(RunResult{});
}

std::vector<const ReportEvent*> spellsOf(const ReportData& data, const std::string& kind) {
    std::vector<const ReportEvent*> out;
    for (const ReportEvent& e : data.spells) {
        if (e.kind == kind) out.push_back(&e);
    }
    return out;
}

TEST(SimReportData, AnAtcBrakeIsOneEventWithItsPlaceAndTheSpeedOverTheCurve) {
    ReportData data;
    feedFrames(data, 100, [](long k, FrameRecord& r, SlotArray& panel) {
        r.atcCurve = 45.0f;
        if (k >= 10 && k < 30) {
            panel[PANEL_LAMP_ATC_SRV] = 1;
            r.handles.brake = k < 20 ? 3 : 6;
            r.speed = k < 20 ? 50.0f : 51.5f;
        }
    });
    const auto atc = spellsOf(data, "atc_brake");
    ASSERT_EQ(atc.size(), 1u);
    EXPECT_DOUBLE_EQ(atc[0]->time, 0.2);
    EXPECT_DOUBLE_EQ(atc[0]->position, 10.0);
    EXPECT_DOUBLE_EQ(atc[0]->until, 0.6);
    EXPECT_DOUBLE_EQ(atc[0]->untilPosition, 30.0);
    EXPECT_EQ(
        atc[0]->text,
        "ATC brake at 50.0 km/h against the braking curve's 45.0: 5.0 km/h over, at most 6.5 over, B3 to B6, "
        "0.4 s");
    // The brake above the driver's was ATC's: no hold besides it.
    EXPECT_TRUE(spellsOf(data, "hold").empty());
}

TEST(SimReportData, HoldsEmergencyBrakesAndTractionCutsAreToldApart) {
    ReportData data;
    feedFrames(data, 200, [](long k, FrameRecord& r, SlotArray& panel) {
        r.driverPower = 3;
        r.handles.power = 3;
        if (k >= 20 && k < 40) {  // the doors open: the plug-in holds B3, power off
            r.doorsOpen = true;
            r.handles.brake = 3;
            r.handles.power = 0;
        }
        if (k >= 60 && k < 70) {  // the ATC has no start speed
            panel[PANEL_LAMP_ATC_EMG] = 1;
            r.handles.brake = 9;
            r.handles.power = 0;
        }
        if (k >= 100 && k < 150) r.handles.power = 0;  // a power-rail gap
    });
    const auto holds = spellsOf(data, "hold");
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0]->text, "brake held at B3 above the driver's B0: the doors, open, 0.4 s");
    const auto emergency = spellsOf(data, "emergency");
    ASSERT_EQ(emergency.size(), 1u);
    EXPECT_NE(emergency[0]->text.find("the ATC has no start speed"), std::string::npos) << emergency[0]->text;
    const auto cuts = spellsOf(data, "traction_cut");
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_DOUBLE_EQ(cuts[0]->position, 100.0);
    EXPECT_EQ(cuts[0]->text, "traction cut at 50.0 km/h: the driver's P3, the train got P0, 1.0 s");
}

TEST(SimReportData, ABlinkingLampIsOneSpellAndOneStillOnAtTheEndIsClosed) {
    ReportData data;
    // The PA lamp blinks 600 ms on, 600 ms off, for 6 s; the radio lamp lights from 8 s to the end.
    feedFrames(data, 500, [](long k, FrameRecord&, SlotArray& panel) {
        if (k >= 50 && k < 350 && (k - 50) % 60 < 30) panel[PANEL_LAMP_PA] = 1;
        if (k >= 400) panel[PANEL_LAMP_RADIO] = 1;
    });
    const auto pa = spellsOf(data, "announcement");
    ASSERT_EQ(pa.size(), 1u);
    EXPECT_DOUBLE_EQ(pa[0]->time, 1.0);
    EXPECT_DOUBLE_EQ(pa[0]->until, 6.4);  // the last lit phase ends at frame 320
    EXPECT_EQ(pa[0]->text, "announcement, 5.4 s");
    const auto radio = spellsOf(data, "radio");
    ASSERT_EQ(radio.size(), 1u);
    EXPECT_DOUBLE_EQ(radio[0]->until, data.runEnd);
}

}  // namespace
}  // namespace railcab::sim
