// The camera's fly-in over a drive world before the player's car exists, in online and arena
// drives: from the object tagged "CameraStartPosition" through its children (the waypoints)
// to the object tagged "StartPosition". The component removes itself at the end, as soon as
// the local player's car exists, and at once in every other game type.
#pragma once

#include "platform/object.h"
#include "platform/sequence.h"

namespace Vantori::Camera {

class CameraStartAnimation : public engine::Component {
public:
    /// Flight speed factor: the camera covers speed x 10 m and turns speed radians per second.
    float speed = 10.0f;
    engine::Ref<engine::GameObject> startPositionTransform;
    engine::Ref<engine::GameObject> cameraStartPositionTransform;
    engine::Ref<engine::GameObject> thisTransform;
    /// The current waypoint.
    engine::Ref<engine::GameObject> target;
    /// Index of the current waypoint; -1 once the last target, the start position, is taken.
    int currentTargetIndex = 0;
    /// Waypoints closer than this count as reached, m.
    static constexpr float reachDistance = 5.0f;

    void awake() override;
    void update() override;

private:
    engine::Sequence waitForWorld();
    void begin();
};

}  // namespace Vantori::Camera
