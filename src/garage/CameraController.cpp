/*
 * Drives the garage camera through three motions that take turns: the default place under its
 * carrier, a glide to a target object and an orbit around a car. The three share goToTransform: it
 * holds the glide's target, and clearing it is how the default position and the orbit end a
 * running glide. Each frame update handles the orbit first and then taps on markers, which a press
 * and a release on the same marker complete.
 */
#include "garage/CameraController.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/process_wide.h"
#include "platform/render.h"
#include "platform/time.h"
#include "state/GameLayers.h"
#include "state/GameManager.h"

using namespace engine;

namespace {
Ref<CameraController>& running() {
    static ProcessWide<Ref<CameraController>> cam;
    return cam;
}
// The raycast takes a bit mask, not a layer number: layer 9 becomes 1 << 9 = 512.
constexpr int kCustomizeMarkerMask = 1 << GameLayers::CustomizeMarker;
constexpr float kMarkerRayLength = 200.0f;
bool endsWith(const std::string& s, const std::string& tail) {
    // The length test must come first: for a name shorter than the tail the subtraction would wrap
    // around and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

CameraController* CameraController::Instance() { return running().get(); }

void CameraController::awake() { running() = Ref<CameraController>(this); }

void CameraController::onDestroy() {
    // Clears the shared reference only while it still points here, so a camera destroyed late does
    // not unregister one that awoke after it.
    if (running().get() == this) running().reset();
}

void CameraController::changeCameraToDefaultPosition() {
    if (ThirdPersonCamera* c = thirdPersonCamera.get()) c->setEnabled(true);
    goToTransform.reset();
    transform().setLocalPosition({0, 0.8f, 0});
    transform().setLocalRotation(Quat());
}

void CameraController::callChangeCameraPositionCorutine(GameObject* to) {
    if (ThirdPersonCamera* c = thirdPersonCamera.get()) c->setEnabled(false);
    goToTransform = to ? Ref<GameObject>(*to) : Ref<GameObject>();
    startSequence(glide());
}

Sequence CameraController::glide() {
    // Counted rather than flagged, because a second call can start another sequence before the
    // first has ended; isGliding stays true until the last one finishes.
    ++glides_;
    // Ends on arrival, and when the glide is called off (default position, orbit).
    while (GameObject* to = goToTransform.get()) {
        Transform& t = transform();
        if (t.position() == to->transform().position()) break;
        // The share of the remaining way taken this frame, so the glide slows as it nears the
        // target: at speed 3 and a 0.02 s frame k is 0.06, or 6 % of what is left.
        float k = Time::deltaTime() * transitionSpeed;
        t.setPosition(Vec3::lerp(t.position(), to->transform().position(), k));
        Vec3 a = t.eulerAngles(), b = to->transform().eulerAngles();
        t.setRotation(Quat::euler(mathf::lerpAngle(a.x, b.x, k), mathf::lerpAngle(a.y, b.y, k),
                                  mathf::lerpAngle(a.z, b.z, k)));
        co_await nextFrame();
    }
    --glides_;
}

void CameraController::setPostProcessing(bool on) {
    if (auto* v = postProcessVolume.get()) v->setEnabled(on);
    if (auto* l = postProcessLayer.get()) l->setEnabled(on);
}

void CameraController::orbitBy(Vec2 pointerMovement) {
    GameObject* car = target.get();
    if (!car) return;
    // Without this a running glide would go on writing the position and fight the orbit.
    goToTransform.reset();
    input += pointerMovement * speed;
    // Limits the stored sum, not just the angle used, so a drag past the limit leaves nothing to
    // undo and turning back responds at once. The pitch is the negated value: -35..15 here gives
    // -15..35 degrees.
    input.y = mathf::clamp(input.y, topButtom.x, topButtom.y);
    Quat r = Quat::euler(-input.y, input.x, 0);
    Vec3 centre = car->transform().position() + Vec3{0, lookHeight, 0};
    transform().setRotation(r);
    // Steps back from the centre along the camera's own view direction, which keeps the centre in
    // the middle of the picture at any angle.
    transform().setPosition(centre - (r * Vec3::forward()) * distance);
}

bool CameraController::markerUnderPointer(std::string& name) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Ray ray = cam->screenPointToRay(Input::mousePosition());
    RaycastHit hit;
    if (!Physics::raycast(ray.origin, ray.direction, hit, kMarkerRayLength, kCustomizeMarkerMask)) return false;
    GameObject* g = hit.gameObject();
    name = g ? g->name() : std::string();
    return true;
}

void CameraController::update() {
    // Orbit while the slide area is held and the finger (or the mouse) moves.
    if (InputManager::getTouchBool(Controls::OrbitCameraSlide)) {
        bool touchMoving = Input::touchCount() > 0 && Input::getTouch(0).phase == TouchPhase::Moved;
        // The mouse counts only when no finger is down.
        bool mouseDragging = Input::touchCount() == 0 && Input::getMouseButton(0);
        Vec2 move{Input::getAxis("Mouse X"), Input::getAxis("Mouse Y")};
        if ((touchMoving || mouseDragging) && target && !(move == Vec2{})) orbitBy(move);
    }
    // An open menu stops the marker taps below but not the orbit above, which is used while
    // customising with this flag set.
    if (GameManager::Instance().blockRaycast) return;

    if (Input::getMouseButtonDown(0)) {
        std::string name;
        if (!markerUnderPointer(name)) return;
        if (endsWith(name, "customize")) customizeMenuName = name;
    }
    if (Input::getMouseButtonUp(0)) {
        std::string name;
        bool hit = markerUnderPointer(name);
        // A tap counts only if the pointer is released over the marker it went down on; sliding to
        // another marker or off it cancels the tap.
        if (hit && !customizeMenuName.empty() && name == customizeMenuName) InputManager::registerTouch(name);
        else customizeMenuName = "NONE";
    }
}
