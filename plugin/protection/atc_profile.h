// The ATC speed profile: signal and route speeds, their merge, and the braking curve.
#pragma once

#include <cstdint>

#include "core/state.h"

namespace railcab {

/// The four signal speeds an aspect gives, km/h (-1 for none).
struct AspectSpeeds {
    float start;
    float end;
    float advance;
    float advanceTwo;
};

/// One row of the aspect table, for the cab reference.
struct AspectRow {
    int32_t aspect;
    AspectSpeeds speeds;
};

/// Aspects 101 to 112 with the ATO disengaged. Aspect 103 gives other speeds with the ATO
/// engaged (kAspect103WithAto); every aspect outside the table gives -1 everywhere.
inline constexpr AspectRow kSignalAspects[] = {
    {101, {-1.0f, -1.0f, -1.0f, -1.0f}}, {102, {0.0f, -1.0f, -1.0f, -1.0f}},
    {103, {25.0f, 25.0f, 0.0f, -1.0f}},  {104, {40.0f, 25.0f, 25.0f, 25.0f}},
    {105, {55.0f, 40.0f, 40.0f, 40.0f}}, {106, {65.0f, 55.0f, 55.0f, 55.0f}},
    {107, {75.0f, 65.0f, 65.0f, 65.0f}}, {108, {85.0f, 75.0f, 75.0f, 75.0f}},
    {109, {90.0f, 85.0f, 85.0f, 85.0f}}, {110, {99.0f, 99.0f, 99.0f, 99.0f}},
    {111, {90.0f, 90.0f, 90.0f, 90.0f}}, {112, {90.0f, 90.0f, 90.0f, 90.0f}},
};
inline constexpr AspectSpeeds kAspect103WithAto = {25.0f, 0.0f, -1.0f, -1.0f};
inline constexpr AspectSpeeds kUnknownAspect = {-1.0f, -1.0f, -1.0f, -1.0f};

/// The signal speeds of an aspect, as the ATO state stands when the aspect arrives.
AspectSpeeds signalAspectSpeeds(int32_t aspect, int32_t atoState);

/// The host reports a new signal aspect ahead.
void setSignal(PluginState& s, int32_t aspect);

void UpdateAtcSignalSpeed(PluginState& s, float previous, float next, float advance, float advanceTwo);
void UpdateAtcRouteSpeed(PluginState& s, float previous, float next, float advance);

/// Merges route and signal speeds into the section's speeds, raises the advance warning,
/// rebuilds the braking curve and sets the UP/DOWN cues of manual driving under ATC.
void UpdateAtcSpeeds(PluginState& s);

/// The braking-curve speed at the train's place in the section.
void UpdateAtcCurrentSpeed(PluginState& s);

/// The braking-curve speed at the train's place in the section, as UpdateAtcCurrentSpeed sets it.
float atcBrakingCurve(const PluginState& s);

/// The braking curve up to its square root: the curve speed squared at the train's place, where
/// the train is inside a section. A frame starts this long before it needs the curve, so that the
/// division and the root are not one long wait.
struct CurveSquare {
    double square;   ///< the curve speed squared, (km/h)^2, where `inSection`
    bool inSection;  ///< some of the section is left: the curve comes from `square`
};
CurveSquare atcBrakingCurveSquare(const PluginState& s);

/// The braking curve from its square (atcBrakingCurve = atcBrakingCurveFrom(atcBrakingCurveSquare)).
float atcBrakingCurveFrom(const PluginState& s, CurveSquare q);

}  // namespace railcab
