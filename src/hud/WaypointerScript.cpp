/*
 * Links the shared data asset to the scene's arrow: callers give the asset a point, and the asset
 * passes show and hide on to the arrow that registered when it woke. The turning sequence reads
 * the target afresh each frame, so a new point needs no restart.
 */
#include "hud/WaypointerScript.h"

namespace Vantori {

using namespace engine;

void WayPointerDataScript::showWayPointer(Vec3 newTarget) {
    target = newTarget;
    if (WaypointerScript* w = waypointer.get()) w->show();
}

void WayPointerDataScript::hideWayPointer() {
    if (WaypointerScript* w = waypointer.get()) w->hide();
}

void WaypointerScript::awake() {
    thisTransform = &transform();
    if (!wayPointerData) wayPointerData = WayPointerDataScript::instance();
    if (wayPointerData) wayPointerData->waypointer = Ref<WaypointerScript>(this);
    if (GameObject* a = arrow.get()) a->setActive(false);
}

void WaypointerScript::show() {
    if (GameObject* a = arrow.get()) a->setActive(true);
    if (!turning_) turning_ = startSequence(turning());
}

void WaypointerScript::hide() {
    if (GameObject* a = arrow.get()) a->setActive(false);
    // Hiding the child arrow leaves this component active, so the turn has to be stopped
    // explicitly.
    stopAllSequences();
}

bool WaypointerScript::shown() const {
    GameObject* a = arrow.get();
    return a && a->activeSelf();
}

Quat WaypointerScript::turnStep(Quat current, Vec3 position, Vec3 target) {
    Vec3 direction = target - position;
    if (direction.length() < 1e-4f) return current;
    // Halfway between the two rotations: a gap of 80 degrees shrinks to 40, then 20, then 10.
    return Quat::lerp(current, Quat::lookRotation(direction), 0.5f);
}

Sequence WaypointerScript::turning() {
    while (true) {
        if (wayPointerData && thisTransform)
            thisTransform->setRotation(turnStep(thisTransform->rotation(), thisTransform->position(), wayPointerData->target));
        co_await nextFrame();
    }
}

}  // namespace Vantori
