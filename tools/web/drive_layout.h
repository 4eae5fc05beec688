// What the page's cab desk and the module share about a drive: where each field of the last frame
// stands in railcabDriveState(), and what railcabDriveAct's kinds are. cab_layout (a program of
// the web build) prints both, with the plug-in's panel and sound slots, as the ES module the
// desk imports, so the page never holds a copy of its own.
#pragma once

#include "scenario/scenario.h"

namespace railcab::web {

/// What the page reads of the last frame, one double each, at these places of railcabDriveState().
enum StateField {
    kRunSeconds,  ///< s since the first frame
    kClockMs,     ///< host clock
    kPosition,    ///< m, the front where the plug-in saw it
    kSpeed,       ///< km/h
    kBrake,       ///< returned handles
    kPower,
    kReverser,
    kReserved,
    kDriverPower,
    kDriverBrake,
    kDriverReverser,
    kDoorsOpen,
    kAtcCurve,     ///< km/h, NaN where none applies
    kTascPattern,  ///< km/h, NaN where none applies
    kFrames,       ///< frames run so far
    kGoesOn,       ///< 1 until the run comes to where `railcab sim` would end it
    kEmergencyNotch,
    kPowerNotches,
    kBrakeNotches,
    kFrameMs,
    kEventsWaiting,  ///< host events not yet read with railcabDriveEvents
    kStateFields
};

/// The page's name of each field.
struct StateFieldName {
    StateField field;
    const char* name;
};
inline constexpr StateFieldName kStateFieldNames[] = {
    {kRunSeconds, "runSeconds"},
    {kClockMs, "clock"},
    {kPosition, "position"},
    {kSpeed, "speed"},
    {kBrake, "brake"},
    {kPower, "power"},
    {kReverser, "reverser"},
    {kReserved, "reserved"},
    {kDriverPower, "driverPower"},
    {kDriverBrake, "driverBrake"},
    {kDriverReverser, "driverReverser"},
    {kDoorsOpen, "doors"},
    {kAtcCurve, "atcCurve"},
    {kTascPattern, "tascPattern"},
    {kFrames, "frames"},
    {kGoesOn, "goesOn"},
    {kEmergencyNotch, "emergencyNotch"},
    {kPowerNotches, "powerNotches"},
    {kBrakeNotches, "brakeNotches"},
    {kFrameMs, "frameMs"},
    {kEventsWaiting, "eventsWaiting"},
};
static_assert(sizeof kStateFieldNames / sizeof kStateFieldNames[0] == kStateFields, "a name for every field");

/// What the driver hands in with railcabDriveAct, by its place here, and the page's name of it.
struct DriveAct {
    sim::ActionKind kind;
    const char* name;
};
inline constexpr DriveAct kDriveActs[] = {
    {sim::ActionKind::Power, "power"},         {sim::ActionKind::Brake, "brake"},
    {sim::ActionKind::Reverser, "reverser"},   {sim::ActionKind::KeyDown, "keyDown"},
    {sim::ActionKind::KeyUp, "keyUp"},         {sim::ActionKind::Horn, "horn"},
    {sim::ActionKind::DoorsOpen, "doorsOpen"}, {sim::ActionKind::DoorsClose, "doorsClose"},
    {sim::ActionKind::AtoStart, "atoStart"},
};

}  // namespace railcab::web
