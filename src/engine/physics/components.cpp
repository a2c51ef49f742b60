// Rigidbody, colliders, wheel colliders and the Physics facade: thin layers over PhysicsWorld.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/physics/physics_world.h"

namespace engine {

using namespace detail;

namespace {
// Live operations use get(). Destructors and onDisable() use peek() instead, which can return
// null, and then there is nothing to remove from.
PhysicsWorld& world() { return PhysicsWorld::get(); }
btRigidBody* bodyOf(BodyRecord* rec) { return rec ? rec->body.get() : nullptr; }
}  // namespace

// ---- Physics ------------------------------------------------------------------------------------

Vec3 Physics::gravity() { return world().gravity(); }
void Physics::setGravity(Vec3 g) { world().setGravity(g); }

// The world stores which layers do collide, so the flag is inverted on the way in and again in
// getIgnoreLayerCollision().
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::error("Physics::ignoreLayerCollision: layers are 0..31 (got " + std::to_string(a) + ", " + std::to_string(b) + ")");
        return;
    }
    world().setLayerCollision(a, b, !ignore);
}

// Layer b is bit b of layer a's mask, so layer 10 is tested with 1024. Layers out of range report
// false, meaning not ignored, although layerCollisionMask() gives them an empty mask.
bool Physics::getIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(world().layerMask(a) & (1 << b));
}

int Physics::layerCollisionMask(int layer) { return layer < 0 || layer > 31 ? 0 : world().layerMask(layer); }

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggers triggers) {
    return raycastIgnoring(nullptr, origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask, QueryTriggers triggers) {
    RaycastHit hit;
    return raycastIgnoring(nullptr, origin, direction, hit, maxDistance, layerMask, triggers);
}

// Both single-hit raycasts end here. On a miss, hit keeps its old contents. An ignored body
// without a record is passed on as null, the same as ignoring nothing.
bool Physics::raycastIgnoring(const Rigidbody* ignore, Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                              int layerMask, QueryTriggers triggers) {
    PhysicsWorld::RayQuery q{origin, direction, maxDistance, layerMask, triggers == QueryTriggers::Collide,
                             ignore ? ignore->record_ : nullptr, false};
    auto hits = world().raycast(q);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                            QueryTriggers triggers) {
    PhysicsWorld::RayQuery q{origin, direction, maxDistance, layerMask, triggers == QueryTriggers::Collide, nullptr, true};
    return world().raycast(q);
}

void Physics::syncTransforms() { world().prepare(); }
std::int64_t Physics::stepCount() { return world().steps(); }

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
    Collider* c = collider.get();
    return c ? &c->gameObject() : nullptr;
}

// Prefers the body's transform, while gameObject() stays with the collider. For a collider on a
// child of a vehicle, this gives the vehicle's transform and gameObject() gives the child.
Transform* RaycastHit::transform() const {
    if (Rigidbody* rb = rigidbody()) return &rb->transform();
    Collider* c = collider.get();
    return c ? &c->transform() : nullptr;
}

// Returns a reference, so when there is no rigidbody the collider must still exist.
GameObject& Collision::gameObject() const {
    if (Rigidbody* rb = rigidbody.get()) return rb->gameObject();
    return collider->gameObject();
}

Transform& Collision::transform() const {
    if (Rigidbody* rb = rigidbody.get()) return rb->transform();
    return collider->transform();
}

// ---- Rigidbody -------------------------------------------------------------------------------

Rigidbody::Rigidbody() = default;

// A body without a record has nothing registered with the world, so destruction touches physics
// only when a record is still there.
Rigidbody::~Rigidbody() {
    if (record_)
        if (PhysicsWorld* w = PhysicsWorld::peek()) w->removeBody(*this);
}

void Rigidbody::onEnable() { world().addBody(*this); }
void Rigidbody::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::peek()) w->removeBody(*this);
}

void Rigidbody::setMass(float kg) {
    // Written as a negated comparison so that NaN is caught too; it would slip through kg < 1e-4f.
    if (!(kg >= 1e-4f)) {
        Log::error("Rigidbody '" + gameObject().name() + "': mass " + std::to_string(kg) + " kg is too small; using 0.0001 kg");
        kg = 1e-4f;
    }
    mass_ = kg;
    if (record_) world().bodyMassChanged(*this);
}

