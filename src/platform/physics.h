// Rigid bodies, colliders, contact and trigger events, ray casts and wheel colliders.
//
// Sections:
//   Physics        world settings, the layer collision matrix, ray casts
//   Rigidbody      mass, velocities, forces, kinematic switch, centre of mass
//   Collider       trigger flag, friction, bounciness; Box, Sphere, Capsule and Mesh colliders
//   WheelCollider  a suspension ray with a tyre, the base of every car
//   Collision      what onCollisionEnter / Stay / Exit receive
//
// Units: metres, kilograms, seconds, newtons (N), newton-seconds (N s) for impulses, newton-
// metres (N m) for torques. Angles are degrees unless a name says radians; angular velocity is
// a vector in radians per second (axis times rate, turning by the engine's convention: a
// positive rate about y turns forward towards right).
//
// Simulation rules (tests/physics/physics_test.cpp checks them):
//  1. The world steps once per engine fixed step (Time::fixedDeltaTime, 0.02 s), right after
//     every fixedUpdate of that step. At time scale 0 no step runs: nothing moves and no
//     contact event arises.
//  2. A body or collider takes part while its component is enabled and its object is active
//     in the hierarchy. A collider belongs to the nearest enabled Rigidbody on its own object
//     or above it (decided when either is enabled; re-parenting a collider under another
//     body takes effect when it is next enabled); without one it is static. Changes of
//     structure, sizes and transforms reach the simulation at the next step. Ray casts see
//     structure changes and rigid bodies where their transforms are at once, and static
//     colliders moved by code from the next frame or step (or at once after
//     Physics::syncTransforms).
//  3. Before a step (and before that step's fixedUpdate) every body's transform is read. A dynamic body whose transform was set by
//     code since the last step is moved there (its velocity is kept); a kinematic body follows
//     its transform as a teleport, or movePosition/moveRotation with a velocity that pushes what
//     it meets. After the step each awake dynamic body writes its pose into its transform.
//     An interpolated body (Rigidbody::setInterpolate) then shows, between steps, a pose part
//     way from its pose before the last step to the one after it; the simulation never sees
//     that pose (its transform is back at the simulated pose before fixedUpdate), and ray casts
//     see the simulated pose.
//  4. A rigid body's solid colliders collide as one shape, filtered by the layer of the
//     Rigidbody's object. A trigger or a static collider is filtered by its own object's layer.
//     Two layers interact unless Physics::ignoreLayerCollision separated them.
//  5. Contact events are collected during the step and delivered after it, so a handler may
//     destroy or disable anything. Each touching pair of colliders gives Enter in the step it
//     starts, Stay in every later step while it lasts and Exit in the step it ends. Collision
//     events need at least one non-kinematic dynamic body in the pair, trigger events at least
//     one collider on a rigid body (static triggers never see static colliders). Pairs are
//     delivered in the order they were found, Exits last; within a pair the side whose
//     collider was enabled first hears first.
//  6. An event goes to every enabled component of the collider's object and, when the
//     collider belongs to a rigid body on another object, of that body's object too. Nothing
//     is delivered to or about an object or component marked for destruction or inactive.
//  7. Disabling or destroying a collider or its rigid body, or deactivating its object, ends
//     its contacts silently: neither side gets Exit. Re-enabling it while it still overlaps
//     gives a fresh Enter. (A trigger switched off while a car stands in it does not read as
//     the car driving out of it.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

class Rigidbody;
class WheelCollider;

namespace detail {
struct BodyRecord;
struct ColliderRecord;
struct WheelRecord;
}  // namespace detail

// ---- Physics --------------------------------------------------------------------------------

/// Whether ray casts report trigger colliders.
enum class QueryTriggers { Collide, Ignore };

