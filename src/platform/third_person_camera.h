// The third-person camera of a walking character: a rig behind and above the character that
// catches up with it smoothly and looks at its chest. It keeps a fixed compass heading (`yaw`)
// instead of swinging round with the character, so that "forward" on the stick stays
// "away from the camera" while the character turns.
//
// The component being enabled is the camera's on/off switch: while it is disabled the rig's
// transform is left alone, so another controller (a glide, an orbit) may move the camera.
// Turning it on again snaps the rig back behind the character.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

class ThirdPersonCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 4.6f;    ///< m behind the character, along the heading
    float height = 2.4f;      ///< m above the character's origin (its feet)
    float lookHeight = 1.0f;  ///< m above the feet: the point the rig looks at
    float yaw = 0.0f;         ///< degrees: compass heading the rig looks along (0 = +z)
    float damping = 6.0f;     ///< 1/s: how quickly the rig catches up

    void setTarget(GameObject& character) {
        target = Ref<GameObject>(character);
        snap_ = true;
    }
    /// The pose the rig settles in for the target's current position; false without a target.
    bool restingPose(Vec3& position, Quat& rotation) const;

    int executionOrder() const override { return 100; }
    void onEnable() override { snap_ = true; }
    void lateUpdate() override;

private:
    bool snap_ = true;
};

}  // namespace engine