// The value is stored even without a record, as in the other setters; the world is notified only
// when there is a body to update.
void Rigidbody::setDrag(float d) {
    drag_ = mathf::clamp(d, 0.0f, 1.0f);
    if (record_) world().bodyDampingChanged(*this);
}

void Rigidbody::setAngularDrag(float d) {
    angularDrag_ = mathf::clamp(d, 0.0f, 1.0f);
    if (record_) world().bodyDampingChanged(*this);
}

void Rigidbody::setUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    if (record_) world().bodyGravityChanged(*this);
}

// Outside the world, switching kinematic off clears the stored velocities, so speeds set while it
// was kinematic do not carry over. Switching it on leaves them alone.
void Rigidbody::setIsKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    if (record_) world().bodyKinematicChanged(*this);
    else if (!on) pendingVelocity_ = pendingAngular_ = Vec3{};
}

// Without a record this returns the value last stored by setVelocity(), so reading back works
// before the body is in the world.
Vec3 Rigidbody::velocity() const {
    if (!record_) return pendingVelocity_;
    return toVec(record_->body->getLinearVelocity());
}

void Rigidbody::setVelocity(Vec3 v) {
    if (!record_) {
        pendingVelocity_ = v;
        return;
    }
    record_->body->setLinearVelocity(toBt(v));
    // A sleeping body would not move, so a non-zero velocity wakes it. Setting zero does not,
    // which lets a resting body stay asleep.
    if (v.sqrLength() > 0) record_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    if (!record_) return pendingAngular_;
    return toVec(record_->body->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (!record_) {
        pendingAngular_ = w;
        return;
    }
    record_->body->setAngularVelocity(toBt(w));
    if (w.sqrLength() > 0) record_->body->activate(true);
}

// Velocity at a world point is the linear velocity plus the spin crossed with the offset from the
// centre of mass. At 2 rad/s, a point 1 m from the axis gains 2 m/s. Despite its name, Bullet's
// call takes the offset in world axes, so no rotation is applied.
Vec3 Rigidbody::getPointVelocity(Vec3 p) const {
    if (!record_) return pendingVelocity_ + Vec3::cross(pendingAngular_, p - worldCenterOfMass());
    btRigidBody& b = *record_->body;
    return toVec(b.getVelocityInLocalPoint(toBt(p) - b.getCenterOfMassPosition()));
}

// An automatic centre is held in the record with the scale applied, so it is divided out to give
// local units: 1.0 at scale 2 returns 0.5. An axis with almost no scale is returned undivided to
// avoid dividing by zero.
Vec3 Rigidbody::centerOfMass() const {
    if (record_ && autoCenter_) {
        Vec3 s = transform().lossyScale();
        auto div = [](float a, float b) { return std::fabs(b) < 1e-9f ? a : a / b; };
        return {div(record_->com.x, s.x), div(record_->com.y, s.y), div(record_->com.z, s.z)};
    }
    return centerOfMass_;
}

// Setting a centre switches the automatic one off until resetCenterOfMass(). The change is
// reported before prepare() runs, so prepare() already works with the new setting.
void Rigidbody::setCenterOfMass(Vec3 local) {
    centerOfMass_ = local;
    autoCenter_ = false;
    if (record_) {
        world().bodyCenterChanged(*this);
        world().prepare();
    }
}

void Rigidbody::resetCenterOfMass() {
    autoCenter_ = true;
    if (record_) {
        world().bodyCenterChanged(*this);
        world().prepare();
    }
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (record_) return toVec(record_->body->getCenterOfMassPosition());
    return transform().transformPoint(centerOfMass_);
}

// Bullet stores inverse inertia, so each axis is inverted back: 0.5 becomes 2. An inverse of zero
// means the axis cannot be turned, and is reported as 0.
Vec3 Rigidbody::inertiaTensor() const {
    if (!record_) return {};
    btVector3 inv = record_->body->getInvInertiaDiagLocal();
    auto recip = [](btScalar v) { return v > 0 ? static_cast<float>(1.0 / v) : 0.0f; };
    // A kinematic body has no usable inverse inertia in Bullet, so the tensor is worked out from
    // its shapes and the stored mass. With no shapes it stays zero.
    if (kinematic_) {
        btVector3 in(0, 0, 0);
        if (record_->compound->getNumChildShapes() > 0) record_->compound->calculateLocalInertia(mass_, in);
        return toVec(in);
    }
    return {recip(inv.x()), recip(inv.y()), recip(inv.z())};
}

// Reads the physics record rather than the Transform. Bullet places a body at its centre of mass,
// so objectPoseOf() is used to get the object's own pose.
Vec3 Rigidbody::position() const {
    if (!record_) return transform().position();
    Vec3 p;
    Quat q;
    PhysicsWorld::objectPoseOf(*record_, p, q);
    return p;
}

Quat Rigidbody::rotation() const {
    if (!record_) return transform().rotation();
    Vec3 p;
    Quat q;
    PhysicsWorld::objectPoseOf(*record_, p, q);
    return q;
}

// A kinematic body in the world is only scheduled to move; any other is placed at once through its
// transform.
void Rigidbody::movePosition(Vec3 p) {
    if (record_ && kinematic_) {
        // The first call of a pair fills the other half from the transform. A following
        // moveRotation() then finds the move scheduled and keeps this position, so both calls
        // combine in either order.
        if (!record_->moveScheduled) record_->moveRot = transform().rotation();
        record_->moveScheduled = true;
        record_->movePos = p;
        return;
    }
    transform().setPosition(p);
}

void Rigidbody::moveRotation(Quat q) {
    if (record_ && kinematic_) {
        if (!record_->moveScheduled) record_->movePos = transform().position();
        record_->moveScheduled = true;
        record_->moveRot = q.normalized();
        return;
    }
    transform().setRotation(q);
}

// Does nothing for kinematic bodies or those outside the world; unlike a velocity, the force is
// not stored for later. The body is woken first because Bullet does not integrate forces on
// sleeping bodies.
void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    btRigidBody* b = bodyOf(record_);
    if (!b || kinematic_) return;
    b->activate(true);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(toBt(f)); break;
        // Multiplying by mass cancels Bullet's division by it: 2 m/s² on 1500 kg is applied as
        // 3000 N. VelocityChange does the same with an impulse.
        case ForceMode::Acceleration: b->applyCentralForce(toBt(f * mass_)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(toBt(f * mass_)); break;
    }
}

