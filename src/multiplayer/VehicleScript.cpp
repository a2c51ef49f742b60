/*
 * Moves a car to the closest repair point in two stages. goToNearChechkpoint picks the point,
 * freezes the body, switches the wheels off and places the car above the point;
 * releaseAfterRecovery undoes the freeze after a short hold. Both stages look the car up through
 * recoveredCar, and each step that is switched off in the first has its counterpart in the second.
 */
#include "multiplayer/VehicleScript.h"

#include <cmath>
#include <string>

#include "multiplayer/ArenaPlayerScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"

using namespace engine;

namespace {
/// The car whose body the recovery moves: the drive's player car when it is this car,
/// otherwise this car's own controller.
CarController* recoveredCar(GameObject& self) {
    // The cast gives null for an unset car as well as for one of another type, and both fall
    // through to the own controller.
    if (auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get())) return c;
    return self.getComponent<CarController>();
}

void setWheels(CarController* car, bool on) {
    if (!car) return;
    for (WheelCollider* w : car->wheelColliders()) w->setEnabled(on);
}
}  // namespace

void VehicleScript::start() {
    VehiclePackage::setBehaviourType(BehaviourType::Racing);
    if (GameManager::Instance().gameType != Enums::GameType::Arena) removeArenaParts();
}

void VehicleScript::removeArenaParts() {
    if (auto* arena = gameObject().getComponent<ArenaPlayerScript>()) arena->destroy();
}

void VehicleScript::recoverToNearestRepairPoint() {
    // Both ways out of goToNearChechkpoint clear this again, including the one without a repair
    // point.
    goingToNearPosition = true;
    goToNearChechkpoint();
}

void VehicleScript::goToNearChechkpoint() {
    std::vector<GameObject*> points = GameObject::findGameObjectsWithTag("RepairPoint");
    if (points.empty()) {
        Log::info("no RepairPoint in the world; the car stays where it is");
        goingToNearPosition = false;
        return;
    }
    Vec3 here = transform().position();
    GameObject* nearest = points.front();
    // Squared distances order the points just as real ones do and save the root: 3 m and 4 m
    // compare as 9 and 16.
    float best = (nearest->transform().position() - here).sqrLength();
    for (GameObject* p : points) {
        float d = (p->transform().position() - here).sqrLength();
        if (d < best) {
            best = d;
            nearest = p;
        }
    }

    CarController* car = recoveredCar(gameObject());
    Rigidbody* body = car ? car->rigidbody() : gameObject().getComponent<Rigidbody>();
    if (body) {
        // The motion is cleared while the body still takes velocities, before it becomes
        // kinematic.
        body->setVelocity({});
        body->setAngularVelocity({});
        body->setIsKinematic(true);
    }
    setWheels(car, false);

    // Upright, keeping the heading: a recovered car usually lay on its side or roof.
    Vec3 fwd = transform().forward();
    Vec3 flat{fwd.x, 0, fwd.z};
    // A car standing on its nose or tail has almost no horizontal forward, and normalizing that
    // would give no usable heading; it gets the identity rotation instead.
    Quat upright = flat.sqrLength() > 1e-6f ? Quat::lookRotation(flat.normalized(), Vec3::up()) : Quat{};
    transform().setPositionAndRotation(nearest->transform().position() + Vec3::up() * recoveryDrop, upright);
    // The hold needs a running component. On an inactive one the car is released right here, or it
    // would stay kinematic with its wheels off.
    if (isActiveAndEnabled()) startSequence(releaseAfterRecovery());
    else {
        if (body) body->setIsKinematic(false);
        setWheels(car, true);
    }
    Log::info("<color=green>repairPointPositions found</color>" + std::to_string(points.size()));
    goingToNearPosition = false;
}

Sequence VehicleScript::releaseAfterRecovery() {
    co_await waitSeconds(recoveryHold);
    // Looked up again after the wait, so no raw pointer has to stay valid across the suspension.
    CarController* car = recoveredCar(gameObject());
    Rigidbody* body = car ? car->rigidbody() : gameObject().getComponent<Rigidbody>();
    if (body) {
        // Kinematic goes off first, so the zero velocities apply to a body that is dynamic again
        // and it drops from rest.
        body->setIsKinematic(false);
        body->setVelocity({});
        body->setAngularVelocity({});
    }
    setWheels(car, true);
}
