// TASC: braking the train along a pattern to a stand at a marked stopping point.
#include "protection/tasc.h"

#include <cmath>

#include "core/numeric.h"

namespace railcab {

namespace {

/// Where the straight run-in ends and constant deceleration begins, metres before the point.
constexpr double kTascRunInEndM = 20.0;

}  // namespace

float GetTascSpeed(const PluginState& s) { return tascPatternFinish(s, tascPatternStart(s)); }

TascPatternStart tascPatternStart(const PluginState& s) {
    const double d = static_cast<double>(s.tascDistance);
    // Nearer than the run-in's end the pattern needs no root; any other distance is in the far
    // piece, one past every number included.
    if (d <= kTascRunInEndM) return TascPatternStart{0.0, false};
    return TascPatternStart{(2.0 * (4.0 * d - 1.0 - 40.0)) / 5.0, true};
}

float tascPatternFinish(const PluginState& s, TascPatternStart start) {
    if (start.far) [[likely]]
        return static_cast<float>(3.0 * std::sqrt(start.square) + 0.1);
    const double d = static_cast<double>(s.tascDistance);
    if (d <= 0.0) return 0.0f;
    // A gentle parabola for the last metre and a straight run-in beyond; constant deceleration
    // beyond the run-in (above); the pieces meet without a step.
    if (d <= 1.0) return static_cast<float>(0.3038218 * d * d + 0.1);
    return static_cast<float>(0.3038218 * (2.0 * d - 1.0) + 0.1);
}

namespace {

inline bool atOrAboveThreshold(float speed, float pattern) {
    return static_cast<double>(speed) >= 0.85 * static_cast<double>(pattern) - 2.5;
}

// Not the negation of the test above: a speed the host could not give (NaN) is neither at nor
// below the threshold, so TASC keeps braking rather than letting go of the train.
inline bool belowThreshold(float speed, float pattern) {
    return static_cast<double>(speed) < 0.85 * static_cast<double>(pattern) - 2.5;
}

inline void raiseBrake(Handles& h, int32_t notch) {
    if (h.brake < notch) h.brake = notch;
}

}  // namespace

void runTascStage(PluginState& s, Frame& f, TascPatternStart pattern) {
    const float speed = f.speed;
    const int32_t enabled = s.tascEnabled != 0 ? 1 : 0;
    f.panel[PANEL_LAMP_TASC_POWER] = enabled;
    if (s.tascState == TASC_PATTERN) {
        s.tascSpeed = tascPatternFinish(s, pattern);
        if (atOrAboveThreshold(speed, s.tascSpeed)) {
            s.tascState = TASC_BRAKE;
            if (s.atoState != ATO_DISABLED) s.playCLICKONCE = 1;
        }
        f.panel[PANEL_LAMP_TASC_PATTERN] = enabled;
    } else if (s.tascState == TASC_BRAKE) {
        if (s.tascDistance <= -10.0f) {
            // Overrun too far to mean this stopping point any more.
            s.tascState = TASC_NORMAL;
            s.tascSpeed = 0.0f;
        } else if (s.tascDistance <= 0.0f) {
            // At or past the point: one notch more for every further 5 cm of overrun.
            if (enabled != 0) {
                int32_t n = satAdd(floorToInt32(static_cast<double>(-20.0f * s.tascDistance), kInt32Max),
                                   s.trainCancelNotch);
                if (n > s.trainServiceNotch) n = s.trainServiceNotch;
                raiseBrake(f.handles, n);
                f.panel[PANEL_LAMP_TASC_SRV] = 1;
            }
            s.tascSpeed = 0.0f;
        } else {
            s.tascSpeed = tascPatternFinish(s, pattern);
            if (belowThreshold(speed, s.tascSpeed)) {
                s.tascState = TASC_PATTERN;
            } else if (enabled != 0) {
                // 1 km/h over the pattern asks for the cancel notch, each further km/h one more.
                const int32_t m = floorToInt32(static_cast<double>(speed - s.tascSpeed), kInt32Max);
                if (m > 0) {
                    int32_t n = satSub(satAdd(m, s.trainCancelNotch), 1);
                    if (n >= s.trainServiceNotch) n = s.trainServiceNotch;
                    raiseBrake(f.handles, n);
                } else if (f.handles.brake == 0 && s.trainCancelNotch == 2) {
                    // Such vehicles keep notch 1 applied as a holding brake on the run-in.
                    f.handles.brake = 1;
                    if (s.atoState != ATO_DISABLED) s.playCLICKONCE = 1;
                }
                f.panel[PANEL_LAMP_TASC_SRV] = 1;
            }
        }
        f.panel[PANEL_LAMP_TASC_PATTERN] = enabled;
    } else if (s.tascState == TASC_IGNORE) {
        if (s.tascDistance <= 0.0f) s.tascState = TASC_NORMAL;
    }
    // Rolling back while TASC brakes: the ATO must not power against it.
    if (s.tascState == TASC_BRAKE && static_cast<double>(speed) < -0.01) s.atoState = ATO_IDLE;
}

}  // namespace railcab
