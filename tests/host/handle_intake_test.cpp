// The driver's handles as the host reports them: stored positions, the vigilance reload, the ATO
// giving way to the power handle, and the manual brake's notch 4.
#include "host/handle_intake.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "core/state.h"
#include "host/frame.h"

namespace railcab {
namespace {

// Drives setVehicleSpec, setBrake, setPower and setReverser on a fresh PluginState and checks
// which fields move and which stay put. The handle tests start from eightNotchTrain, so expected
// notches can be written as plain numbers. One test carries a stored brake notch on through
// runFrame to show that the adjusted value is what comes back out. Notches, ATO state and
// vigilance timer share one state object, so the loops build a new one per case and nothing
// carries over.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Eight service notches put the emergency notch at 9, the figure the power test expects. The ATO
// state is written straight into the field, so a test can start in a chosen state.
PluginState eightNotchTrain(int32_t atoState) {
    PluginState s;
    setVehicleSpec(s, VehicleSpec{8, 5, 1, 4, 8});
    s.atoState = atoState;
    return s;
}

TEST(VehicleSpec, StoresNotchesAndEmergencyIsOneAboveTheServiceNotches) {
    PluginState s;
    setVehicleSpec(s, VehicleSpec{8, 5, 2, 4, 6});
    EXPECT_EQ(s.trainServiceNotch, 8);
    EXPECT_EQ(s.trainEmergencyNotch, 9);
    EXPECT_EQ(s.trainPowerNotches, 5);
    EXPECT_EQ(s.trainCancelNotch, 2);
    EXPECT_EQ(s.trainCars, 6);
}

TEST(VehicleSpec, EmergencyNotchHeldAtTheInt32Limit) {
    PluginState s;
    setVehicleSpec(s, VehicleSpec{kMax, 0, 0, 0, 0});
    EXPECT_EQ(s.trainEmergencyNotch, kMax);
    // Adding one to the lower limit is exact, so only the upper end needs holding.
    setVehicleSpec(s, VehicleSpec{kMin, 0, 0, 0, 0});
    EXPECT_EQ(s.trainEmergencyNotch, kMin + 1);
}

TEST(SetBrake, ManualNotchFourActsAsThreeButTheAtoKeepsIt) {
    struct Case {
        int32_t atoState;
        int32_t notch;
        int32_t stored;
    };
    // Only notch 4 with the ATO disabled is rewritten. Its neighbours 3 and 5 pass unchanged, and
    // so do the int32 limits: setBrake does not clamp to the vehicle's range.
    constexpr Case kCases[] = {
        {ATO_DISABLED, 4, 3}, {ATO_CRUISE, 4, 4},         {ATO_IDLE, 4, 4},           {ATO_ACCELERATE, 4, 4},
        {ATO_DISABLED, 3, 3}, {ATO_DISABLED, 5, 5},       {ATO_CRUISE, 3, 3},         {ATO_CRUISE, 5, 5},
        {ATO_DISABLED, 0, 0}, {ATO_DISABLED, kMin, kMin}, {ATO_DISABLED, kMax, kMax},
    };
    for (const Case& c : kCases) {
        PluginState s = eightNotchTrain(c.atoState);
        setBrake(s, c.notch);
        EXPECT_EQ(s.trainBrakeNotch, c.stored) << "atoState " << c.atoState << " notch " << c.notch;
        EXPECT_EQ(s.atoState, c.atoState) << "the brake handle never changes the ATO";
    }
}

TEST(SetBrake, ManualNotchFourReachesTheNextFrameAsThree) {
    PluginState s = eightNotchTrain(ATO_DISABLED);
    s.CABState = CAB_ON;
    s.TBCState = TBC_ACTIVE;
    s.trainSystem = SYSTEM_ATS_SN;
    s.trainReverserPos = 1;
    setBrake(s, 4);
    // runFrame receives bare pointers, so both arrays must have the full kSlotCount entries.
    std::array<int32_t, kSlotCount> panel{};
    std::array<int32_t, kSlotCount> sound{};
    VehicleState v{};
    v.time = 100;
    EXPECT_EQ(runFrame(s, v, panel.data(), sound.data()).brake, 3);
}

TEST(SetPower, AnEngagedAtoDropsToIdleWithTheEmergencyBrake) {
    // Every engaged state, and any notch, the same as before or 0 included.
    constexpr int32_t kEngaged[] = {ATO_CRUISE, ATO_ACCELERATE, ATO_IDLE};
    constexpr int32_t kNotches[] = {0, 2, 5, kMax};
    for (int32_t ato : kEngaged) {
        for (int32_t notch : kNotches) {
            PluginState s = eightNotchTrain(ato);
            // Presetting the notch that is then passed means the position does not change, yet the
            // ATO must still give way.
            s.trainPowerNotch = notch;
            s.trainBrakeNotch = 2;
            setPower(s, notch);
            EXPECT_EQ(s.trainPowerNotch, 0) << "ato " << ato << " notch " << notch;
            EXPECT_EQ(s.trainBrakeNotch, 9) << "ato " << ato << " notch " << notch;
            EXPECT_EQ(s.atoState, ATO_IDLE) << "ato " << ato << " notch " << notch;
            EXPECT_EQ(s.tascEnabled, 0) << "ato " << ato << " notch " << notch;
        }
    }
}

TEST(SetPower, DrivingByHandStoresTheNotchAndSwitchesTascOff) {
    PluginState s = eightNotchTrain(ATO_DISABLED);
    s.trainBrakeNotch = 2;
    setPower(s, 3);
    EXPECT_EQ(s.trainPowerNotch, 3);
    EXPECT_EQ(s.trainBrakeNotch, 2);
    EXPECT_EQ(s.atoState, ATO_DISABLED);
    // The flag starts at 1, as the setReverser test shows, so the 0 comes from this call.
    EXPECT_EQ(s.tascEnabled, 0);
}

TEST(HandleIntake, EveryMovementRestartsTheVigilanceTimer) {
    using Call = void (*)(PluginState&, int32_t);
    struct Case {
        Call call;
        int32_t value;
        const char* name;
    };
    const Case kCases[] = {
        {setPower, 0, "SetPower(0)"},       {setPower, 3, "SetPower(3)"},
        {setBrake, 0, "SetBrake(0)"},       {setBrake, 4, "SetBrake(4)"},
        {setReverser, 0, "SetReverser(0)"}, {setReverser, 1, "SetReverser(1)"},
        {setBrake, kMin, "SetBrake(min)"},
    };
    for (const Case& c : kCases) {
        PluginState s = eightNotchTrain(ATO_DISABLED);
        // A negative start shows that the timer is assigned, not topped up: adding to -500 would
        // fall short.
        s.ebCountdown = -500;  // already run out
        c.call(s, c.value);
        EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs) << c.name;
        // The first call left the full timeout, so without this new value a repeat that did
        // nothing would pass.
        s.ebCountdown = 1234;
        c.call(s, c.value);  // the same position again
        EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs) << c.name << " repeated";
    }
}

TEST(SetReverser, ChangesOnlyThePositionAndTheVigilanceTimer) {
    // The ATO is engaged here to show that, unlike setPower, the reverser does not make it give
    // way.
    PluginState s = eightNotchTrain(ATO_CRUISE);
    s.trainPowerNotch = 2;
    s.trainBrakeNotch = 1;
    s.ebCountdown = 10;
    setReverser(s, -1);
    EXPECT_EQ(s.trainReverserPos, -1);
    EXPECT_EQ(s.ebCountdown, kVigilanceTimeoutMs);
    EXPECT_EQ(s.trainPowerNotch, 2);
    EXPECT_EQ(s.trainBrakeNotch, 1);
    EXPECT_EQ(s.atoState, ATO_CRUISE);
    EXPECT_EQ(s.tascEnabled, 1);
}

}  // namespace
}  // namespace railcab