void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) { addForce(transform().rotation() * f, mode); }

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
    btRigidBody* b = bodyOf(record_);
    if (!b || kinematic_) return;
    b->activate(true);
    // Bullet expects the offset from the centre of mass in world axes, not the world point itself.
    // A force through the centre gives a zero offset and so no spin.
    btVector3 rel = toBt(p) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b->applyForce(toBt(f), rel); break;
        case ForceMode::Acceleration: b->applyForce(toBt(f * mass_), rel); break;
        case ForceMode::Impulse: b->applyImpulse(toBt(f), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(toBt(f * mass_), rel); break;
    }
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    btRigidBody* b = bodyOf(record_);
    if (!b || kinematic_) return;
    b->activate(true);
    // Acceleration mode needs torque = inertia × angular acceleration, in world axes. Bullet
    // offers only the inverse tensor, so it is inverted back.
    btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
    switch (mode) {
        case ForceMode::Force: b->applyTorque(toBt(t)); break;
        case ForceMode::Acceleration: b->applyTorque(inertia * toBt(t)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(toBt(t)); break;
        // The change is added straight to the angular velocity, so neither mass nor inertia plays
        // a part.
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + toBt(t)); break;
    }
}

void Rigidbody::addRelativeTorque(Vec3 t, ForceMode mode) { addTorque(transform().rotation() * t, mode); }

// A body that Bullet has merely marked as wanting to deactivate still counts as awake.
bool Rigidbody::isSleeping() const {
    if (!record_) return false;
    return record_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (record_) record_->body->activate(true);
}

