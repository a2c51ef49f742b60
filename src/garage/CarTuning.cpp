/*
 * Turns stored slider values into numbers on a car controller. The small functions compute one
 * figure each from a position, and the apply functions write them; applyAll runs the whole set for
 * a newly built car. Baseline::of must be read before applyAssists or applyPower runs, because
 * they overwrite the very fields it copies. As both start from the baseline rather than the
 * current values, moving a slider repeatedly does not pile up its effect.
 */
#include "garage/CarTuning.h"

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/vehicle.h"

using namespace engine;

namespace CarTuning {

namespace {
// Linear and not clamped: {2, 6} at 0.25 gives 3, and a position above 1 goes past the upper end.
float mapRange(const std::array<float, 2>& r, float t) { return r[0] + (r[1] - r[0]) * t; }
/// Where `value` lies in its range, 0..1.
float shareOf(const std::array<float, 2>& r, float value) {
    float span = r[1] - r[0];
    // An empty or reversed range counts as share 0, which leaves the car's own strength and avoids
    // a division by zero. In a range of 0.2 to 0.6 the value 0.3 gives 0.25.
    return span > 0 ? std::clamp((value - r[0]) / span, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

float springFor(float position) { return 10000.0f + 90000.0f * position; }
float damperFor(float position, float damping) { return springFor(position) * damping; }

float suspensionPositionOf(const CarData& data, const CarController* car) {
    const WheelCollider* wheel = car ? car->frontLeftWheel.get() : nullptr;
    if (data.hasCarSettingsSliderValue(Enums::Sliders::Suspension) || !wheel)
        return data.getCarSettingsSliderValue(Enums::Sliders::Suspension);
    // The inverse of springFor: a spring of 55000 gives 45000 / 90000 = 0.5. Springs outside the
    // slider's span are shown at its nearest end.
    return std::clamp((wheel->suspensionSpring.spring - springFor(0.0f)) / (springFor(1.0f) - springFor(0.0f)), 0.0f, 1.0f);
}

void applySuspension(CarController& car, float position, const Baseline& base) {
    car.setFrontSuspensionSpring(springFor(position));
    car.setRearSuspensionSpring(springFor(position));
    car.setFrontSuspensionDamper(damperFor(position, base.damping));
    car.setRearSuspensionDamper(damperFor(position, base.damping));
}

Baseline Baseline::of(const CarController& car) {
    // Filled by position, so this order must match the order of Baseline's fields; they are all
    // floats, and a swap would still compile.
    Baseline b{car.ESPStrength, car.TCSStrength, car.steerHelperLinearVelStrength, car.ABSThreshold, car.brakeTorque};
    // Without a positive spring there is no ratio to take, and the default damping of 0.1 stays. A
    // damper of 6000 on a spring of 40000 gives 0.15.
    if (const WheelCollider* w = car.frontLeftWheel.get(); w && w->suspensionSpring.spring > 0)
        b.damping = w->suspensionSpring.damper / w->suspensionSpring.spring;
    return b;
}

void applyAssists(CarController& car, const CarData& data, const Baseline& base) {
    // The lowest position of each slider is the car as built.
    auto raise = [](float own, float full, float share) { return own + (full - own) * share; };
    car.ESPStrength = raise(base.esp, 1.0f, shareOf(data.antiRollMinMax, data.getAntiRoll()));
    car.TCSStrength = raise(base.tcs, 1.0f, shareOf(data.tcDefaultMinMax, data.getTC()));
    // The max keeps the target from falling below the car's own threshold, so moving the slider up
    // can't lower it.
    car.ABSThreshold = raise(base.abs, std::max(base.abs, data.brakeAssistMinMax[1]),
                             shareOf(data.brakeAssistMinMax, data.getBrakeAssist()));
    car.steerHelperLinearVelStrength =
        raise(base.steerHelper, 1.0f, shareOf(data.steeringAssistMinMax, data.getSteeringAssist()));
}

float engineTorqueFor(const CarData& data, float position, float massKg) {
    // The asset's engine figure is at the wheels of a light car; scale it to the mass.
    return std::max(mapRange(data.enginePowerMinMax, position), 150.0f) * (std::max(massKg, 1.0f) / 1350.0f);
}

float brakeTorqueFor(const CarData& data, float position, const Baseline& base) {
    // Stronger brakes scale the car's own brake torque by the asset's figures.
    float brakes = mapRange(data.brakesPowerMinMax, position);
    // Only the ratio to the weakest figure matters: with figures 1000..1500 and an own torque of
    // 2200, position 1 gives 3300. A car without figures keeps its own torque.
    if (data.brakesPowerMinMax[0] > 0 && brakes > 0) return base.brakeTorque * brakes / data.brakesPowerMinMax[0];
    return base.brakeTorque;
}

float gearShiftDelayFor(const CarData& data, float position, float own) {
    // A stronger transmission changes gear faster: 0.2 s at the car's weakest figure.
    float transmission = mapRange(data.transmissionPowerMinMax, position);
    // Inversely proportional: figures 100..200 give 0.2 s at position 0 and 0.1 s at position 1.
    if (data.transmissionPowerMinMax[0] > 0 && transmission > 0) return 0.2f * data.transmissionPowerMinMax[0] / transmission;
    return own;
}

bool turboOnFor(const CarData& data, float position) { return mapRange(data.turboPowerMinMax, position) > 0.05f; }

void applyPower(CarController& car, const CarData& data, const Baseline& base) {
    // Equal to the reference mass in engineTorqueFor, so a car with no rigid body found gets its
    // torque unscaled.
    float mass = 1350.0f;
    if (Rigidbody* rb = car.rigidbody()) mass = rb->mass();
    else if (auto* rb2 = car.gameObject().getComponent<Rigidbody>()) mass = rb2->mass();
    car.engineTorque = engineTorqueFor(data, data.getCarSettingsSliderValue(Enums::Sliders::EnginePower), mass);
    car.useTurbo = turboOnFor(data, data.getCarSettingsSliderValue(Enums::Sliders::Turbo));
    car.brakeTorque = brakeTorqueFor(data, data.getCarSettingsSliderValue(Enums::Sliders::Brakes), base);
    car.gearShiftingDelay =
        gearShiftDelayFor(data, data.getCarSettingsSliderValue(Enums::Sliders::Transmission), car.gearShiftingDelay);
}

void applyEngineBalance(CarController& car, float position) {
    // Rounds to the nearest layout, halves upwards: 0.4 is rear-wheel, 0.5 and 1.4 are all-wheel,
    // 1.5 is front-wheel. Clamping first keeps the result within 0..2.
    int balance = static_cast<int>(std::lround(std::clamp(position, 0.0f, 2.0f)));
    car.setWheelType(static_cast<int>(balance == 1 ? WheelType::AWD : balance == 2 ? WheelType::FWD : WheelType::RWD));
}

void applyAll(CarController& car, const CarData& data, const Baseline& base) {
    car.setFrontSuspensionDistance(data.getFrontBodyHeight());
    car.setRearSuspensionDistance(data.getBackBodyHeight());
    if (data.hasCarSettingsSliderValue(Enums::Sliders::Suspension))
        applySuspension(car, data.getCarSettingsSliderValue(Enums::Sliders::Suspension), base);
    if (data.hasWheelCambers()) {
        car.setFrontCambers(data.getWheelCambers());
        car.setRearCambers(data.getWheelCambers());
    }
    applyAssists(car, data, base);
    applyPower(car, data, base);
    applyEngineBalance(car, data.getCarSettingsSliderValue(Enums::Sliders::EngineBalance));
}

}  // namespace CarTuning