/// The first thing a ray met. Storable: the handles read as empty once their target goes.
struct RaycastHit {
    Vec3 point;              ///< world position of the hit, metres
    Vec3 normal;             ///< surface normal at the hit, unit length
    float distance = 0;      ///< metres from the ray origin
    Ref<Collider> collider;  ///< the collider hit
    /// The rigid body the collider belongs to, nullptr for a static collider.
    Rigidbody* rigidbody() const;
    /// The collider's object, nullptr once it is destroyed.
    GameObject* gameObject() const;
    /// The rigid body's transform when there is one, else the collider's.
    Transform* transform() const;
};

class Physics {
public:
    /// Every layer but 2 ("Ignore Raycast").
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = ~0;

    /// World gravity in m/s^2; (0, -9.81, 0) by default.
    static Vec3 gravity();
    static void setGravity(Vec3 g);

    /// Separates (or joins again) two layers 0..31 in the collision matrix; both directions.
    /// Pairs already touching end (with Exit) at the next step. Out-of-range layers are
    /// ignored with a log line.
    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool getIgnoreLayerCollision(int layerA, int layerB);
    /// The layers that `layer` interacts with, as a bit mask.
    static int layerCollisionMask(int layer);

    /// Casts a ray from `origin` along `direction` (need not be unit length) up to
    /// `maxDistance` metres against colliders whose object layer is in `layerMask`. Returns
    /// whether something was hit and fills `hit` with the nearest. A zero direction hits nothing.
    static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = mathf::Infinity,
                        int layerMask = DefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide);
    static bool raycast(Vec3 origin, Vec3 direction, float maxDistance = mathf::Infinity,
                        int layerMask = DefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide);
    /// As raycast, but colliders of `ignore` (a rigid body, for example the caster's own car)
    /// are passed through.
    static bool raycastIgnoring(const Rigidbody* ignore, Vec3 origin, Vec3 direction, RaycastHit& hit,
                                float maxDistance, int layerMask = DefaultRaycastLayers,
                                QueryTriggers triggers = QueryTriggers::Collide);
    /// Every collider along the ray, nearest first.
    static std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);

    /// Applies pending structure and transform changes now (queries and steps do it anyway).
    static void syncTransforms();
    /// Physics steps run since the last Engine::reset().
    static std::int64_t stepCount();
};

// ---- Rigidbody --------------------------------------------------------------------------------

enum class ForceMode {
    Force,           ///< newtons, spread over the next step
    Acceleration,    ///< m/s^2, spread over the next step, independent of mass
    Impulse,         ///< newton-seconds, at once
    VelocityChange,  ///< m/s, at once, independent of mass
};

