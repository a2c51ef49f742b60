// The walking character's follow camera.
#include "platform/third_person_camera.h"

#include <cmath>

#include "platform/time.h"

namespace engine {

// Holds the camera behind and above its target along yaw, aimed at a point lookHeight above the
// target's feet. restingPose works out that pose; lateUpdate jumps to it once while snap_ is set
// and otherwise eases towards it. Without a target the camera, and a pending snap, stay as they
// are.
bool ThirdPersonCamera::restingPose(Vec3& position, Quat& rotation) const {
    GameObject* t = target.get();
    if (!t) return false;
    Vec3 feet = t->transform().position();
    Vec3 heading = Quat::euler(0, yaw, 0) * Vec3::forward();
    position = feet - heading * distance + Vec3{0, height, 0};
    Vec3 look = feet + Vec3{0, lookHeight, 0} - position;
    rotation = look.sqrLength() > 1e-6f ? Quat::lookRotation(look, Vec3::up()) : Quat::euler(0, yaw, 0);
    return true;
}

void ThirdPersonCamera::lateUpdate() {
    Vec3 p;
    Quat r;
    if (!restingPose(p, r)) return;
    Transform& own = transform();
    if (snap_) {
        own.setPosition(p);
        own.setRotation(r);
        snap_ = false;
        return;
    }
    // Frame-rate independent easing: damping 5 over 0.1 s gives k = 0.39, and two frames of 0.05 s
    // leave the same 0.61 of the gap. Zero or negative damping gives 0 and holds the camera still.
    float k = 1.0f - std::exp(-std::max(damping, 0.0f) * Time::deltaTime());
    own.setPosition(Vec3::lerp(own.position(), p, k));
    own.setRotation(Quat::slerp(own.rotation(), r, k));
}

}  // namespace engine
