// The train's motion between two frames.
#include "sim/physics.h"

#include <algorithm>
#include <cmath>

namespace railcab::sim {

double tractionAcceleration(const TrainSpec& train, const Handles& handles, double speed) {
    if (handles.brake != 0 || handles.power <= 0 || handles.reverser == 0 ||
        train.powerAcceleration.empty()) {
        return 0.0;
    }
    const size_t notch = std::min(static_cast<size_t>(handles.power), train.powerAcceleration.size());
    double a = train.powerAcceleration[notch - 1];
    // Above the fall speed the motors run out of current and the pull falls with speed.
    const double v = std::fabs(speed);
    if (v > train.accelerationFallSpeed)
        a *= std::pow(train.accelerationFallSpeed / v, train.accelerationFallExponent);
    return handles.reverser > 0 ? a : -a;
}

double retardation(const TrainSpec& train, const Handles& handles, double speed) {
    double brake = 0.0;
    if (handles.brake > train.spec.brakeNotches) {
        brake = train.emergencyDeceleration;
    } else if (handles.brake > 0 && !train.brakeDeceleration.empty()) {
        const size_t notch = std::min(static_cast<size_t>(handles.brake), train.brakeDeceleration.size());
        brake = train.brakeDeceleration[notch - 1];
    }
    const double v = std::fabs(speed);
    return brake + train.resistanceA + train.resistanceB * v + train.resistanceC * v * v;
}

Motion step(const TrainSpec& train, const Handles& handles, const Motion& from, double dt) {
    const double v0 = from.speed;
    const double pull = tractionAcceleration(train, handles, v0);
    const double hold = retardation(train, handles, v0);
    Motion to = from;
    if (v0 == 0.0) {
        // At a stand the brakes and the resistance at rest hold the train against the pull.
        const double net = std::fabs(pull) - hold;
        if (net <= 0.0) return to;
        const double a = pull > 0.0 ? net : -net;
        to.speed = a * dt;
        to.position += a * dt * dt / 2.0 / 3.6;
        return to;
    }
    const double direction = v0 > 0.0 ? 1.0 : -1.0;
    const double a = pull - direction * hold;
    const double v1 = v0 + a * dt;
    if (v1 * direction <= 0.0) {
        // Comes to a stand within the frame: it covers only the distance to the stand.
        const double tStop = -v0 / a;
        to.speed = 0.0;
        to.position += v0 * tStop / 2.0 / 3.6;
        return to;
    }
    to.speed = v1;
    to.position += (v0 + v1) / 2.0 * dt / 3.6;
    return to;
}

}  // namespace railcab::sim