/// A body moved by the simulation (dynamic) or by code (kinematic). Its colliders are the
/// enabled colliders on its object and on descendants that have no Rigidbody of their own.
///
/// The centre of mass defaults to the volume-weighted centre of its solid colliders; a car
/// sets it lower on purpose (setCenterOfMass) so that it does not roll over. The inertia
/// follows the bounding box of the colliders and the mass.
/// Pitfall: mass and drag take effect at once, but a Rigidbody without colliders never
/// collides; it still falls and can be pushed by forces.
class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    /// Kilograms, > 0 (smaller values are raised to 1e-4 with a log line). Default 1.
    float mass() const { return mass_; }
    void setMass(float kg);
    /// Linear damping: the fraction 0..1 of velocity lost per second (0 by default).
    float drag() const { return drag_; }
    void setDrag(float perSecond);
    /// Angular damping: the fraction 0..1 of angular velocity lost per second (0.05 by default).
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float perSecond);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);

    /// Kinematic bodies do not respond to forces or contacts; they follow their transform (or
    /// movePosition) and push dynamic bodies. Switching keeps the pose; switching to dynamic
    /// starts from rest.
    bool isKinematic() const { return kinematic_; }
    void setIsKinematic(bool on);

    /// World velocity of the centre of mass, m/s. Writing wakes the body; on a kinematic body
    /// it is stored but the body does not move by it.
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    /// World angular velocity, rad/s.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);
    /// World velocity of the body at a world point, m/s.
    Vec3 getPointVelocity(Vec3 worldPoint) const;

    /// Centre of mass in the object's local space, metres.
    Vec3 centerOfMass() const;
    void setCenterOfMass(Vec3 local);
    /// Back to the automatic centre of the colliders.
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    /// Principal moments of inertia about the centre of mass, kg m^2.
    Vec3 inertiaTensor() const;

    /// The pose the simulation holds (the object's transform after each step).
    Vec3 position() const;
    Quat rotation() const;

    /// Interpolation of what is drawn, for bodies the player watches move (cars). After the
    /// frame's fixed steps the transform of an awake dynamic body shows the pose between the
    /// one before the last step and the one after it, by how far the frame's time is past
    /// that step, so motion is smooth at any frame rate (and lags the simulation by less than
    /// a step). update and lateUpdate (cameras, wheel models) read the shown pose; fixedUpdate
    /// and the step read the simulated one, so the simulation is the same with or without it.
    /// Setting the transform between steps still moves the body there, with no blend. Off by
    /// default; kinematic bodies are never interpolated.
    bool interpolates() const { return interpolate_; }
    void setInterpolate(bool on) { interpolate_ = on; }
    /// Kinematic: reaches the pose during the next step, with the velocity that takes it there.
    /// Dynamic: a teleport, as setting the transform.
    void movePosition(Vec3 worldPosition);
    void moveRotation(Quat worldRotation);

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// A force in the body's local axes.
    void addRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    /// A torque in N m (Force), kg m^2/s (Impulse) or their mass-independent kinds.
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);

    /// A body at rest for about 2 s sleeps until something touches, pushes or moves it.
    bool isSleeping() const;
    void wakeUp();
    void sleep();

    void onEnable() override;
    void onDisable() override;

private:
    friend struct detail::BodyRecord;
    friend class PhysicsWorld;
    friend class Physics;
    float mass_ = 1.0f, drag_ = 0.0f, angularDrag_ = 0.05f;
    bool useGravity_ = true, kinematic_ = false;
    bool autoCenter_ = true;
    bool interpolate_ = false;
    Vec3 centerOfMass_{};
    Vec3 pendingVelocity_{}, pendingAngular_{};
    detail::BodyRecord* record_ = nullptr;
};

// ---- Collider ------------------------------------------------------------------------------

/// Base of every collision shape. A trigger only reports overlaps (onTriggerEnter/Stay/Exit);
/// a solid collider blocks and reports collisions.
/// friction (0..1, 0.6 by default) and bounciness (0..1, 0 by default) combine by product
/// with those of the other collider.
class Collider : public Component {
public:
    bool isTrigger() const { return trigger_; }
    void setIsTrigger(bool on);
    float friction() const { return friction_; }
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);
    /// The rigid body this collider belongs to (nullptr when static).
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    ~Collider() override;

protected:
    Collider() = default;
    /// Tells the world that the shape changed.
    void shapeChanged();

private:
    friend struct detail::ColliderRecord;
    friend class PhysicsWorld;
    bool trigger_ = false;
    float friction_ = 0.6f, bounciness_ = 0.0f;
    detail::ColliderRecord* record_ = nullptr;
};

/// A box of `size` (metres, local axes, scaled by the object's scale) centred at `center`.
class BoxCollider final : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) { center_ = c; shapeChanged(); }
    Vec3 size() const { return size_; }
    void setSize(Vec3 s) { size_ = s; shapeChanged(); }

private:
    Vec3 center_{}, size_{1, 1, 1};
};

/// A sphere of `radius` metres (scaled by the largest scale component).
class SphereCollider final : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) { center_ = c; shapeChanged(); }
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; shapeChanged(); }

private:
    Vec3 center_{};
    float radius_ = 0.5f;
};

