// The physics world on Bullet: records behind the components, the step, transform sync,
// contact bookkeeping and the raycast vehicle behind wheel colliders. Private to the engine.
//
// Sections: records | wheel vehicle | world
//
// Every Bullet collision object carries a RecordBase* as its user pointer:
//   a BodyRecord for a Rigidbody (one btRigidBody over a btCompoundShape of its solid
//   colliders), a ColliderRecord for a collider that owns a collision object of its own
//   (a static solid as a btRigidBody of mass 0, or a static trigger as a btCollisionObject
//   without contact response), or a TriggerGroupRecord for the triggers of one layer that
//   follow a rigid body (one btCollisionObject without contact response over a compound of
//   them: one broadphase leaf per body and layer rather than one per trigger).
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace engine {

class WheelVehicle;
class WheelRaycaster;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toVec(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline Quat toQuat(const btQuaternion& q) {
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}
inline bool sameExact(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool sameExact(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

namespace detail {

struct BodyRecord;
struct TriggerGroupRecord;

enum class RecordKind : std::uint8_t { Body, Collider, TriggerGroup };

struct RecordBase {
    explicit RecordBase(RecordKind k) : kind(k) {}
    RecordKind kind;
    std::uint32_t serial = 0;  ///< creation order, stable key for pairs
    int layer = -1;            ///< layer of the object that filters it
    int group = 0;             ///< 1 << layer
    int mask = 0;              ///< the layer's row of the collision matrix
};

/// One level of a hierarchy as a pose check read it: while every level's parent and local pose
/// are the same bits, the world pose is the same as then and need not be computed again.
struct PoseLevel {
    const Transform* transform;
    Vec3 localPos;
    Quat localRot;
    Vec3 localScale;
};
constexpr int kPoseChain = 4;  ///< deeper hierarchies are computed in full every time

struct ColliderRecord : RecordBase {
    ColliderRecord() : RecordBase(RecordKind::Collider) {}
    Collider* comp = nullptr;
    BodyRecord* owner = nullptr;                   ///< attached rigid body, nullptr when static
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;          ///< triangle storage of a mesh shape
    std::unique_ptr<btCollisionObject> object;     ///< own object: static solid or trigger
    int childIndex = -1;                           ///< index in the owner's compound
    TriggerGroupRecord* triggerGroup = nullptr;    ///< the group of a trigger following a body
    bool shapeDirty = true;
    bool placeDirty = true;   ///< its owner must be looked up again
    bool inWorld = false;
    // Last pose pushed to Bullet: world for own objects, relative to the body for children.
    Vec3 lastPos{};
    Quat lastRot{};
    Vec3 lastScale{1, 1, 1};
    /// The hierarchy of an own static object when its pose was last pushed (poseChainLength 0:
    /// none); see PoseLevel.
    PoseLevel poseChain[kPoseChain];
    int poseChainLength = 0;
    Vec3 localCenter{};   ///< centre offset of the shape, scaled, in the collider's frame
    float volume = 0;     ///< m^3, for the automatic centre of mass
    bool trigger() const { return comp && comp->isTrigger(); }
};

/// The triggers of one layer that follow one rigid body, as one collision object: a compound
/// of their shapes in the frame of the body's object, moved with it every step.
struct TriggerGroupRecord : RecordBase {
    TriggerGroupRecord() : RecordBase(RecordKind::TriggerGroup) {}
    BodyRecord* owner = nullptr;
    std::vector<ColliderRecord*> members;  ///< compound children, in order
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
};

struct WheelRecord {
    WheelCollider* comp = nullptr;
    BodyRecord* owner = nullptr;
    int index = -1;                 ///< in the owner's vehicle
    bool placeDirty = true;         ///< its owner must be looked up again
    // Set before each step.
    btVector3 connectionCS{0, 0, 0};  ///< mounting point in the body's centre-of-mass frame
    bool left = false;
    // Results of the last step.
    bool grounded = false;
    WheelHit hit;
    const btCollisionObject* ground = nullptr;
    int groundChild = -1;
    float rpm = 0;
    float spin = 0;                 ///< radians about the axle
    float suspensionLength = 0;     ///< metres
    bool sliding = false;
    bool locked = false;            ///< sliding with the brake holding the wheel
    float gripForward = 0;          ///< N, longitudinal grip limit of the last step
    float gripSideways = 0;         ///< N
    // For the shown pose of an interpolated body.
    float prevSuspensionLength = 0; ///< before the last step
    float lastSpinStep = 0;         ///< radians the last step turned the wheel
    // The shown pose's steering and camber turns, kept while their angles stay the same bits.
    bool turnKnown = false;
    float turnSteer = 0, turnCamber = 0;
    Quat steerTurn{}, camberTurn{};
};

struct BodyRecord : RecordBase {
    BodyRecord() : RecordBase(RecordKind::Body) {}
    Rigidbody* comp = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRecord*> solids;    ///< compound children, in order
    std::vector<ColliderRecord*> triggers;  ///< triggers that follow this body
    std::vector<std::unique_ptr<TriggerGroupRecord>> triggerGroups;  ///< those triggers by layer
    bool triggerGroupsDirty = false;
    std::vector<WheelRecord*> wheels;
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<WheelVehicle> vehicle;
    bool compoundDirty = true;
    bool wheelsDirty = false;
    bool inWorld = false;
    bool kinematicInWorld = false;
    Vec3 com{};             ///< centre of mass: metres in the body's rotated frame from its origin
    Vec3 writtenPos{};      ///< the pose the body last wrote into (or read from) its transform
    Quat writtenRot{};
    bool hasWritten = false;
    bool moveScheduled = false;
    /// The hierarchy the last pose check read (the body's transform, then its parents, up to
    /// kPoseChain levels): while every level's parent and local pose are the same bits, the
    /// world pose is the same as then and need not be computed again. poseChainLength 0: none.
    PoseLevel poseChain[kPoseChain];
    int poseChainLength = 0;
    Vec3 poseCheckedPos{};  ///< writtenPos and writtenRot when the chain was read
    Quat poseCheckedRot{};
    Vec3 movePos{};
    Quat moveRot{};
    btVector3 preStepVelocity{0, 0, 0};
    // Interpolation (Rigidbody::setInterpolate): the object's pose before and after the last
    // step, and whether its transform now holds a pose between them.
    bool stepped = false;   ///< took part in a step since it was added
    bool shown = false;
    Vec3 prevPos{}, simPos{};
    Quat prevRot{}, simRot{};
    bool interpolated() const { return comp && comp->interpolates() && inWorld && !kinematicInWorld && stepped; }
};

}  // namespace detail

// ---- wheel vehicle ---------------------------------------------------------------------------

/// Casts a wheel's ray against what the car collides with, skipping the car itself and
/// triggers, and remembers what it hit.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btCollisionWorld* world, detail::BodyRecord* self) : world_(world), self_(self) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
    const btCollisionObject* lastHit = nullptr;
    int lastChild = -1;  ///< compound child of the last hit, -1 when not a compound

    /// Gathers, once for all the car's wheels, what the broadphase holds within `reach` of
    /// the car's bounds and what a wheel may stand on (not the car itself, nor a trigger, nor
    /// what its layer passes through); the wheel rays then test those instead of walking the
    /// tree each. Nothing may move until endCar().
    void beginCar(btScalar reach);
    void endCar() { gathered_ = false; }

private:
    btCollisionWorld* world_;
    detail::BodyRecord* self_;
    bool gathered_ = false;
    btVector3 boxMin_{0, 0, 0}, boxMax_{0, 0, 0};
    const btBroadphaseInterface* broadphase_ = nullptr;  ///< the broadphase tree_ was read from
    btDbvtBroadphase* tree_ = nullptr;                   ///< it as a tree, null when it is none
    std::vector<const btDbvtNode*> candidates_;  ///< broadphase leaves in the tree's ray order
    std::vector<const btDbvtNode*> stack_;
};

/// Bullet's raycast vehicle with the engine's wheels: each step it reads the wheel colliders'
/// settings, lets Bullet cast the rays and compute the springs, and applies the tyre model of
/// platform/physics.h (friction circle, slip, roll influence) instead of Bullet's friction.
/// The world runs it right before each Bullet step (not as a Bullet action, which would run
/// after the integration and leave the support impulse in every velocity read-out).
class WheelVehicle : public btRaycastVehicle {
public:
    WheelVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster* raycaster,
                 detail::BodyRecord* owner);
    void updateAction(btCollisionWorld* world, btScalar step) override;
    void updateVehicle(btScalar step) override;
    void updateFriction(btScalar) override {}
    /// Rebuilds Bullet's wheel list from the owner's wheel records.
    void rebuildWheels();

private:
    /// One tyre's share of the friction solve in a step.
    struct TyreWork {
        bool on = false, clamped = false, groundDynamic = false;
        btVector3 f{0, 0, 0}, s{0, 0, 0}, rel{0, 0, 0}, groundRel{0, 0, 0};
        btRigidBody* ground = nullptr;
        float maxL = 0, maxS = 0;        ///< grip limits this step, N s
        float drive = 0;                 ///< drive impulse, N s
        float brakeCap = 0, brakeOnly = 0;
        float mf = 0, ms = 0;            ///< effective masses along f and s, kg
        float brake = 0, along = 0, side = 0, wantL = 0;
    };
    void configureWheel(btWheelInfo& info, detail::WheelRecord& w, float bodyMass, float gravity, int wheelCount);
    void applyTyres(btScalar step);
    detail::BodyRecord* owner_;
    WheelRaycaster* raycaster_;
    std::vector<TyreWork> work_;
};

// ---- world ----------------------------------------------------------------------------------

class PhysicsWorld final : public System {
public:
    /// The world; registered at SystemOrder::Physics by VehiclePackage::install or on first use.
    static PhysicsWorld& get();
    /// The world if it was ever created, else nullptr (no side effects).
    static PhysicsWorld* peek();

    void beforeFixedStep() override;
    void fixedStep(float dt) override;
    void afterFixedSteps(float fraction) override;
    void reset() override;
    /// How far the shown poses of interpolated bodies are from the pose before the last step
    /// towards the one after it (0..1); 1 during a step.
    float shownFraction() const { return shownFraction_; }

    // ---- registration (component hooks) ----
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    void colliderShapeChanged(Collider& c);
    void colliderTriggerChanged(Collider& c);
    void colliderMaterialChanged(Collider& c);
    void bodyMassChanged(Rigidbody& rb);
    void bodyKinematicChanged(Rigidbody& rb);
    void bodyDampingChanged(Rigidbody& rb);
    void bodyGravityChanged(Rigidbody& rb);
    void bodyCenterChanged(Rigidbody& rb);

    /// Applies structure changes and every transform to Bullet (before a step, and for
    /// Physics::syncTransforms).
    void prepare();
    /// The lighter sync of a query: structure, the bodies' own poses, and the static colliders
    /// once per frame and step.
    void prepareQuery();
    /// Queries inside a batch (QueryBatch, engine/physics/query_batch.h) reuse the sync made
    /// when the outermost batch began.
    void beginQueryBatch();
    void endQueryBatch();

    // ---- settings ----
    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);
    int layerMask(int layer) const { return matrix_[layer & 31]; }
    void setLayerCollision(int a, int b, bool collide);

    // ---- queries ----
    struct RayQuery {
        Vec3 origin, direction;
        float maxDistance;
        int layerMask;
        bool hitTriggers;
        const detail::BodyRecord* ignore;
        bool all;
    };
    std::vector<RaycastHit> raycast(const RayQuery& q);

    btDiscreteDynamicsWorld* bullet() { return world_.get(); }
    std::int64_t steps() const { return steps_; }
    /// Pose of a body record's object for its current Bullet transform.
    static void objectPoseOf(const detail::BodyRecord& b, Vec3& pos, Quat& rot);
    /// Collider record for a collision object and a compound child index.
    static detail::ColliderRecord* colliderOf(const btCollisionObject* o, int childIndex);

private:
    PhysicsWorld();
    ~PhysicsWorld() override;
    void create();
    void destroyBullet();

    detail::BodyRecord* findOwner(const Component& c) const;
    void rebuildStructure();
    void attachCollider(detail::ColliderRecord& c, detail::BodyRecord* owner);
    void detachCollider(detail::ColliderRecord& c);
    void rebuildShape(detail::ColliderRecord& c);
    void rebuildCompound(detail::BodyRecord& b);
    void updateMass(detail::BodyRecord& b);
    void addBodyToWorld(detail::BodyRecord& b);
    void removeBodyFromWorld(detail::BodyRecord& b);
    void addOwnObject(detail::ColliderRecord& c);
    /// Makes the body's trigger groups again from its triggers (their layers, shapes, poses).
    void rebuildTriggerGroups(detail::BodyRecord& b);
    void removeTriggerGroups(detail::BodyRecord& b);
    /// Moves the body's trigger groups to its pose, their children to the triggers' poses.
    void syncTriggerGroups(detail::BodyRecord& b);
    void removeOwnObject(detail::ColliderRecord& c);
    void refreshFilter(detail::RecordBase& r, int layer);
    void readdObject(btCollisionObject* o, int group, int mask);
    void syncBodyPose(detail::BodyRecord& b);
    /// Whether the body's hierarchy is as the last pose check read it, its pose unchanged since.
    static bool poseUnchanged(const detail::BodyRecord& b, const Transform& t);
    static void rememberPose(detail::BodyRecord& b, const Transform& t);
    void syncBodiesIn();
    void syncStaticsIn();
    void writeBodiesOut();
    void collectContacts();
    void deliverEvents();
    void forgetPairsOf(const detail::ColliderRecord* c);
    void freeCollider(detail::ColliderRecord* c);
    void freeBody(detail::BodyRecord* b);

    // Bullet objects, recreated at reset so that every run starts from the same state.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<detail::BodyRecord*> bodies_;        // registration order
    std::vector<detail::ColliderRecord*> colliders_;
    std::vector<detail::WheelRecord*> wheels_;
    bool structureDirty_ = false;
    bool filtersDirty_ = false;
    std::uint32_t nextSerial_ = 1;
    Vec3 gravity_{0, -9.81f, 0};
    int matrix_[32];
    std::int64_t steps_ = 0;
    std::int64_t staticStamp_ = -1;
    float shownFraction_ = 1;
    int queryBatch_ = 0;  ///< open query batches

    // Contact bookkeeping.
    struct Pair {
        detail::ColliderRecord* a;  // lower serial
        detail::ColliderRecord* b;
        bool trigger;
    };
    struct Touch {
        Pair pair;
        Vec3 impulseOnA;
        int firstContact, contactCount;  // into contacts_ (contact normals point towards a)
    };
    std::vector<Touch> current_;
    std::unordered_map<std::uint64_t, int> currentIndex_;
    std::vector<Pair> previous_;
    std::unordered_map<std::uint64_t, int> previousIndex_;
    std::vector<ContactPoint> contacts_;
    struct ContactScratch {
        int touch;
        ContactPoint cp;
    };
    std::vector<ContactScratch> contactScratch_;  ///< reused each step
    std::vector<int> touchCounts_;

    enum class EventKind : std::uint8_t { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay, TriggerExit };
    struct Event {
        EventKind kind;
        Ref<Collider> a, b;
        Ref<Rigidbody> bodyA, bodyB;
        Vec3 impulseOnA;
        Vec3 velocityA, velocityB;
        int firstContact, contactCount;
    };
    std::vector<Event> events_;
    std::vector<ContactPoint> eventContacts_;
};

}  // namespace engine
