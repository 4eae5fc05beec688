// Bad input at every entry point: the int32 limits for every integer argument, NaN, infinities
// and denormals for the speed, and a clock that jumps back or wraps. Whatever the host passes,
// the train keeps sane outputs, no float of the state turns NaN, the distance counters ignore
// a speed nobody can have, and the timers hold at the int32 limits instead of wrapping round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "cab/doors.h"
#include "cab/keys.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "support/state_checks.h"
#include "support/train.h"
#include "trackside/beacon.h"

namespace railcab {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kExtremeInts[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kDenorm = std::numeric_limits<float>::denorm_min();
constexpr float kFltMax = std::numeric_limits<float>::max();

/// A train driven by a host running 20 ms frames, whose driver presses keys.
struct Cab : test::Train {
    Cab() : Train(VehicleSpec{8, 5, 2, 4, 8}) {}

    Handles frame(float speed, int32_t dt = 20) { return Train::frame(speed, dt); }
    /// A key pressed and held for one frame.
    void key(int32_t k) {
        keyDown(s, k);
        frame(0.0f);
        keyUp(s, k);
    }
};

/// Live cab under ATC, driven by hand, with a section and a stopping point ahead.
Cab manualUnderAtc() {
    Cab c;
    initialize(c.s, 1);
    c.frame(0.0f);
    c.key(KEY_MASTER_SWITCH);
    c.key(KEY_MODE_UP);
    c.key(KEY_MODE_UP);
    setReverser(c.s, 1);
    setBrake(c.s, 8);
    c.key(KEY_CONTROLLER);
    setBeaconData(c.s, BeaconData{BEACON_ATC_SECTION, 0, 0.0f, 500808070});
    setSignal(c.s, 107);
    setBeaconData(c.s, BeaconData{BEACON_STOPPING_POINT, 0, 0.0f, 300});
    setBrake(c.s, 0);
    setPower(c.s, 2);
    c.frame(30.0f);
    EXPECT_EQ(c.s.trainSystem, SYSTEM_ATC);
    EXPECT_EQ(c.s.TBCState, TBC_ACTIVE);
    EXPECT_EQ(c.s.tascState, TASC_PATTERN);
    return c;
}

/// The same cab with the ATO engaged and started.
Cab atoRunning() {
    Cab c = manualUnderAtc();
    c.key(KEY_MODE_UP);
    keyDown(c.s, KEY_ATO_START_1);
    keyDown(c.s, KEY_ATO_START_2);
    for (int i = 0; i < 150; ++i)
        c.frame(0.0f);
    keyUp(c.s, KEY_ATO_START_1);
    keyUp(c.s, KEY_ATO_START_2);
    c.frame(20.0f);
    EXPECT_EQ(c.s.atoState, ATO_ACCELERATE);
    return c;
}

/// What must hold after any frame, whatever came before it.
void expectSane(const Cab& c, const Handles& h, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(h.reserved, 0);
    if (h.brake != 0) {
        EXPECT_EQ(h.power, 0) << "power under brake " << h.brake;
    }
    const PluginState& s = c.s;
    for (float v : test::floatState(s))
        EXPECT_FALSE(std::isnan(v));
    EXPECT_TRUE(std::isfinite(s.tascDistance)) << s.tascDistance;
    EXPECT_TRUE(std::isfinite(s.atcRemainingSectionLength)) << s.atcRemainingSectionLength;
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_TRUE(test::isSoundCommand(c.sound[static_cast<size_t>(i)]))
            << "slot " << i << ": " << c.sound[static_cast<size_t>(i)];
}

// --- every integer argument of every export at the extremes --------------------------------

enum class Call {
    SpecBrake,
    SpecPower,
    SpecCancel,
    SpecMedium,
    SpecCars,
    Initialize,
    Power,
    Brake,
    Reverser,
    KeyDown,
    KeyUp,
    Horn,
    Signal,
    BeaconType,
    BeaconData,
    BeaconSignal
};

struct CallCase {
    Call call;
    const char* name;
};

constexpr CallCase kCalls[] = {
    {Call::SpecBrake, "SetVehicleSpec brakeNotches"},
    {Call::SpecPower, "SetVehicleSpec powerNotches"},
    {Call::SpecCancel, "SetVehicleSpec cancelNotch"},
    {Call::SpecMedium, "SetVehicleSpec mediumNotch"},
    {Call::SpecCars, "SetVehicleSpec cars"},
    {Call::Initialize, "Initialize"},
    {Call::Power, "SetPower"},
    {Call::Brake, "SetBrake"},
    {Call::Reverser, "SetReverser"},
    {Call::KeyDown, "KeyDown"},
    {Call::KeyUp, "KeyUp"},
    {Call::Horn, "HornBlow"},
    {Call::Signal, "SetSignal"},
    {Call::BeaconType, "SetBeaconData type"},
    {Call::BeaconData, "SetBeaconData data"},
    {Call::BeaconSignal, "SetBeaconData signal"},
};

void callWith(PluginState& s, Call call, int32_t v) {
    VehicleSpec spec{8, 5, 2, 4, 8};
    switch (call) {
        case Call::SpecBrake:
            spec.brakeNotches = v;
            return setVehicleSpec(s, spec);
        case Call::SpecPower:
            spec.powerNotches = v;
            return setVehicleSpec(s, spec);
        case Call::SpecCancel:
            spec.cancelNotch = v;
            return setVehicleSpec(s, spec);
        case Call::SpecMedium:
            spec.mediumNotch = v;
            return setVehicleSpec(s, spec);
        case Call::SpecCars:
            spec.cars = v;
            return setVehicleSpec(s, spec);
        case Call::Initialize:
            return initialize(s, v);
        case Call::Power:
            return setPower(s, v);
        case Call::Brake:
            return setBrake(s, v);
        case Call::Reverser:
            return setReverser(s, v);
        case Call::KeyDown:
            return keyDown(s, v);
        case Call::KeyUp:
            return keyUp(s, v);
        case Call::Horn:
            return hornBlow(s, v);
        case Call::Signal:
            return setSignal(s, v);
        // The beacon types that carry data, each with the extreme value.
        case Call::BeaconType:
            return setBeaconData(s, BeaconData{v, 0, 0.0f, 1});
        case Call::BeaconData:
            for (int32_t type :
                 {BEACON_CCTV, BEACON_ORIGIN_COUNTDOWN, BEACON_POWER_RAIL, BEACON_ATO_PERMISSION,
                  BEACON_STOPPING_POINT, BEACON_ATC_SECTION, BEACON_WHISTLE, BEACON_ANNOUNCEMENT}) {
                setBeaconData(s, BeaconData{type, 0, 0.0f, v});
            }
            return;
        case Call::BeaconSignal:
            return setBeaconData(s, BeaconData{BEACON_ATC_SECTION, v, kNaN, 500808070});
    }
}

TEST(ExtremeValues, EveryIntegerArgumentAtTheLimitsKeepsTheFrameSane) {
    for (Cab (*situation)() : {manualUnderAtc, atoRunning}) {
        for (const CallCase& c : kCalls) {
            for (int32_t v : kExtremeInts) {
                SCOPED_TRACE(::testing::Message() << c.name << " = " << v);
                Cab cab = situation();
                callWith(cab.s, c.call, v);
                // Standing, running and rolling back, so every stage sees the value.
                for (float speed : {0.0f, 40.0f, 100.0f, -5.0f})
                    expectSane(cab, cab.frame(speed), c.name);
            }
        }
    }
}

// --- speeds nobody can have ----------------------------------------------------------------

struct SpeedCase {
    float speed;
    bool finite;
    const char* name;
};

constexpr SpeedCase kSpeeds[] = {
    {kNaN, false, "NaN"},         {kInf, false, "+inf"},         {-kInf, false, "-inf"},
    {kDenorm, true, "denormal"},  {-kDenorm, true, "-denormal"}, {kFltMax, true, "FLT_MAX"},
    {-kFltMax, true, "-FLT_MAX"}, {-0.0f, true, "-0"},
};

TEST(ExtremeValues, ANonFiniteSpeedLeavesTheDistanceCountersAsTheyWere) {
    for (Cab (*situation)() : {manualUnderAtc, atoRunning}) {
        for (const SpeedCase& c : kSpeeds) {
            if (c.finite) continue;
            Cab cab = situation();
            const float tasc = cab.s.tascDistance;
            const float section = cab.s.atcRemainingSectionLength;
            const Handles h = cab.frame(c.speed);
            EXPECT_EQ(cab.s.tascDistance, tasc) << c.name;
            EXPECT_EQ(cab.s.atcRemainingSectionLength, section) << c.name;
            expectSane(cab, h, c.name);
            // The next good frame counts on from there.
            cab.frame(36.0f, 100);
            EXPECT_FLOAT_EQ(cab.s.tascDistance, tasc - 1.0f) << c.name;
        }
    }
}

TEST(ExtremeValues, ExtremeFiniteSpeedsKeepEveryFloatOfTheStateANumber) {
    for (Cab (*situation)() : {manualUnderAtc, atoRunning}) {
        for (const SpeedCase& c : kSpeeds) {
            Cab cab = situation();
            // Several frames, so that a counter pushed to the float limit is stepped again.
            for (int i = 0; i < 3; ++i)
                expectSane(cab, cab.frame(c.speed), c.name);
            expectSane(cab, cab.frame(-c.speed), c.name);
        }
    }
}

// --- a clock that jumps back or wraps ------------------------------------------------------

TEST(ExtremeValues, TheFrameIntervalSaturatesWhenTheClockWraps) {
    struct ClockCase {
        int32_t last;
        int32_t now;
        int32_t dt;
    };
    constexpr ClockCase kClocks[] = {
        {kMax, kMin, kMin},  // the host's counter wrapped: a jump back as far as int32 reaches
        {kMin, kMax, kMax},  // and the other way
        {kMax - 10, kMax, 10},
        {1000, 0, -1000},  // the host restarted its clock
        {0, 0, 0},
    };
    for (const ClockCase& c : kClocks) {
        test::Train t;
        PluginState& s = t.s;
        s.lastTime = c.last;
        // The ATO notch timer gathers dt once: it shows what the frame used.
        test::atoEngaged(s, ATO_ACCELERATE);
        s.atcPreviousSpeed = 80.0f;
        s.atcNextSpeed = 80.0f;
        s.atcAdvanceSpeed = 80.0f;
        s.atcRemainingSectionLength = 0.0f;
        s.trainPowerNotches = 5;
        s.trainReverserPos = 1;
        s.TBCState = TBC_ACTIVE;
        s.CABState = CAB_ON;
        t.frameAt(c.now);
        // Below a notch step's 400 ms the timer holds what it gathered; past it the ATO climbs a notch.
        EXPECT_EQ(s.atoPowerNotchCountdown, c.dt > 399 ? 0 : c.dt) << "last " << c.last << " now " << c.now;
        EXPECT_EQ(s.lastTime, c.now);
    }
}

/// One timer of the cab, put into the state in which its stage counts it down.
struct TimerCase {
    const char* name;
    int32_t PluginState::*timer;
    void (*arm)(PluginState&);
};

void armVigilance(PluginState& s) {
    s.CABState = CAB_ON;
    s.atoState = ATO_DISABLED;
}
void armCountdown(PluginState& s) {
    s.CountdownLightState = CountdownLight_Flash;
    s.atcAdvanceSpeed = 70.0f;
}
void armAutomaticAnnouncement(PluginState& s) { s.PAState = PA_AUTO; }
void armRadio(PluginState& s) { s.RadioState = RADIO_BROADCAST; }
void armStationDelay(PluginState& s) { s.PA_StationState = PA_Station_Wait; }
void armDestinationDelay(PluginState& s) {
    s.Destination_AnnounceEnabled = 1.0f;
    s.Destination_AnnounceState = Destination_Announce_Wait;
}
void armAirConditioning(PluginState& s) {
    s.ACState = AC_POWERING;
    s.AC_SWITCHState = AC_SWITCH_ON;
    s.CABState = CAB_ON;
}
void armAtoStart(PluginState& s) { s.ATOREADYState = ATOSTART_3; }

constexpr TimerCase kTimers[] = {
    {"ebCountdown", &PluginState::ebCountdown, armVigilance},
    {"Countdown", &PluginState::Countdown, armCountdown},
    {"AnnounceLength", &PluginState::AnnounceLength, armAutomaticAnnouncement},
    {"RadioLength", &PluginState::RadioLength, armRadio},
    {"StationDoorDelay", &PluginState::StationDoorDelay, armStationDelay},
    {"DestinationDelay", &PluginState::DestinationDelay, armDestinationDelay},
    {"ACPOWERUPTIME", &PluginState::ACPOWERUPTIME, armAirConditioning},
    {"ATOSTARTERTIMER", &PluginState::ATOSTARTERTIMER, armAtoStart},
};

/// One frame at standstill, `dt` after the last, with the timer at `start`.
int32_t timerAfterFrame(const TimerCase& c, int32_t start, int32_t lastTime, int32_t dt) {
    test::Train t;
    c.arm(t.s);
    t.s.*c.timer = start;
    t.s.lastTime = lastTime;
    t.time = lastTime;
    t.frame(0.0f, dt);
    return t.s.*c.timer;
}

TEST(ExtremeValues, ALongExpiredTimerNeverWrapsRoundToAFreshOne) {
    for (const TimerCase& c : kTimers) {
        // Far below zero and counted on: held at the limit, never positive.
        const int32_t after = timerAfterFrame(c, kMin + 3, 0, 1000);
        if (c.timer == &PluginState::ATOSTARTERTIMER) {
            // The start completes and the timer is reloaded for the next start, then counted.
            EXPECT_EQ(after, 5000 - 1000) << c.name;
        } else if (c.timer == &PluginState::ACPOWERUPTIME) {
            // Run out: the air conditioning comes on and the timer is no longer counted.
            EXPECT_EQ(after, kMin + 3) << c.name;
        } else {
            EXPECT_EQ(after, kMin) << c.name;
        }
    }
}

TEST(ExtremeValues, AClockJumpingBackHoldsTimersAtTheTopInsteadOfWrapping) {
    for (const TimerCase& c : kTimers) {
        // The host's clock wrapped from the top to the bottom of int32: dt is as negative as it
        // gets, and a timer far above zero must not come out negative.
        const int32_t after = timerAfterFrame(c, kMax - 3, kMax, 1);
        EXPECT_EQ(after, kMax) << c.name;
        // A plain restart of the clock lets the timer grow by the jump.
        EXPECT_EQ(timerAfterFrame(c, 4000, 10000, -10000),
                  c.timer == &PluginState::ATOSTARTERTIMER ? 24000 : 14000)
            << c.name;
    }
}

}  // namespace
}  // namespace railcab