/// A capsule: `height` metres end to end (caps included) along local axis `direction`
/// (0 x, 1 y, 2 z), `radius` metres.
class CapsuleCollider final : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) { center_ = c; shapeChanged(); }
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; shapeChanged(); }
    float height() const { return height_; }
    void setHeight(float h) { height_ = h; shapeChanged(); }
    int direction() const { return direction_; }
    void setDirection(int axis) { direction_ = axis < 0 || axis > 2 ? 1 : axis; shapeChanged(); }

private:
    Vec3 center_{};
    float radius_ = 0.5f, height_ = 2.0f;
    int direction_ = 1;
};

/// A triangle mesh (vertices in local space, metres; three indices per triangle) or, with
/// `convex`, the convex hull of its vertices.
/// Pitfall: a non-convex mesh is for static colliders (ground, roads, buildings) and kinematic
/// bodies; on a dynamic body it collides as its convex hull, with one log line.
class MeshCollider final : public Collider {
public:
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    bool convex() const { return convex_; }
    void setConvex(bool on) { convex_ = on; shapeChanged(); }

private:
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
    bool convex_ = false;
};

// ---- WheelCollider ----------------------------------------------------------------------------

/// Suspension spring settings of a wheel.
struct WheelSpring {
    float spring = 35000.0f;       ///< N/m of compression
    float damper = 4500.0f;        ///< N s/m of suspension speed
    float targetPosition = 0.5f;   ///< 0..1: where along the travel the wheel rests (0 fully extended)
};

/// How a wheel collider is tuned: size, suspension and tyre. The defaults live here, once;
/// WheelCollider is built from these (it inherits them). A car of buildCar starts from
/// CarSettings::wheel instead, a car-sized wheel on a firmer, shorter suspension.
struct WheelColliderSettings {
    float radius = 0.35f;             ///< metres
    float suspensionDistance = 0.3f;  ///< metres of travel below the mounting point
    WheelSpring suspensionSpring;
    float mass = 20.0f;               ///< kg; the wheel's spin inertia (visual spin when airborne)
    float camber = 0.0f;              ///< degrees; negative tilts the top towards the body
    float friction = 1.2f;            ///< tyre friction coefficient (grip per newton of load)
    float forwardGrip = 1.0f;         ///< multiplier of longitudinal grip
    float sidewaysGrip = 1.0f;        ///< multiplier of lateral grip
    /// 0..1: how much of the tyre force's height above the centre of mass tips the body
    /// (1 as in life; lower keeps cars on their wheels in hard turns).
    float rollInfluence = 0.3f;
};

/// What a grounded wheel stands on, after the last step.
struct WheelHit {
    Vec3 point;               ///< contact point, world
    Vec3 normal;              ///< ground normal
    Vec3 forwardDir;          ///< rolling direction on the ground (steering included)
    Vec3 sidewaysDir;         ///< to the wheel's right on the ground
    float force = 0;          ///< suspension force, N
    /// Longitudinal grip demand beyond what the tyre could give, as a fraction of that grip:
    /// 0 while the tyre grips, > 0 when the wheel spins forward (drive), < 0 when it locks
    /// against forward motion (braking) or spins backwards.
    float forwardSlip = 0;
    /// Sideways sliding speed left at the contact after the tyre did what it could, m/s
    /// (signed along sidewaysDir); about 0 while the tyre grips.
    float sidewaysSlip = 0;
    Ref<Collider> collider;   ///< the ground collider
};

