// The drivers as low-poly figures, one builder for every use:
//
//   "Characters/<name>"         the walking driver: the figure, an Animator whose "Vertical" and
//                               "Horizontal" drive the walk cycle, a kinematic body with a
//                               capsule, and CharacterWalker, which walks it by those axes
//   "Characters/Moulds/<name>"  the same figure standing still, for the character screen
//
// <name> is every character asset in assets/Characters.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine

namespace content {

/// Colours and build of one driver.
struct FigureLook {
    engine::Color skin{0.80f, 0.62f, 0.48f, 1};
    engine::Color hair{0.10f, 0.08f, 0.07f, 1};
    engine::Color jacket{0.10f, 0.55f, 0.58f, 1};
    engine::Color shirt{0.92f, 0.92f, 0.90f, 1};
    engine::Color trousers{0.14f, 0.16f, 0.22f, 1};
    engine::Color shoes{0.93f, 0.93f, 0.95f, 1};
    float height = 1.0f;     ///< scale of the whole figure (1 = 1.78 m)
    bool longHair = false;
    bool cap = false;
};

/// The look of a character by name; unknown names get a plain driver.
FigureLook figureLook(const std::string& name);

/// Names of the character assets (assets/Characters/*.json), sorted.
std::vector<std::string> characterNames();

/// Builds the figure under `root` ("Figure" with "Hips", "Torso", "Head", the pivots
/// "LeftArm", "RightArm", "LeftLeg", "RightLeg" and their lower parts "...Lower"), and adds
/// an Animator and a WalkCycle to `root`. The feet stand on root's origin, facing +z.
void buildCharacterFigure(engine::GameObject& root, const FigureLook& look);

/// Swings the figure's limbs by its Animator's "Vertical" and "Horizontal" (-1..1): the
/// stride and its pace grow with the length of the pair; at rest the figure breathes.
class WalkCycle : public engine::Component {
public:
    float stepsPerSecond = 1.8f;   ///< full strides per second at full deflection
    float legSwing = 34.0f;        ///< degrees at full deflection
    float armSwing = 28.0f;        ///< degrees at full deflection
    /// 0..1: how far the walk is in its stride cycle.
    float phase() const { return phase_; }
    /// 0..1: the walk's strength this frame.
    float strength() const { return strength_; }
    void awake() override;
    void update() override;

private:
    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::GameObject> hips_, leftArm_, rightArm_, leftLeg_, rightLeg_, leftKnee_, rightKnee_;
    float phase_ = 0, strength_ = 0, idle_ = 0;
    float hipsY_ = 0;
};

/// Walks a character by the "Horizontal" and "Vertical" axes (keys, gamepad stick, on-screen
/// joystick), relative to the main camera's heading: forward is away from the camera. Turns
/// the character to face where it walks, writes the axes to its Animator, and stops at solid
/// colliders (walls, the parked car). Triggers do not stop it.
class CharacterWalker : public engine::Component {
public:
    float walkSpeed = 3.2f;       ///< m/s at full deflection
    float turnSpeed = 600.0f;     ///< degrees per second
    float radius = 0.32f;         ///< m kept between the character and a wall
    /// Whether the axes move the character (off while a menu covers the room).
    bool canWalk = true;
    /// The last step's planar velocity, m/s.
    engine::Vec3 velocity() const { return velocity_; }
    void awake() override;
    void update() override;
    void onDisable() override;

private:
    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::Rigidbody> body_;
    engine::Vec3 velocity_{};
    bool blocked(engine::Vec3 from, engine::Vec3 step) const;
};

/// Registers "Characters/<name>" and "Characters/Moulds/<name>" for every character asset.
void registerCharacterTemplates();

}  // namespace content
