// What the garage's stored tuning does to a car controller. The garage's sliders call these
// while they move; every car built for the player (in the garage and in each drive) gets all
// of them from its stored settings when it is created, so a tuned car drives as tuned.
#pragma once

#include "state/CarData.h"

namespace engine {
class CarController;
}

namespace CarTuning {

/// A car's own driving aids as its template made them; the garage's aid sliders add to these
/// (position 0 keeps the car as built, position 1 gives the full aid).
struct Baseline {
    float esp = 0.5f, tcs = 0.7f, steerHelper = 0.1f;
    static Baseline of(const engine::CarController& car);
};

/// Spring force per wheel for a suspension position: 10000 at 0 .. 100000 N/m at 1.
float springFor(float position);
/// Spring damper per wheel: 1000 at 0 .. 10000 N s/m at 1.
float damperFor(float position);

/// Spring and damper of both axles from a suspension position.
void applySuspension(engine::CarController& car, float position);
/// Stability strength (anti-roll), traction control, brake assist and steering assist: each
/// aid is the car's own strength raised towards 1 by the stored value's share of its range.
void applyAssists(engine::CarController& car, const CarData& data, const Baseline& base);
/// Engine torque, turbo, brake torque and gear change time from the technical positions.
void applyPower(engine::CarController& car, const CarData& data);
/// Drive layout from the engine-balance position: 0 rear-wheel, 1 all-wheel, 2 front-wheel.
void applyEngineBalance(engine::CarController& car, float position);
/// Everything stored for the car: the above, body heights and camber.
void applyAll(engine::CarController& car, const CarData& data, const Baseline& base);

/// Engine torque at the crank for an engine-power position; heavier cars get more, as the
/// car templates do.
float engineTorqueFor(const CarData& data, float position, float massKg);

}  // namespace CarTuning