/// A wheel of a car: a ray from the wheel's mounting point straight down the body, a spring
/// and damper, and a tyre with a friction circle. It drives its Rigidbody (the nearest one
/// above it); all wheels of one body make one raycast vehicle, which the world updates right
/// before each step. The ray meets what the car's layer collides with, never triggers nor
/// the car itself. A kinematic body's wheels are not simulated (they report no ground).
///
/// Geometry: the object's position is the top of the suspension. The wheel centre hangs at
/// most `suspensionDistance` metres below it; with the car at rest on flat ground it sits at
/// `suspensionDistance * (1 - targetPosition)` below (the spring carries the body's share of
/// the weight there, whatever its stiffness), so suspension distance is the ride height knob
/// and spring and damper are the stiffness knobs. Under load or over bumps the wheel moves up
/// to the mounting point and down below the rest point as the spring allows.
///
/// Tyre: grip = friction x suspension force, shared between driving/braking and cornering;
/// beyond it the tyre slides (and reports slip) with 85% of that grip, 70% when its brake
/// has locked it. forwardGrip and
/// sidewaysGrip scale it per direction (drift and handbrake lower the rear's). Camber tilts
/// the wheel (negative: top inwards) and trades a little grip: up to 5 degrees adds cornering
/// grip (2% per degree) and costs 1% of driving grip per degree; beyond 5 degrees cornering
/// grip falls again.
/// Pitfall: a disabled wheel gives no support at all; disable wheels only while the body is
/// kinematic or briefly, as a repair move does.
class WheelCollider final : public Component, public WheelColliderSettings {
public:
    WheelCollider();
    ~WheelCollider() override;

    /// Driving torque at the axle, N m (negative drives backwards); kept until changed.
    float motorTorque = 0.0f;
    /// Braking torque, N m, >= 0.
    float brakeTorque = 0.0f;
    /// Steering angle about the body's up axis, degrees (positive turns right).
    float steerAngle = 0.0f;

    /// Whether the wheel touched the ground in the last step.
    bool isGrounded() const;
    /// Fills `hit` and returns true when grounded.
    bool getGroundHit(WheelHit& hit) const;
    /// World pose of the wheel: centre and rotation (steering, camber and spin included).
    void getWorldPose(Vec3& position, Quat& rotation) const;
    /// The same pose in the frame of the attached Rigidbody's object (the pose its transform
    /// shows); false, leaving both untouched, while the wheel is not simulated.
    bool getBodyPose(Vec3& position, Quat& rotation) const;
    /// Wheel speed, revolutions per minute (positive rolling forward).
    float rpm() const;
    /// Longitudinal grip the tyre had in the last step, N (friction x load x forwardGrip x
    /// camber share); 0 when airborne. Driving aids hold torques under it.
    float forwardGripLimit() const;
    /// Sideways grip the tyre had in the last step, N.
    float sidewaysGripLimit() const;
    /// Current suspension length from the mounting point to the wheel centre, metres.
    float suspensionLength() const;
    /// 0 fully extended .. 1 at the mounting point.
    float compression() const;
    /// True for a wheel left of the body's centre line.
    bool isLeft() const;
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend struct detail::WheelRecord;
    friend class PhysicsWorld;
    detail::WheelRecord* record_ = nullptr;
};

// ---- Collision ----------------------------------------------------------------------------

struct ContactPoint {
    Vec3 point;              ///< world position, metres
    Vec3 normal;             ///< unit, pointing from the other collider towards this one
    float separation = 0;    ///< metres; negative while the shapes overlap
    float impulse = 0;       ///< N s along the normal in this step
};

/// One side's view of a collision between two colliders. Valid during the call; copy the
/// handles to keep them.
struct Collision {
    Ref<Collider> collider;        ///< the other collider
    Ref<Rigidbody> rigidbody;      ///< the other collider's rigid body; empty when static
    Ref<Collider> thisCollider;    ///< the collider of the receiving side
    /// Total normal impulse of the contact in this step, N s, acting on this side (zero on
    /// Exit). Its length is what damage rules read.
    Vec3 impulse;
    /// Velocity of the other body minus this one's, at their centres of mass, before the
    /// step, m/s.
    Vec3 relativeVelocity;
    std::vector<ContactPoint> contacts;  ///< empty on Exit

    /// The other rigid body's object when the other collider belongs to one (a car's root, with
    /// its scripts and tag), else the other collider's object.
    GameObject& gameObject() const;
    /// The other rigid body's transform when there is one, else the other collider's.
    Transform& transform() const;
};

}  // namespace engine
