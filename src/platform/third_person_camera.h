// The third-person camera of a walking character: a rig behind and above the character that
// catches up with it smoothly and looks at its chest. It keeps a fixed compass heading (`yaw`)
// instead of swinging round with the character, so that "forward" on the stick stays
// "away from the camera" while the character turns.
//
// The component being enabled is the camera's on/off switch: while it is disabled the rig's
// transform is left alone, so another controller (a glide, an orbit) may move the camera.
// Turning it on again snaps the rig back behind the character.
//
// The whole component is in this header: it is plain transform arithmetic, and the game
// modules that hold it (the garage) then need nothing of the engine's libraries for it.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/time.h"

namespace engine {

class ThirdPersonCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 4.6f;    ///< m behind the character, along the heading
    float height = 2.4f;      ///< m above the character's origin (its feet)
    float lookHeight = 1.0f;  ///< m above the feet: the point the rig looks at
    float lookAhead = 0.0f;   ///< m ahead of the character, along the heading: frames what it walks to
    float yaw = 0.0f;         ///< degrees: compass heading the rig looks along (0 = +z)
    float damping = 6.0f;     ///< 1/s: how quickly the rig catches up

    void setTarget(GameObject& character) {
        target = Ref<GameObject>(character);
        snap_ = true;
    }
    /// The pose the rig settles in for the target's current position; false without a target.
    bool restingPose(Vec3& position, Quat& rotation) const {
        GameObject* t = target.get();
        if (!t) return false;
        Vec3 feet = t->transform().position();
        Vec3 heading = Quat::euler(0, yaw, 0) * Vec3::forward();
        position = feet - heading * distance + Vec3{0, height, 0};
        Vec3 look = feet + heading * lookAhead + Vec3{0, lookHeight, 0} - position;
        rotation = look.sqrLength() > 1e-6f ? Quat::lookRotation(look, Vec3::up()) : Quat::euler(0, yaw, 0);
        return true;
    }

    int executionOrder() const override { return 100; }
    void onEnable() override { snap_ = true; }
    void lateUpdate() override {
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
        float k = 1.0f - std::exp(-std::max(damping, 0.0f) * Time::deltaTime());
        own.setPosition(Vec3::lerp(own.position(), p, k));
        own.setRotation(Quat::slerp(own.rotation(), r, k));
    }

private:
    bool snap_ = true;
};

}  // namespace engine
