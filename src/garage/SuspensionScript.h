// The visible suspension of a car: a shock absorber and its coil spring between the body and
// a wheel (SuspensionScript, on the wheel's suspension group), and the pivots that carry a
// caliper or an absorber's lower end along with the wheel's suspension travel without its
// spin (AbsorberPositioning).
#pragma once

#include "platform/object.h"

namespace engine {
class CarWheel;
}

class SuspensionScript : public engine::Component {
public:
    /// Length of the spring model along its z axis at scale 1, metres.
    static constexpr float kSpringModelLength = 0.4953054f;
    /// What the absorber's two end pieces take of the distance between them, metres.
    static constexpr float kEndPieces = 0.1f;

    /// The absorber's upper end (on the body) and lower end (on the wheel), and the spring,
    /// a child of the upper end that runs along its z axis; set in the car's template.
    engine::Ref<engine::GameObject> AbsorberUp, AbsorberDown, Spring;

    /// The spring's z scale for absorber ends `distance` metres apart: 1 at 0.5953054, 0 at
    /// 0.1 and below (a closer pair squeezes it flat, it never turns inside out).
    static float springScaleFor(float distance);
    /// Both ends turned to face each other (up: the group's forward), the spring stretched
    /// between them. Runs every physics step and once as the car first appears.
    void pose();

    void start() override { pose(); }
    void fixedUpdate() override { pose(); }
};

class AbsorberPositioning : public engine::Component {
public:
    /// The package wheel this part belongs to; set in the car's template.
    engine::Ref<engine::CarWheel> wheelCollider;
    /// "1Pivot_<name>", made at start under the wheel's object: it follows the wheel model's
    /// position, so the part rides up and down with the wheel but turns with the body only.
    engine::Ref<engine::GameObject> newPivot;

    void start() override;
    /// After the package wheel posed its model this frame.
    void lateUpdate() override;
};
