#include "garage/CarTuning.h"

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/vehicle.h"

using namespace engine;

namespace CarTuning {

namespace {
float mapRange(const std::array<float, 2>& r, float t) { return r[0] + (r[1] - r[0]) * t; }
}  // namespace

float springFor(float position) { return 10000.0f + 90000.0f * position; }
float damperFor(float position) { return 1000.0f + 9000.0f * position; }

void applySuspension(CarController& car, float position) {
    car.setFrontSuspensionSpring(springFor(position));
    car.setRearSuspensionSpring(springFor(position));
    car.setFrontSuspensionDamper(damperFor(position));
    car.setRearSuspensionDamper(damperFor(position));
}

Baseline Baseline::of(const CarController& car) {
    return {car.ESPStrength, car.TCSStrength, car.steerHelperLinearVelStrength};
}

void applyAssists(CarController& car, const CarData& data, const Baseline& base) {
    auto raise = [](float own, float value) { return own + (1.0f - own) * std::clamp(value, 0.0f, 1.0f); };
    car.ESPStrength = raise(base.esp, data.getAntiRoll());
    car.TCSStrength = raise(base.tcs, data.getTC());
    car.ABSThreshold = data.getBrakeAssist();
    car.steerHelperLinearVelStrength = raise(base.steerHelper, data.getSteeringAssist());
}

float engineTorqueFor(const CarData& data, float position, float massKg) {
    // The asset's engine figure is at the wheels of a light car; scale it to the mass.
    return std::max(mapRange(data.enginePowerMinMax, position), 150.0f) * (std::max(massKg, 1.0f) / 1350.0f);
}

void applyPower(CarController& car, const CarData& data) {
    float mass = 1350.0f;
    if (Rigidbody* rb = car.rigidbody()) mass = rb->mass();
    else if (auto* rb2 = car.gameObject().getComponent<Rigidbody>()) mass = rb2->mass();
    car.engineTorque = engineTorqueFor(data, data.getCarSettingsSliderValue(Enums::Sliders::EnginePower), mass);
    float turbo = mapRange(data.turboPowerMinMax, data.getCarSettingsSliderValue(Enums::Sliders::Turbo));
    car.useTurbo = turbo > 0.05f;
    float brakes = mapRange(data.brakesPowerMinMax, data.getCarSettingsSliderValue(Enums::Sliders::Brakes));
    if (brakes > 0) car.brakeTorque = brakes;
    // A stronger transmission changes gear faster: 0.2 s at the car's weakest figure.
    float transmission = mapRange(data.transmissionPowerMinMax, data.getCarSettingsSliderValue(Enums::Sliders::Transmission));
    if (data.transmissionPowerMinMax[0] > 0 && transmission > 0)
        car.gearShiftingDelay = 0.2f * data.transmissionPowerMinMax[0] / transmission;
}

void applyEngineBalance(CarController& car, float position) {
    int balance = static_cast<int>(std::lround(std::clamp(position, 0.0f, 2.0f)));
    car.setWheelType(static_cast<int>(balance == 1 ? WheelType::AWD : balance == 2 ? WheelType::FWD : WheelType::RWD));
}

void applyAll(CarController& car, const CarData& data, const Baseline& base) {
    car.setFrontSuspensionDistance(data.getFrontBodyHeight());
    car.setRearSuspensionDistance(data.getBackBodyHeight());
    applySuspension(car, data.getCarSettingsSliderValue(Enums::Sliders::Suspension));
    car.setFrontCambers(data.getWheelCambers());
    car.setRearCambers(data.getWheelCambers());
    applyAssists(car, data, base);
    applyPower(car, data);
    applyEngineBalance(car, data.getCarSettingsSliderValue(Enums::Sliders::EngineBalance));
}

}  // namespace CarTuning
