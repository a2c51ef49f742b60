// A touch-drag pan of a camera over the ground: no vertical movement, the z position kept
// within rectLimitMinMax, and the pan smoothed so that it glides on after the finger lifts.
// On a computer the mouse held with its left button drags as a finger does.
#pragma once

#include <array>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/process_wide.h"

namespace engine {
class Camera;
}

class camermovement : public engine::Component {
public:
    /// The panned camera.
    engine::Ref<engine::Camera> camera;
    /// Limits of the camera's z position, m (minimum, maximum).
    engine::Vec2 rectLimitMinMax{-10.0f, 10.0f};
    /// Smoothing factor of the drag (per second).
    float moveSpeed = 1.0f;
    /// Whether touches move the camera.
    bool isCanReact = true;
    /// Entry 0 holds the last touch position in world units.
    std::array<engine::Vec3, 2> lastTouchPositions{};
    /// The smoothed per-frame pan, m.
    static inline engine::ProcessWide<engine::Vec3> deltaTouchPosition;
    /// This frame's raw pan, m.
    engine::Vec3 currentDeltaTouchPosition{};
    /// x the camera keeps in the character selection.
    static constexpr float characterSceneX = 1.999998f;
    /// Metres in front of the camera at which a screen point becomes a world point.
    static constexpr float touchPlaneDistance = 1.0f;

    /// Exactly one touch (or the mouse), in its first frame.
    static bool isStartMoving();
    /// Not starting, exactly one touch (or the mouse held), stationary or moved.
    static bool isMoving();
    /// The stored position while the touch stands still; otherwise the pointer's screen
    /// position as a world point of the camera.
    engine::Vec3 inputPosition() const;

    void update() override;

private:
    void handleTouch();
    void move();
};
