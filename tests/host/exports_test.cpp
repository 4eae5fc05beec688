// The export layer as a host sees it: a freshly loaded librailcab.so per test, called through the
// sixteen exports.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "core/records.h"
#include "hostcall/plugin_library.h"

namespace railcab {
namespace {

using hostcall::PluginExports;
using hostcall::PluginLibrary;

// GoogleTest builds a new fixture for each test, so every test loads the library again and starts
// without state from an earlier one. Calls go through the table `e`, as a host would make them.
class Exports : public ::testing::Test {
protected:
    PluginLibrary lib{hostcall::defaultPluginPath()};
    // Must stay below lib: members are initialized in declaration order, and this reference is
    // taken from lib.
    const PluginExports& e = lib.exports();

    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is called through a
    // library that did not load.
    void SetUp() override { ASSERT_TRUE(lib.ok()) << lib.error(); }

    void startRun() {
        e.SetVehicleSpec(VehicleSpec{8, 5, 1, 4, 8});
        e.Initialize(0);
        e.SetReverser(1);
    }

    // The empty braces zero the fields not given here, so frames differ only in speed and time.
    static VehicleState at(float speed, int32_t time) {
        VehicleState v{};
        v.speed = speed;
        v.time = time;
        return v;
    }
};

// The first check comes before Load, so the version must not depend on any set-up, and the last
// comes after Dispose.
TEST_F(Exports, VersionIsTheSameBeforeAndAfterEveryOtherCall) {
    EXPECT_EQ(e.GetPluginVersion(), 131072);
    e.Load();
    startRun();
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    e.Elapse(at(10.0f, 100), panel.data(), sound.data());
    e.KeyDown(2);
    e.DoorOpen();
    e.SetBeaconData(BeaconData{7, 0, 0.0f, 50006000});
    EXPECT_EQ(e.GetPluginVersion(), 131072);
    e.Dispose();
    EXPECT_EQ(e.GetPluginVersion(), 131072);
}

TEST_F(Exports, FrameWithoutArraysStillReturnsHandlesAndWritesWhatItWasGiven) {
    startRun();
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};

    Handles h = e.Elapse(at(0.0f, 100), nullptr, nullptr);
    EXPECT_EQ(h.reverser, 1);
    EXPECT_EQ(h.reserved, 0);

    // 55 marks slots the frame has not written; one that keeps it fails below.
    panel.fill(55);
    h = e.Elapse(at(0.0f, 200), panel.data(), nullptr);
    EXPECT_EQ(h.reverser, 1);
    for (int i = 0; i < kSlotCount; ++i)
        ASSERT_NE(panel[static_cast<size_t>(i)], 55) << "panel slot " << i;

    // Here 0 is the marker: each slot must receive a sound command other than 0.
    sound.fill(0);
    h = e.Elapse(at(0.0f, 300), nullptr, sound.data());
    EXPECT_EQ(h.reverser, 1);
    for (int i = 0; i < kSlotCount; ++i)
        ASSERT_NE(sound[static_cast<size_t>(i)], 0) << "sound slot " << i;

    // The stand-in arrays carry nothing over into the host's own arrays.
    panel.fill(55);
    sound.fill(SOUND_CMD_UNCHANGED);
    h = e.Elapse(at(0.0f, 400), panel.data(), sound.data());
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(panel[41], 0);
}

TEST_F(Exports, EachLoadedCopyKeepsItsOwnState) {
    PluginLibrary other(hostcall::defaultPluginPath());
    ASSERT_TRUE(other.ok()) << other.error();
    startRun();
    other.exports().SetVehicleSpec(VehicleSpec{8, 5, 1, 4, 8});
    other.exports().Initialize(0);
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    // Only the first copy had its reverser set, so it returns 1 and the other returns 0. Shared
    // state would make the two agree.
    EXPECT_EQ(e.Elapse(at(0.0f, 100), panel.data(), sound.data()).reverser, 1);
    EXPECT_EQ(other.exports().Elapse(at(0.0f, 100), panel.data(), sound.data()).reverser, 0);
}

}  // namespace
}  // namespace railcab
