// TASC: braking the train along a pattern to a stand at a marked stopping point.
#include "protection/tasc.h"

#include <cmath>

#include "host/numeric.h"

namespace railcab {

float GetTascSpeed(const PluginState& s) {
    const double d = static_cast<double>(s.tascDistance);
    if (d <= 0.0) return 0.0f;
    // A gentle parabola for the last metre, a straight run-in to 20 m, and constant deceleration
    // beyond; the pieces meet without a step.
    if (d <= 1.0) return static_cast<float>(0.3038218 * d * d + 0.1);
    if (d <= 20.0) return static_cast<float>(0.3038218 * (2.0 * d - 1.0) + 0.1);
    return tascPatternFromSquare(tascPatternSquare(d));
}

double tascPatternSquare(double distance) { return (2.0 * (4.0 * distance - 1.0 - 40.0)) / 5.0; }

float tascPatternFromSquare(double square) { return static_cast<float>(3.0 * std::sqrt(square) + 0.1); }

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

float tascPatternAhead(const PluginState& s) {
    return s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE ? GetTascSpeed(s) : 0.0f;
}

void runTascStage(PluginState& s, Frame& f) { runTascStage(s, f, tascPatternAhead(s)); }

void runTascStage(PluginState& s, Frame& f, float pattern) {
    const float speed = f.speed;
    const int32_t enabled = s.tascEnabled != 0 ? 1 : 0;
    f.panel[PANEL_LAMP_TASC_POWER] = enabled;
    if (s.tascState == TASC_PATTERN) {
        s.tascSpeed = pattern;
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
            s.tascSpeed = pattern;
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
