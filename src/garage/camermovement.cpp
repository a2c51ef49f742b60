/*
 * Pans the camera by the pointer's movement in world units, smoothed over frames. handleTouch
 * updates the pan from the drag or lets it fade, and move then adds it to the camera's position.
 * The smoothed pan is one value for the whole process, so several instances would change and apply
 * the same one.
 */
#include "garage/camermovement.h"

#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"

using namespace engine;

namespace {
bool singleTouch() { return Input::touchCount() == 1; }
bool mouseOnly() { return Input::touchCount() == 0; }
}  // namespace

bool camermovement::isStartMoving() {
    if (singleTouch()) return Input::getTouch(0).phase == TouchPhase::Began;
    return mouseOnly() && Input::getMouseButtonDown(0);
}

bool camermovement::isMoving() {
    if (isStartMoving()) return false;
    if (singleTouch()) {
        TouchPhase p = Input::getTouch(0).phase;
        return p == TouchPhase::Stationary || p == TouchPhase::Moved;
    }
    return mouseOnly() && Input::getMouseButton(0);
}

Vec3 camermovement::inputPosition() const {
    // The camera may still be gliding, which shifts the world point under a resting finger;
    // returning the stored point makes the raw pan zero.
    if (singleTouch() && Input::getTouch(0).phase == TouchPhase::Stationary) return lastTouchPositions[0];
    Camera* cam = camera.get();
    if (!cam) return lastTouchPositions[0];
    Vec2 screen = singleTouch() ? Input::getTouch(0).position : Input::mousePosition();
    return cam->screenToWorldPoint({screen.x, screen.y, touchPlaneDistance});
}

void camermovement::update() {
    if (isCanReact) handleTouch();
    move();
}

void camermovement::handleTouch() {
    currentDeltaTouchPosition = {};
    float dt = Time::deltaTime();
    if (isStartMoving()) {
        *deltaTouchPosition = {};
        // Records where the drag begins; otherwise the next frame would measure from the end of
        // the previous drag and the camera would jump.
        lastTouchPositions[0] = inputPosition();
        return;
    }
    if (isMoving()) {
        Vec3 now = inputPosition();
        // The minus sign moves the camera against the finger. A move of 0.02 gives a raw pan of
        // -0.2; from rest, with dt 0.02 and moveSpeed 1, the smoothed pan becomes -0.004.
        currentDeltaTouchPosition = (now - lastTouchPositions[0]) * -10.0f;
        lastTouchPositions[0] = now;
        *deltaTouchPosition = Vec3::lerp(*deltaTouchPosition, currentDeltaTouchPosition, dt * moveSpeed);
        return;
    }
    *deltaTouchPosition = Vec3::lerp(*deltaTouchPosition, Vec3::zero(), dt);
}

void camermovement::move() {
    Camera* cam = camera.get();
    if (!cam) return;
    deltaTouchPosition->y = 0;
    Transform& t = cam->transform();
    Vec3 p = t.position() + *deltaTouchPosition;
    if (Scene* s = SceneManager::activeScene(); s && s->name() == "ChooseCharacter") p.x = characterSceneX;
    // The limit holds after the pan: clamping before it would let every frame's pan carry the
    // camera past the limit.
    p.z = mathf::clamp(p.z, rectLimitMinMax.x, rectLimitMinMax.y);
    t.setPosition(p);
}
