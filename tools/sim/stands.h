// What holds a train that stands: read from the handles the plug-in returned, the cab's lamps and,
// while it follows the loaded plug-in, the in-process copy of the logic, in the order a driver
// would look for it (the emergency brake first, then the cab's holds, then the protection's
// brakes, then the driver's own handles).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/records.h"
#include "core/state.h"
#include "sim/observer.h"

namespace railcab::sim {

/// Speed 0 for longer than this, s, is a stand; shorter ones are the moment of stopping.
inline constexpr double kStandSeconds = 5.0;

enum class HoldKind {
    AtcEmergency,      ///< the ATC knows no speed: no section beacon gave one
    Emergency,         ///< the returned brake at the emergency notch
    Doors,             ///< the doors stand open
    CabOff,            ///< the cab is not switched on
    ReverserBackward,  ///< a protection system holds a train set backward
    ControllerStowed,  ///< nobody has taken the controller
    AtoIdle,           ///< the ATO waits for its start buttons
    Atc,               ///< the ATC brakes: its curve allows no speed
    Tasc,              ///< TASC brakes towards a stopping point
    DriverBrake,       ///< the driver's brake notch
    Brake,             ///< a brake notch from the plug-in, of no cause named above
    ReverserNeutral,   ///< no direction, so no traction
    NoTraction,        ///< a dead power rail under the train
    AtoNoPower,        ///< the ATO gives no power
    NoPower,           ///< the driver gives no power
    PowerCut,          ///< the driver's power did not reach the train
    TooWeak,           ///< the power given does not overcome the resistance at rest
};

struct Hold {
    Hold() = default;
    Hold(HoldKind k, double v, std::string c = {}) : kind(k), value(v), cause(std::move(c)) {}

    HoldKind kind = HoldKind::NoPower;
    double value = 0.0;  ///< a notch, the metres to the stopping point, or NaN where none applies
    /// What the driver or the route did that left it so, where the run knows: "the ATO start at
    /// 15.0 s did not complete: the doors were open ...", "the ATC section it is in starts at
    /// 0 km/h". Empty where nothing is known beyond the hold itself.
    std::string cause;
};

/// Why the ATC has no speed for the train, from what the plug-in holds: "no ATC section beacon
/// has given one", or, where the route gives a speed, that the signal gives none.
std::string noAtcSpeedWhy(const PluginState* s);

/// One frame at a stand, as the host and the in-process copy saw it.
struct HoldView {
    const Handles& returned;
    int32_t driverPower = 0;
    int32_t driverBrake = 0;
    bool doorsOpen = false;
    const SlotArray& panel;
    const PluginState* internal = nullptr;  ///< nullptr once the copy no longer follows the plug-in
    int32_t emergencyNotch = 0;
};

/// A stand of the train: where, from when, for how long, and what held it.
struct Stand {
    double position = 0.0;  ///< m, the front
    double from = 0.0;      ///< s of run time
    double seconds = 0.0;
    Hold hold;               ///< as on the stand's frame at kStandSeconds (or its last, if shorter)
    std::string stop;        ///< the stop the train was making for; empty after the last
    double stopError = 0.0;  ///< m, the front against that stop's point: + past it, - short of it
    bool atStart = false;    ///< the train had not moved yet
};

/// What held the train on this frame.
Hold whatHolds(const HoldView& v);

/// A short name for summary.json ("tasc", "controller_stowed", ...).
const char* holdName(HoldKind kind);

/// The hold in words for the terminal ("TASC braking (TASC puts its stopping point 12.30 m ahead)").
std::string holdWords(const Hold& hold);

/// A stand where no stop is, in one sentence: "the train stood 12.0 s at 1234.50 m where no stop
/// is, 565.50 m short of Benten; held by ...".
std::string standWords(const Stand& stand);

/// "0.44 m short of", "0.12 m past" or "at": a front against a point.
std::string againstPoint(double error);

}  // namespace railcab::sim
