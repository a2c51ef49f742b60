/*
 * Poses a car's shock absorbers and keeps wheel-side parts level with their wheels. The absorber
 * half reads the positions of its two ends, turns them towards each other and scales the spring to
 * the gap. The pivot half reparents its part once at start, then copies the wheel model's position
 * to the pivot in each late update.
 */
#include "garage/SuspensionScript.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/vehicle.h"

using namespace engine;

// Ends 0.35 m apart leave 0.25 m for the coil, a scale of about 0.505.
float SuspensionScript::springScaleFor(float distance) {
    return std::max(distance - kEndPieces, 0.0f) / kSpringModelLength;
}

void SuspensionScript::pose() {
    GameObject* up = AbsorberUp.get();
    GameObject* down = AbsorberDown.get();
    if (!up || !down) return;
    const Vec3 groupForward = transform().forward();
    // Both positions are read before either end turns, so the two aims and the spring length use
    // the same points.
    const Vec3 top = up->transform().position(), bottom = down->transform().position();
    up->transform().lookAt(bottom, groupForward);
    down->transform().lookAt(top, groupForward);
    if (GameObject* spring = Spring.get()) spring->transform().setLocalScale({1, 1, springScaleFor((top - bottom).length())});
}

void AbsorberPositioning::start() {
    CarWheel* wheel = wheelCollider.get();
    if (!wheel) {
        Log::error("WheelCollider is not selected for this caliper named " + gameObject().name());
        setEnabled(false);
        return;
    }
    GameObject& pivot = GameObject::create("1Pivot_" + gameObject().name(), wheel->transform());
    pivot.setLayer(gameObject().layer());
    pivot.transform().setLocalPosition({});
    pivot.transform().setLocalRotation({});
    // The pivot starts where the wheel is, so the part keeps the place the template gave it
    // beside the wheel instead of jumping by the wheel's drop below its mount.
    if (GameObject* model = wheel->wheelModel.get()) pivot.transform().setPosition(model->transform().position());
    newPivot = Ref<GameObject>(pivot);
    // This keeps the world pose and fixes the part's offset, so the pivot must already be in
    // place.
    transform().setParent(&pivot.transform(), true);
}

void AbsorberPositioning::lateUpdate() {
    CarWheel* wheel = wheelCollider.get();
    GameObject* pivot = newPivot.get();
    GameObject* model = wheel ? wheel->wheelModel.get() : nullptr;
    if (!pivot || !model) return;
    pivot->transform().setPosition(model->transform().position());
}