// Ignored for kinematic bodies and for any body with wheels. The velocities are cleared first so
// that none is left over when the body wakes.
void Rigidbody::sleep() {
    if (!record_ || kinematic_ || !record_->wheels.empty()) return;
    btRigidBody& b = *record_->body;
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    // Bullet's setActivationState() ignores this on a body whose deactivation is disabled, so
    // isSleeping() can still be false afterwards.
    b.setActivationState(ISLAND_SLEEPING);
}

// ---- Collider ---------------------------------------------------------------------------------

Collider::~Collider() {
    if (record_)
        if (PhysicsWorld* w = PhysicsWorld::peek()) w->removeCollider(*this);
}

void Collider::onEnable() { world().addCollider(*this); }
void Collider::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::peek()) w->removeCollider(*this);
}

void Collider::setIsTrigger(bool on) {
    if (trigger_ == on) return;
    trigger_ = on;
    if (record_) world().colliderTriggerChanged(*this);
}

// Friction may exceed 1, up to 10, while bounciness is held to 0..1.
void Collider::setFriction(float f) {
    friction_ = mathf::clamp(f, 0.0f, 10.0f);
    if (record_) world().colliderMaterialChanged(*this);
}

void Collider::setBounciness(float b) {
    bounciness_ = mathf::clamp01(b);
    if (record_) world().colliderMaterialChanged(*this);
}

// Once placed, the owner in the record is the answer. Otherwise the search climbs from this object
// to the root and takes the nearest enabled body; a disabled one is passed over in favour of one
// further up.
Rigidbody* Collider::attachedRigidbody() const {
    if (record_) {
        if (record_->owner) return record_->owner->comp;
        // Not placed yet (added this frame): the body it will belong to.
        if (!PhysicsWorld::peek()) return nullptr;
    }
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::shapeChanged() {
    if (record_) world().colliderShapeChanged(*this);
}

// Both arrays are replaced before the single notification, so the world is not told of new
// vertices while the old indices are still in place.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    shapeChanged();
}

// ---- WheelCollider ------------------------------------------------------------------------------

WheelCollider::WheelCollider() = default;

WheelCollider::~WheelCollider() {
    if (record_)
        if (PhysicsWorld* w = PhysicsWorld::peek()) w->removeWheel(*this);
}

void WheelCollider::onEnable() { world().addWheel(*this); }
void WheelCollider::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::peek()) w->removeWheel(*this);
}

// Requires a record, an owner and ground contact. The grip limits and getGroundHit() rely on this
// check before they read the record.
bool WheelCollider::isGrounded() const { return record_ && record_->owner && record_->grounded; }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!isGrounded()) return false;
    hit = record_->hit;
    return true;
}

float WheelCollider::rpm() const { return record_ ? record_->rpm : 0.0f; }

float WheelCollider::forwardGripLimit() const { return isGrounded() ? record_->gripForward : 0.0f; }
float WheelCollider::sidewaysGripLimit() const { return isGrounded() ? record_->gripSideways : 0.0f; }

// A wheel without a body reports its full travel, matching the hanging pose that getWorldPose()
// gives it.
float WheelCollider::suspensionLength() const {
    if (!record_ || !record_->owner) return suspensionDistance;
    return record_->suspensionLength;
}

float WheelCollider::compression() const {
    if (!record_ || !record_->owner || !record_->grounded) return 0.0f;
    // The floor prevents a division by zero when the travel is set to 0.
    float d = std::max(suspensionDistance, 1e-3f);
    return mathf::clamp01(1.0f - record_->suspensionLength / d);
}

