/*
 * Polls the wheels instead of waiting for contact events, and reports the state of each one on
 * every step, changed or not.
 */
#include "pickups/WheelContactScript.h"

#include "drive/GameScript.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"

using namespace engine;

void WheelContactScript::fixedUpdate() {
    GameScript* drive = GameScript::Instance();
    auto* car = gameObject().getComponent<CarController>();
    if (!drive || !car || GameManager::Instance().torq_CarController.get() != car) return;
    int i = 0;
    for (WheelCollider* w : car->wheelColliders()) {
        if (i >= 8) break;
        // A wheel that is switched off counts as in the air, whatever lies below it.
        if (w->isActiveAndEnabled() && w->isGrounded()) drive->wheelOnGround(i);
        else drive->wheelInAir(i);
        ++i;
    }
}
