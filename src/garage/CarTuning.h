// What the garage's stored tuning does to a car controller. The garage's sliders call these
// while they move; every car built for the player (in the garage and in each drive) gets all
// of them from its stored settings when it is created, so a tuned car drives as tuned.
#pragma once

#include "state/CarData.h"

namespace engine {
class CarController;
}

namespace CarTuning {

/// A car's own driving aids and brakes as its template made them; the garage's sliders start
/// from these (position 0 keeps the car as built, position 1 gives the full aid), so a car
/// nobody has tuned drives exactly as it was built.
struct Baseline {
    float esp = 0.5f, tcs = 0.7f, steerHelper = 0.1f;
    float abs = 0.05f;           ///< ABS threshold
    float brakeTorque = 2200.0f; ///< N m per wheel
    /// The car's own damper per unit of spring (s): the suspension slider keeps it, so the
    /// first move of the slider goes on smoothly from the car as built.
    float damping = 0.1f;
    static Baseline of(const engine::CarController& car);
};

/// Spring force per wheel for a suspension position: 10000 at 0 .. 100000 N/m at 1.
float springFor(float position);
/// Spring damper per wheel for a car whose own damper is `damping` times its spring: the
/// spring force times that (1000 at 0 .. 10000 N s/m at 1 for the usual tenth).
float damperFor(float position, float damping = 0.1f);

/// The suspension position the garage shows: the stored one, or until the player sets one,
/// where the car's own front spring lies on the slider (the CarData default without a car).
float suspensionPositionOf(const CarData& data, const engine::CarController* car);

/// Spring and damper of both axles from a suspension position, the damper in the car's own
/// proportion to the spring.
void applySuspension(engine::CarController& car, float position, const Baseline& base);
/// Stability strength (anti-roll), traction control, brake assist and steering assist: each
/// aid is the car's own strength raised towards its full strength (1, or the top of the brake
/// assist's range) by the stored value's share of its range.
void applyAssists(engine::CarController& car, const CarData& data, const Baseline& base);
/// Engine torque, turbo, brake torque and gear change time from the technical positions. The
/// brakes' weakest position is the car's own brake torque; stronger ones scale it up.
void applyPower(engine::CarController& car, const CarData& data, const Baseline& base);
/// Drive layout from the engine-balance position: 0 rear-wheel, 1 all-wheel, 2 front-wheel.
void applyEngineBalance(engine::CarController& car, float position);
/// Everything stored for the car: the above, body heights and camber. The suspension and the
/// camber are the car's own until the player first sets them.
void applyAll(engine::CarController& car, const CarData& data, const Baseline& base);

/// Engine torque at the crank for an engine-power position; heavier cars get more, as the
/// car templates do.
float engineTorqueFor(const CarData& data, float position, float massKg);
/// Brake torque per wheel (N m) for a brakes position: the car's own at the weakest.
float brakeTorqueFor(const CarData& data, float position, const Baseline& base);
/// Gear change time (s) for a transmission position; `own` when the car has no figures.
float gearShiftDelayFor(const CarData& data, float position, float own);
/// Whether a turbo position switches the turbo on.
bool turboOnFor(const CarData& data, float position);

}  // namespace CarTuning