// Uses the side held in the record once attached. Before that the sign of x in the body's frame
// decides, or x relative to the parent when no body is found; exactly 0 counts as right.
bool WheelCollider::isLeft() const {
    if (record_ && record_->owner) return record_->left;
    Rigidbody* rb = attachedRigidbody();
    if (!rb) return transform().localPosition().x < 0;
    return rb->transform().inverseTransformPoint(transform().position()).x < 0;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    if (record_ && record_->owner) return record_->owner->comp;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

namespace {
/// The wheel's body-frame pose from its record: hard point, suspension and turns.
void bodyFramePose(WheelRecord& w, const BodyRecord& b, float steerQ, float camberSide, Vec3& hard, float& len, float& spin) {
    // connectionCS is measured from the centre of mass, so adding com moves the point into the
    // object's own frame.
    hard = b.com + toVec(w.connectionCS);
    len = w.suspensionLength;
    spin = w.spin;
    if (b.shown) {
        // The body shows a pose between steps: so does the wheel, on it.
        float f = PhysicsWorld::get().shownFraction();
        // Blends from the previous step to the current one: from 0.20 to 0.10 at fraction 0.25
        // gives 0.175. The spin is wound back to match, so a last step of 0.4 rad loses 0.3.
        len = mathf::lerp(w.prevSuspensionLength, len, f);
        spin -= w.lastSpinStep * (1.0f - f);
    }
    // The steer and camber turns are rebuilt only when an angle changes, which saves the
    // trigonometry on repeated calls. Comparing bits means a NaN angle also matches itself and
    // does not force a rebuild each time.
    if (!w.turnKnown || std::bit_cast<std::uint32_t>(w.turnSteer) != std::bit_cast<std::uint32_t>(steerQ) ||
        std::bit_cast<std::uint32_t>(w.turnCamber) != std::bit_cast<std::uint32_t>(camberSide)) {
        w.steerTurn = Quat::angleAxis(steerQ, Vec3::up());
        w.camberTurn = Quat::angleAxis(camberSide, Vec3::forward());
        w.turnSteer = steerQ;
        w.turnCamber = camberSide;
        w.turnKnown = true;
    }
}
}  // namespace

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    float steerQ = steerAngle;
    // The sign is mirrored between sides, so one camber value tilts left and right wheels
    // symmetrically.
    float camberSide = isLeft() ? camber : -camber;
    if (!record_ || !record_->owner) {
        // Not simulated: hang at full extension under the mounting point.
        Transform& t = transform();
        Quat r = t.rotation();
        position = t.position() + r * Vec3{0, -suspensionDistance, 0};
        rotation = r * Quat::angleAxis(steerQ, Vec3::up()) * Quat::angleAxis(camberSide, Vec3::forward());
        return;
    }
    const BodyRecord& b = *record_->owner;
    // Not a pure read although the method is const: bodyFramePose() updates the cached turns in
    // this record.
    WheelRecord& w = *record_;
    Vec3 local;
    float len, spin;
    bodyFramePose(w, b, steerQ, camberSide, local, len, spin);
    Quat bodyRot;
    Vec3 hard;
    if (b.shown) {
        bodyRot = b.writtenRot;
        // The written pose is that of the object, so the offset in the object's frame applies.
        hard = b.writtenPos + bodyRot * local;
    } else {
        const btTransform& tr = b.body->getWorldTransform();
        bodyRot = toQuat(tr.getRotation()).normalized();
        // Bullet's transform sits at the centre of mass, so connectionCS is used as it is; using
        // local here would count com twice.
        hard = toVec(tr * w.connectionCS);
    }
    // The suspension extends along the body's own down axis, so the wheel follows a tilted or
    // overturned vehicle.
    position = hard + bodyRot * Vec3{0, -len, 0};
    // The rightmost turn applies first: the wheel spins about its axle, then leans, then steers,
    // then follows the body. Another order would make the spin axis wobble. The spin is kept in
    // radians, hence the conversion.
    rotation = bodyRot * w.steerTurn * w.camberTurn * Quat::angleAxis(spin * mathf::Rad2Deg, Vec3::right());
}

// The same pose without the body's own position and rotation, in the body's frame. It returns
// false and leaves the outputs alone when the wheel has no body, where getWorldPose() falls back
// to the hanging pose.
bool WheelCollider::getBodyPose(Vec3& position, Quat& rotation) const {
    if (!record_ || !record_->owner) return false;
    Vec3 hard;
    float len, spin;
    bodyFramePose(*record_, *record_->owner, steerAngle, record_->left ? camber : -camber, hard, len, spin);
    position = hard + Vec3{0, -len, 0};
    rotation = record_->steerTurn * record_->camberTurn * Quat::angleAxis(spin * mathf::Rad2Deg, Vec3::right());
    return true;
}

}  // namespace engine
