/*
 * Flies the camera along a chain of waypoints until the player's car appears or the start position
 * is reached. awake keeps the component only for arena and online drives and starts a sequence
 * that waits for the world; begin then places the camera and picks the first target. Until target
 * is set, update does nothing but watch for the car, so the waiting needs no flag of its own.
 */
#include "garage/CameraStartAnimation.h"

#include "loading/AdditiveSceneManager.h"
#include "platform/time.h"
#include "state/GameManager.h"

using namespace engine;

namespace Vantori::Camera {

void CameraStartAnimation::awake() {
    Enums::GameType type = GameManager::Instance().gameType;
    if (type != Enums::GameType::Arena && type != Enums::GameType::Online) {
        destroy();
        return;
    }
    thisTransform = Ref<GameObject>(gameObject());
    startSequence(waitForWorld());
}

Sequence CameraStartAnimation::waitForWorld() {
    // The loader is looked up again at each check, so it may appear after this component does; the
    // scene search is the fallback when GameManager holds none.
    co_await waitUntil([] {
        AdditiveSceneManager* loader = GameManager::Instance().additiveSceneManager.get();
        if (!loader) loader = findObjectOfType<AdditiveSceneManager>();
        return loader && loader->canStart;
    });
    begin();
}

void CameraStartAnimation::begin() {
    GameObject* from = GameObject::findWithTag("CameraStartPosition");
    GameObject* start = GameObject::findWithTag("StartPosition");
    // target stays empty here, so the camera rests where it is and update removes the component
    // once the car exists.
    if (!from || !start) return;  // nothing to fly over
    cameraStartPositionTransform = Ref<GameObject>(*from);
    startPositionTransform = Ref<GameObject>(*start);
    Transform& t = transform();
    t.setParent(from->transform().parent());
    // Set after the change of parent, so the camera ends at the marker's position whatever the new
    // parent does to it.
    t.setPosition(from->transform().position());
    currentTargetIndex = 0;
    Transform* first = from->transform().child(0);
    target = first ? Ref<GameObject>(first->gameObject()) : Ref<GameObject>(*start);
    // With no waypoints the start position is already the last target, and -1 makes reaching it
    // end the flight.
    if (!first) currentTargetIndex = -1;
    if (GameObject* g = target.get()) t.lookAt(g->transform().position());
}

void CameraStartAnimation::update() {
    if (GameManager::Instance().localVehicle) {
        destroy();
        return;
    }
    GameObject* to = target.get();
    if (!to) return;
    Transform& t = transform();
    float dt = Time::deltaTime();
    Vec3 towards = to->transform().position() - t.position();
    // Skips the step when the camera is within 0.1 mm of the target, where there is no usable
    // direction to normalise.
    if (towards.sqrLength() > 1e-8f) {
        Vec3 dir = towards.normalized();
        // At speed 10 a 0.02 s frame moves 2 m, while the view turns by at most 0.2 radians; the
        // path is straight but the view swings round gradually.
        t.setPosition(t.position() + dir * (dt * speed * 10.0f));
        Vec3 fwd = Vec3::rotateTowards(t.forward(), dir, speed * dt, 0.0f);
        if (fwd.sqrLength() > 1e-8f) t.setRotation(Quat::lookRotation(fwd, Vec3::up()));
    }
    if (Vec3::distance(t.position(), to->transform().position()) >= reachDistance) return;
    if (currentTargetIndex == -1) {
        destroy();
        return;
    }
    GameObject* from = cameraStartPositionTransform.get();
    int count = from ? from->transform().childCount() : 0;
    ++currentTargetIndex;
    // With three waypoints the index runs 0, 1, 2; at 3 the start position becomes the target and
    // the index turns to -1.
    if (currentTargetIndex < count) {
        target = Ref<GameObject>(from->transform().child(currentTargetIndex)->gameObject());
    } else {
        GameObject* start = startPositionTransform.get();
        target = start ? Ref<GameObject>(*start) : Ref<GameObject>();
        currentTargetIndex = -1;
    }
}

}  // namespace Vantori::Camera
