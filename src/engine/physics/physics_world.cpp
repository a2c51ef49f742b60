// The physics world: registration, structure, transform sync, the step and contact events.
//
// Sections: filter | world life | registration | structure | shapes | sync | step |
//           contacts | delivery | rays (queries and wheel rays)
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace detail;

namespace {

/// Contacts closer than this count as touching (Bullet keeps points up to 2 cm apart).
constexpr float kContactSlop = 0.01f;

RecordBase* recordOf(const btCollisionObject* o) { return o ? static_cast<RecordBase*>(o->getUserPointer()) : nullptr; }

BodyRecord* ownerOf(RecordBase* r) {
    if (!r) return nullptr;
    if (r->kind == RecordKind::Body) return static_cast<BodyRecord*>(r);
    return static_cast<ColliderRecord*>(r)->owner;
}

bool isTriggerRecord(RecordBase* r) {
    return r && r->kind == RecordKind::Collider && static_cast<ColliderRecord*>(r)->trigger();
}

bool isDynamicSolid(RecordBase* r) {
    return r && r->kind == RecordKind::Body && !static_cast<BodyRecord*>(r)->kinematicInWorld;
}

/// Layers, then the pair rules of platform/physics.h (rule 5): no pairs within one body, trigger
/// pairs need a rigid body, solid pairs need a dynamic body.
class LayerFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        RecordBase* r0 = recordOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        RecordBase* r1 = recordOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!r0 || !r1) return true;
        BodyRecord* b0 = ownerOf(r0);
        BodyRecord* b1 = ownerOf(r1);
        if (b0 && b0 == b1) return false;
        if (isTriggerRecord(r0) || isTriggerRecord(r1)) return b0 || b1;
        return isDynamicSolid(r0) || isDynamicSolid(r1);
    }
};

bool doomedInHierarchy(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (t->gameObject().isDoomed()) return true;
    return false;
}

bool live(const Component* c) {
    return c && !c->isDoomed() && c->isActiveAndEnabled() && !doomedInHierarchy(c->gameObject());
}

PhysicsWorld* instance = nullptr;

template <class T>
void eraseValue(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

template <class T>
void insertBySerial(std::vector<T*>& v, T* p) {
    auto it = std::upper_bound(v.begin(), v.end(), p, [](T* a, T* b) { return a->serial < b->serial; });
    v.insert(it, p);
}

std::uint64_t pairKey(const ColliderRecord* a, const ColliderRecord* b) {
    return (static_cast<std::uint64_t>(a->serial) << 32) | b->serial;
}

}  // namespace

// ---- world life -------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::get() {
    if (!instance) {
        // Never destroyed: objects may still be torn down at process exit.
        instance = new PhysicsWorld();
        Engine::addSystem(instance, 0);
    }
    return *instance;
}

PhysicsWorld* PhysicsWorld::peek() { return instance; }

namespace {
// Installed before main(): a system added from inside a frame phase (say, by the first body of
// a car spawned in a contact handler) would change the engine's list of systems while the
// engine walks it.
[[maybe_unused]] const bool installedAtStart = (PhysicsWorld::get(), true);
}  // namespace

PhysicsWorld::PhysicsWorld() {
    for (int& m : matrix_) m = ~0;
    create();
}

PhysicsWorld::~PhysicsWorld() { destroyBullet(); }

void PhysicsWorld::create() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(toBt(gravity_));
    world_->setForceUpdateAllAabbs(false);
    world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
    filter_ = std::make_unique<LayerFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
}

void PhysicsWorld::destroyBullet() {
    if (world_) {
        for (BodyRecord* b : bodies_) {
            if (b->inWorld) world_->removeRigidBody(b->body.get());
            b->inWorld = false;
        }
        for (ColliderRecord* c : colliders_)
            if (c->inWorld) {
                world_->removeCollisionObject(c->object.get());
                c->inWorld = false;
            }
    }
    world_.reset();
    filter_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

void PhysicsWorld::reset() {
    // Components normally went with their objects; anything left is dropped without hooks.
    for (ColliderRecord* c : colliders_) {
        if (c->comp) c->comp->record_ = nullptr;
    }
    for (WheelRecord* w : wheels_) {
        if (w->comp) w->comp->record_ = nullptr;
    }
    for (BodyRecord* b : bodies_) {
        if (b->comp) b->comp->record_ = nullptr;
    }
    destroyBullet();
    for (ColliderRecord* c : colliders_) delete c;
    for (WheelRecord* w : wheels_) delete w;
    for (BodyRecord* b : bodies_) delete b;
    colliders_.clear();
    wheels_.clear();
    bodies_.clear();
    current_.clear();
    currentIndex_.clear();
    previous_.clear();
    previousIndex_.clear();
    events_.clear();
    structureDirty_ = filtersDirty_ = false;
    nextSerial_ = 1;
    gravity_ = {0, -9.81f, 0};
    for (int& m : matrix_) m = ~0;
    steps_ = 0;
    create();
}

// ---- registration -----------------------------------------------------------------------------

void PhysicsWorld::addBody(Rigidbody& rb) {
    if (rb.record_) return;
    auto* b = new BodyRecord();
    b->comp = &rb;
    b->serial = nextSerial_++;
    b->compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(rb.kinematic_ ? 0 : rb.mass_, nullptr, b->compound.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(static_cast<RecordBase*>(b));
    b->body->setSleepingThresholds(0.1f, 0.1f);
    b->body->setDamping(rb.drag_, rb.angularDrag_);
    Transform& t = rb.transform();
    b->writtenPos = t.position();
    b->writtenRot = t.rotation();
    b->hasWritten = true;
    btTransform tr(toBt(b->writtenRot), toBt(b->writtenPos));
    b->body->setWorldTransform(tr);
    b->body->setInterpolationWorldTransform(tr);
    b->body->setLinearVelocity(toBt(rb.pendingVelocity_));
    b->body->setAngularVelocity(toBt(rb.pendingAngular_));
    b->layer = rb.gameObject().layer();
    b->group = 1 << b->layer;
    b->mask = matrix_[b->layer];
    rb.record_ = b;
    bodies_.push_back(b);
    addBodyToWorld(*b);
    // Colliders and wheels below may now belong to this body.
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>(true))
        if (c->record_) c->record_->placeDirty = true;
    for (WheelCollider* w : rb.gameObject().getComponentsInChildren<WheelCollider>(true))
        if (w->record_) w->record_->placeDirty = true;
    structureDirty_ = true;
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    rb.pendingVelocity_ = toVec(b->body->getLinearVelocity());
    rb.pendingAngular_ = toVec(b->body->getAngularVelocity());
    for (ColliderRecord* c : b->solids) {
        forgetPairsOf(c);
        c->owner = nullptr;
        c->childIndex = -1;
        c->shapeDirty = true;  // a mesh built as a hull may go back to a triangle mesh
        c->placeDirty = true;
    }
    for (ColliderRecord* c : b->triggers) {
        forgetPairsOf(c);
        removeOwnObject(*c);
        c->owner = nullptr;
        c->placeDirty = true;
    }
    for (WheelRecord* w : b->wheels) {
        w->owner = nullptr;
        w->index = -1;
        w->grounded = false;
        w->placeDirty = true;
    }
    freeBody(b);
    rb.record_ = nullptr;
    structureDirty_ = true;
}

void PhysicsWorld::freeBody(BodyRecord* b) {
    removeBodyFromWorld(*b);
    eraseValue(bodies_, b);
    delete b;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.record_) return;
    auto* r = new ColliderRecord();
    r->comp = &c;
    r->serial = nextSerial_++;
    c.record_ = r;
    colliders_.push_back(r);
    structureDirty_ = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    forgetPairsOf(r);
    detachCollider(*r);
    eraseValue(colliders_, r);
    c.record_ = nullptr;
    delete r;
}

void PhysicsWorld::addWheel(WheelCollider& w) {
    if (w.record_) return;
    auto* r = new WheelRecord();
    r->comp = &w;
    w.record_ = r;
    wheels_.push_back(r);
    structureDirty_ = true;
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    WheelRecord* r = w.record_;
    if (!r) return;
    if (r->owner) {
        eraseValue(r->owner->wheels, r);
        r->owner->wheelsDirty = true;
        structureDirty_ = true;
    }
    eraseValue(wheels_, r);
    w.record_ = nullptr;
    delete r;
}

void PhysicsWorld::colliderShapeChanged(Collider& c) {
    if (!c.record_) return;
    c.record_->shapeDirty = true;
    structureDirty_ = true;
}

void PhysicsWorld::colliderTriggerChanged(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    forgetPairsOf(r);
    detachCollider(*r);
    r->placeDirty = true;
    structureDirty_ = true;
}

void PhysicsWorld::colliderMaterialChanged(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    if (r->object) {
        r->object->setFriction(c.friction());
        r->object->setRestitution(c.bounciness());
    }
    if (r->owner && r->owner->body) {
        // A compound has one material: that of its first solid collider.
        BodyRecord& b = *r->owner;
        if (!b.solids.empty() && b.solids.front() == r) {
            b.body->setFriction(c.friction());
            b.body->setRestitution(c.bounciness());
        }
    }
}

void PhysicsWorld::bodyMassChanged(Rigidbody& rb) {
    if (rb.record_) updateMass(*rb.record_);
}

void PhysicsWorld::bodyKinematicChanged(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    removeBodyFromWorld(*b);
    if (!rb.kinematic_) {
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    addBodyToWorld(*b);
}

void PhysicsWorld::bodyDampingChanged(Rigidbody& rb) {
    if (rb.record_) rb.record_->body->setDamping(rb.drag_, rb.angularDrag_);
}

void PhysicsWorld::bodyGravityChanged(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    removeBodyFromWorld(*b);
    addBodyToWorld(*b);
}

void PhysicsWorld::bodyCenterChanged(Rigidbody& rb) {
    if (!rb.record_) return;
    rb.record_->compoundDirty = true;
    structureDirty_ = true;
}

void PhysicsWorld::addBodyToWorld(BodyRecord& b) {
    if (b.inWorld || !world_) return;
    Rigidbody& rb = *b.comp;
    btRigidBody* body = b.body.get();
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    b.kinematicInWorld = rb.kinematic_;
    if (rb.kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    int bodyFlags = body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!rb.useGravity_) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    body->setFlags(bodyFlags);
    updateMass(b);
    if (rb.kinematic_ || !b.wheels.empty()) body->setActivationState(DISABLE_DEACTIVATION);
    else body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
    if (!rb.useGravity_) body->setGravity(btVector3(0, 0, 0));
    world_->addRigidBody(body, b.group, b.mask);
    if (!rb.useGravity_) body->setGravity(btVector3(0, 0, 0));
    b.inWorld = true;
}

void PhysicsWorld::removeBodyFromWorld(BodyRecord& b) {
    if (!b.inWorld || !world_) return;
    world_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::addOwnObject(ColliderRecord& c) {
    if (c.inWorld || !world_ || !c.object) return;
    world_->addCollisionObject(c.object.get(), c.group, c.mask);
    c.inWorld = true;
}

void PhysicsWorld::removeOwnObject(ColliderRecord& c) {
    if (!c.inWorld || !world_) return;
    world_->removeCollisionObject(c.object.get());
    c.inWorld = false;
}

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    if (world_) world_->setGravity(toBt(g));
    for (BodyRecord* b : bodies_) {
        if (!b->comp->useGravity_) b->body->setGravity(btVector3(0, 0, 0));
        else b->body->setGravity(toBt(g));
        b->body->activate(true);
    }
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (collide) {
        matrix_[a] |= 1 << b;
        matrix_[b] |= 1 << a;
    } else {
        matrix_[a] &= ~(1 << b);
        matrix_[b] &= ~(1 << a);
    }
    filtersDirty_ = true;
}

// ---- structure ----------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::findOwner(const Component& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->record_) return rb->record_;
    }
    return nullptr;
}

void PhysicsWorld::rebuildStructure() {
    structureDirty_ = false;
    for (ColliderRecord* c : colliders_) {
        if (!c->placeDirty) continue;
        c->placeDirty = false;
        BodyRecord* want = findOwner(*c->comp);
        bool placed = c->owner ? true : c->inWorld;
        if (want != c->owner || !placed) {
            forgetPairsOf(c);
            detachCollider(*c);
            attachCollider(*c, want);
        }
    }
    for (WheelRecord* w : wheels_) {
        if (!w->placeDirty) continue;
        w->placeDirty = false;
        BodyRecord* want = findOwner(*w->comp);
        if (want == w->owner) continue;
        if (w->owner) {
            eraseValue(w->owner->wheels, w);
            w->owner->wheelsDirty = true;
        }
        w->owner = want;
        w->grounded = false;
        if (want) {
            want->wheels.push_back(w);
            want->wheelsDirty = true;
        }
    }
    for (BodyRecord* b : bodies_) {
        for (ColliderRecord* c : b->solids)
            if (c->shapeDirty) b->compoundDirty = true;
        if (b->compoundDirty) rebuildCompound(*b);
        if (b->wheelsDirty) {
            b->wheelsDirty = false;
            if (b->wheels.empty()) {
                b->vehicle.reset();
                b->raycaster.reset();
            } else {
                if (!b->vehicle) {
                    b->raycaster = std::make_unique<WheelRaycaster>(world_.get(), b);
                    btRaycastVehicle::btVehicleTuning tuning;
                    b->vehicle = std::make_unique<WheelVehicle>(tuning, b->body.get(), b->raycaster.get(), b);
                    if (!b->comp->kinematic_) b->body->setActivationState(DISABLE_DEACTIVATION);
                }
                b->vehicle->rebuildWheels();
            }
        }
    }
}

void PhysicsWorld::attachCollider(ColliderRecord& c, BodyRecord* owner) {
    Collider& col = *c.comp;
    GameObject& go = col.gameObject();
    c.owner = owner;
    if (c.shapeDirty || !c.shape) rebuildShape(c);
    if (owner && !col.isTrigger()) {
        insertBySerial(owner->solids, &c);
        owner->compoundDirty = true;
        return;
    }
    // An object of its own: a static solid, a static trigger or a trigger that follows its body.
    int layer = go.layer();
    c.layer = layer;
    c.group = 1 << layer;
    c.mask = matrix_[layer];
    Transform& t = go.transform();
    c.lastPos = t.position();
    c.lastRot = t.rotation();
    btTransform tr(toBt(c.lastRot), toBt(c.lastPos + c.lastRot * c.localCenter));
    if (col.isTrigger()) {
        c.object = std::make_unique<btCollisionObject>();
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        flags |= owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        c.object->setCollisionFlags(flags);
        if (owner) {
            insertBySerial(owner->triggers, &c);
            c.object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            c.object->setActivationState(ISLAND_SLEEPING);
        }
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
        auto body = std::make_unique<btRigidBody>(info);
        body->setActivationState(ISLAND_SLEEPING);
        c.object = std::move(body);
    }
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(tr);
    c.object->setInterpolationWorldTransform(tr);
    c.object->setFriction(col.friction());
    c.object->setRestitution(col.bounciness());
    c.object->setUserPointer(static_cast<RecordBase*>(&c));
    addOwnObject(c);
}

void PhysicsWorld::detachCollider(ColliderRecord& c) {
    removeOwnObject(c);
    c.object.reset();
    if (c.owner) {
        BodyRecord& b = *c.owner;
        auto solid = std::find(b.solids.begin(), b.solids.end(), &c);
        if (solid != b.solids.end()) {
            // The compound must not keep pointing at a shape that may go with the collider.
            if (c.shape) b.compound->removeChildShape(c.shape.get());
            b.solids.erase(solid);
            b.compoundDirty = true;
            structureDirty_ = true;
        }
        eraseValue(b.triggers, &c);
    }
    c.owner = nullptr;
    c.childIndex = -1;
}

void PhysicsWorld::rebuildCompound(BodyRecord& b) {
    btCompoundShape& cs = *b.compound;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    for (ColliderRecord* c : b.solids) {
        c->childIndex = -1;
        if (c->shapeDirty || !c->shape) rebuildShape(*c);
    }
    b.compoundDirty = false;
    Rigidbody& rb = *b.comp;
    Transform& bt = rb.transform();
    Vec3 bodyPos = bt.position();
    Quat bodyRot = bt.rotation();
    Quat inv = bodyRot.inverse();
    struct Child {
        Vec3 pos;
        Quat rot;
    };
    std::vector<Child> kids;
    kids.reserve(b.solids.size());
    Vec3 weighted{};
    float volume = 0;
    for (ColliderRecord* c : b.solids) {
        Transform& t = c->comp->transform();
        c->lastPos = t.position();
        c->lastRot = t.rotation();
        c->lastScale = t.lossyScale();
        Vec3 rel = inv * (c->lastPos + c->lastRot * c->localCenter - bodyPos);
        Quat relRot = (inv * c->lastRot).normalized();
        kids.push_back({rel, relRot});
        float v = std::max(c->volume, 1e-6f);
        weighted += rel * v;
        volume += v;
    }
    if (rb.autoCenter_) b.com = volume > 0 ? weighted / volume : Vec3{};
    else b.com = Vec3::scale(bt.lossyScale(), rb.centerOfMass_);
    for (size_t i = 0; i < kids.size(); ++i) {
        btTransform tr(toBt(kids[i].rot), toBt(kids[i].pos - b.com));
        cs.addChildShape(tr, b.solids[i]->shape.get());
        b.solids[i]->childIndex = static_cast<int>(i);
    }
    cs.recalculateLocalAabb();
    if (!b.solids.empty()) {
        b.body->setFriction(b.solids.front()->comp->friction());
        b.body->setRestitution(b.solids.front()->comp->bounciness());
    }
    // Keep the object where it is: the body's frame sits at the (new) centre of mass.
    Vec3 p = b.hasWritten ? b.writtenPos : bodyPos;
    Quat q = b.hasWritten ? b.writtenRot : bodyRot;
    btTransform tr(toBt(q), toBt(p + q * b.com));
    b.body->setWorldTransform(tr);
    b.body->setInterpolationWorldTransform(tr);
    // Continuous collision keeps fast bodies out of thin walls. Bullet sweeps a sphere round the
    // centre of mass; it must stay inside the shape (a car's low centre of mass sits near the
    // underside), or it would catch on the ground.
    btVector3 mn, mx;
    cs.getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = mx - mn;
    float smallest = static_cast<float>(std::min({ext.x(), ext.y(), ext.z()}));
    float inside = static_cast<float>(std::min({-mn.x(), -mn.y(), -mn.z(), mx.x(), mx.y(), mx.z()}));
    if (!b.solids.empty() && smallest > 0 && inside > 0.02f) {
        b.body->setCcdMotionThreshold(smallest * 0.5f);
        b.body->setCcdSweptSphereRadius(std::min(smallest * 0.4f, inside * 0.9f));
    } else {
        b.body->setCcdMotionThreshold(0);
    }
    updateMass(b);
    if (b.inWorld) world_->updateSingleAabb(b.body.get());
}

void PhysicsWorld::updateMass(BodyRecord& b) {
    Rigidbody& rb = *b.comp;
    btRigidBody& body = *b.body;
    if (rb.kinematic_) {
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(rb.mass_, inertia);
        else inertia.setValue(0.1f * rb.mass_, 0.1f * rb.mass_, 0.1f * rb.mass_);
        body.setMassProps(rb.mass_, inertia);
    }
    body.updateInertiaTensor();
    if (!rb.useGravity_) body.setGravity(btVector3(0, 0, 0));
}

// ---- shapes -----------------------------------------------------------------------------------

void PhysicsWorld::rebuildShape(ColliderRecord& c) {
    c.shapeDirty = false;
    Collider& col = *c.comp;
    Vec3 s = col.transform().lossyScale();
    Vec3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    c.lastScale = s;
    float maxScale = std::max({as.x, as.y, as.z});
    std::unique_ptr<btCollisionShape> shape;
    c.mesh.reset();
    c.localCenter = {};
    if (auto* box = dynamic_cast<BoxCollider*>(&col)) {
        Vec3 half = Vec3::scale(box->size(), as) * 0.5f;
        half = Vec3::max(half, Vec3{0.001f, 0.001f, 0.001f});
        shape = std::make_unique<btBoxShape>(toBt(half));
        // Bullet's box keeps its margin inside the extents; a thin margin keeps small boxes sharp.
        shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.2f));
        c.localCenter = Vec3::scale(box->center(), s);
        c.volume = 8 * half.x * half.y * half.z;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&col)) {
        float r = std::max(sphere->radius() * maxScale, 0.001f);
        shape = std::make_unique<btSphereShape>(r);
        c.localCenter = Vec3::scale(sphere->center(), s);
        c.volume = 4.18879f * r * r * r;
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&col)) {
        int axis = cap->direction();
        float along = axis == 0 ? as.x : axis == 1 ? as.y : as.z;
        float across = axis == 0 ? std::max(as.y, as.z) : axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y);
        float r = std::max(cap->radius() * across, 0.001f);
        float h = std::max(cap->height() * along - 2 * r, 0.0f);
        if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, h);
        else if (axis == 1) shape = std::make_unique<btCapsuleShape>(r, h);
        else shape = std::make_unique<btCapsuleShapeZ>(r, h);
        c.localCenter = Vec3::scale(cap->center(), s);
        c.volume = 3.14159f * r * r * (h + 4.0f / 3.0f * r);
    } else if (auto* mc = dynamic_cast<MeshCollider*>(&col)) {
        const auto& verts = mc->vertices();
        const auto& tris = mc->triangles();
        bool hull = mc->convex() || c.owner != nullptr;
        if (!mc->convex() && c.owner && !col.isTrigger())
            Log::error("MeshCollider on '" + col.gameObject().name() +
                       "': a non-convex mesh on a rigid body collides as its convex hull; set it convex or move it to a static object");
        Vec3 mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
        for (Vec3 v : verts) {
            v = Vec3::scale(v, s);
            mn = Vec3::min(mn, v);
            mx = Vec3::max(mx, v);
        }
        c.volume = verts.empty() ? 0 : (mx.x - mn.x) * (mx.y - mn.y) * (mx.z - mn.z);
        if (hull && !verts.empty()) {
            auto h = std::make_unique<btConvexHullShape>();
            for (Vec3 v : verts) h->addPoint(toBt(Vec3::scale(v, s)), false);
            h->recalcLocalAabb();
            h->setMargin(0.01f);
            shape = std::move(h);
        } else if (!hull && tris.size() >= 3) {
            c.mesh = std::make_unique<btTriangleMesh>();
            int n = static_cast<int>(verts.size());
            for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                int a = tris[i], b = tris[i + 1], d = tris[i + 2];
                if (a < 0 || b < 0 || d < 0 || a >= n || b >= n || d >= n) {
                    Log::error("MeshCollider on '" + col.gameObject().name() + "': triangle " + std::to_string(i / 3) +
                               " names a vertex that does not exist; it is left out");
                    continue;
                }
                c.mesh->addTriangle(toBt(Vec3::scale(verts[a], s)), toBt(Vec3::scale(verts[b], s)),
                                    toBt(Vec3::scale(verts[d], s)));
            }
            if (c.mesh->getNumTriangles() > 0) shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
        }
        if (!shape) shape = std::make_unique<btEmptyShape>();
    } else {
        shape = std::make_unique<btEmptyShape>();
    }
    // A body's compound points at the old shape: it is rebuilt before the old one goes.
    if (c.owner && !col.isTrigger()) c.owner->compoundDirty = true;
    if (c.object) c.object->setCollisionShape(shape.get());
    std::swap(c.shape, shape);
    if (c.owner && !col.isTrigger() && c.childIndex >= 0) {
        // Point the compound child at the new shape now; the rebuild that follows fixes the rest.
        btCompoundShape& cs = *c.owner->compound;
        if (c.childIndex < cs.getNumChildShapes()) cs.getChildList()[c.childIndex].m_childShape = c.shape.get();
    }
    if (c.object && c.inWorld) world_->updateSingleAabb(c.object.get());
}

void PhysicsWorld::readdObject(btCollisionObject* o, int group, int mask) {
    if (auto* rb = btRigidBody::upcast(o)) {
        world_->removeRigidBody(rb);
        world_->addRigidBody(rb, group, mask);
    } else {
        world_->removeCollisionObject(o);
        world_->addCollisionObject(o, group, mask);
    }
}

void PhysicsWorld::refreshFilter(RecordBase& r, int layer) {
    int group = 1 << layer, mask = matrix_[layer];
    if (group == r.group && mask == r.mask) {
        r.layer = layer;
        return;
    }
    r.layer = layer;
    r.group = group;
    r.mask = mask;
    if (r.kind == RecordKind::Body) {
        auto& b = static_cast<BodyRecord&>(r);
        if (b.inWorld) {
            bool noGravity = !b.comp->useGravity_;
            readdObject(b.body.get(), group, mask);
            if (noGravity) b.body->setGravity(btVector3(0, 0, 0));
        }
    } else {
        auto& c = static_cast<ColliderRecord&>(r);
        if (c.inWorld) readdObject(c.object.get(), group, mask);
    }
}

// ---- sync ---------------------------------------------------------------------------------------

void PhysicsWorld::prepareQuery() {
    if (structureDirty_) rebuildStructure();
    if (filtersDirty_) prepare();
    // Bodies are read where their transforms are now; static colliders once per frame and step.
    for (BodyRecord* b : bodies_) syncBodyPose(*b);
    std::int64_t stamp = Time::frameCount() * 4096 + steps_;
    if (stamp != staticStamp_) {
        staticStamp_ = stamp;
        syncStaticsIn();
    }
}

void PhysicsWorld::prepare() {
    if (structureDirty_) rebuildStructure();
    if (filtersDirty_) {
        filtersDirty_ = false;
        for (BodyRecord* b : bodies_) {
            b->group = 0;  // forces the refresh
            refreshFilter(*b, b->comp->gameObject().layer());
        }
        for (ColliderRecord* c : colliders_)
            if (c->object) {
                c->group = 0;
                refreshFilter(*c, c->comp->gameObject().layer());
            }
    }
    syncBodiesIn();
    syncStaticsIn();
}

void PhysicsWorld::syncBodyPose(BodyRecord& br) {
    BodyRecord* b = &br;
    Rigidbody& rb = *b->comp;
    GameObject& go = rb.gameObject();
    if (go.layer() != b->layer) refreshFilter(*b, go.layer());
    btRigidBody& body = *b->body;
    Transform& t = go.transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    bool moved = !sameExact(p, b->writtenPos) || !sameExact(q, b->writtenRot);
    if (moved) {
        btTransform tr(toBt(q), toBt(p + q * b->com));
        body.setWorldTransform(tr);
        body.setInterpolationWorldTransform(tr);
        body.activate(true);
        b->writtenPos = p;
        b->writtenRot = q;
        b->moveScheduled = false;
        if (b->inWorld) world_->updateSingleAabb(&body);
    }
}

void PhysicsWorld::syncBodiesIn() {
    for (BodyRecord* b : bodies_) {
        syncBodyPose(*b);
        Rigidbody& rb = *b->comp;
        GameObject& go = rb.gameObject();
        btRigidBody& body = *b->body;
        Transform& t = go.transform();
        Vec3 p = b->writtenPos;
        Quat q = b->writtenRot;
        if (b->kinematicInWorld) {
            if (b->moveScheduled) {
                // Bullet derives the kinematic velocity from the interpolation pose to this one.
                body.setWorldTransform(btTransform(toBt(b->moveRot), toBt(b->movePos + b->moveRot * b->com)));
            } else {
                body.setInterpolationWorldTransform(body.getWorldTransform());
            }
        }
        // Solids on child objects follow their transforms relative to the body.
        if (b->solids.size() > 0) {
            Quat inv = q.inverse();
            bool changed = false;
            for (ColliderRecord* c : b->solids) {
                Transform& ct = c->comp->transform();
                if (&ct == &t) continue;
                Vec3 cp = ct.position();
                Quat cq = ct.rotation();
                if (sameExact(cp, c->lastPos) && sameExact(cq, c->lastRot)) continue;
                Vec3 cs = ct.lossyScale();
                if (!sameExact(cs, c->lastScale)) c->shapeDirty = true;
                c->lastPos = cp;
                c->lastRot = cq;
                Vec3 rel = inv * (cp + cq * c->localCenter - p);
                btTransform tr(toBt((inv * cq).normalized()), toBt(rel - b->com));
                b->compound->updateChildTransform(c->childIndex, tr, false);
                changed = true;
            }
            if (changed) b->compound->recalculateLocalAabb();
            for (ColliderRecord* c : b->solids)
                if (c->shapeDirty) {
                    rebuildCompound(*b);
                    break;
                }
        }
        for (ColliderRecord* c : b->triggers) {
            Transform& ct = c->comp->transform();
            Vec3 cp = ct.position();
            Quat cq = ct.rotation();
            if (c->comp->gameObject().layer() != c->layer) refreshFilter(*c, c->comp->gameObject().layer());
            if (!sameExact(ct.lossyScale(), c->lastScale)) rebuildShape(*c);
            c->lastPos = cp;
            c->lastRot = cq;
            c->object->setWorldTransform(btTransform(toBt(cq), toBt(cp + cq * c->localCenter)));
        }
        if (!b->wheels.empty()) {
            Quat inv = q.inverse();
            for (WheelRecord* w : b->wheels) {
                Vec3 local = inv * (w->comp->transform().position() - p);
                w->left = local.x < 0;
                w->connectionCS = toBt(local - b->com);
            }
        }
        b->preStepVelocity = body.getLinearVelocity();
    }
}

void PhysicsWorld::syncStaticsIn() {
    for (ColliderRecord* c : colliders_) {
        if (c->owner || !c->object) continue;
        GameObject& go = c->comp->gameObject();
        if (go.layer() != c->layer) refreshFilter(*c, go.layer());
        Transform& t = go.transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (sameExact(p, c->lastPos) && sameExact(q, c->lastRot)) continue;
        if (!sameExact(t.lossyScale(), c->lastScale)) rebuildShape(*c);
        c->lastPos = p;
        c->lastRot = q;
        btTransform tr(toBt(q), toBt(p + q * c->localCenter));
        c->object->setWorldTransform(tr);
        c->object->setInterpolationWorldTransform(tr);
        if (c->inWorld) world_->updateSingleAabb(c->object.get());
    }
}

void PhysicsWorld::objectPoseOf(const BodyRecord& b, Vec3& pos, Quat& rot) {
    const btTransform& tr = b.body->getWorldTransform();
    rot = toQuat(tr.getRotation()).normalized();
    pos = toVec(tr.getOrigin()) - rot * b.com;
}

void PhysicsWorld::writeBodiesOut() {
    for (BodyRecord* b : bodies_) {
        Transform& t = b->comp->transform();
        if (b->kinematicInWorld) {
            if (b->moveScheduled) {
                b->moveScheduled = false;
                t.setPosition(b->movePos);
                t.setRotation(b->moveRot);
                b->writtenPos = t.position();
                b->writtenRot = t.rotation();
            }
            continue;
        }
        if (!b->body->isActive()) continue;
        Vec3 p;
        Quat q;
        objectPoseOf(*b, p, q);
        t.setPosition(p);
        t.setRotation(q);
        b->writtenPos = t.position();
        b->writtenRot = t.rotation();
    }
}

// ---- step ---------------------------------------------------------------------------------------

void PhysicsWorld::fixedStep(float dt) {
    if (dt <= 0) return;
    prepare();
    // Wheels push before Bullet integrates, so that a car at rest reads zero velocity and the
    // suspension sees this step's gravity; the rays see the poses the step starts from.
    for (BodyRecord* b : bodies_)
        if (b->vehicle && b->inWorld) b->vehicle->updateAction(world_.get(), dt);
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    writeBodiesOut();
    // Queries after the step must see the bodies where they are now.
    for (BodyRecord* b : bodies_)
        if (b->inWorld && b->body->isActive()) world_->updateSingleAabb(b->body.get());
    collectContacts();
    deliverEvents();
}

// ---- contacts -----------------------------------------------------------------------------------

ColliderRecord* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
    RecordBase* r = recordOf(o);
    if (!r) return nullptr;
    if (r->kind == RecordKind::Collider) return static_cast<ColliderRecord*>(r);
    auto* b = static_cast<BodyRecord*>(r);
    if (b->solids.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) childIndex = 0;
    return b->solids[childIndex];
}

void PhysicsWorld::forgetPairsOf(const ColliderRecord* c) {
    if (previous_.empty()) return;
    bool any = false;
    for (const Pair& p : previous_)
        if (p.a == c || p.b == c) any = true;
    if (!any) return;
    previous_.erase(std::remove_if(previous_.begin(), previous_.end(), [c](const Pair& p) { return p.a == c || p.b == c; }),
                    previous_.end());
    previousIndex_.clear();
    for (int i = 0; i < static_cast<int>(previous_.size()); ++i) previousIndex_[pairKey(previous_[i].a, previous_[i].b)] = i;
}

void PhysicsWorld::collectContacts() {
    current_.clear();
    currentIndex_.clear();
    contacts_.clear();
    struct Scratch {
        int touch;
        ContactPoint cp;
    };
    std::vector<Scratch> scratch;
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderRecord* c0 = colliderOf(o0, pt.m_index0);
            ColliderRecord* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->trigger() || c1->trigger();
            float dist = static_cast<float>(pt.getDistance());
            if (dist > (trigger ? 0.0f : kContactSlop)) continue;
            bool swap = c0->serial > c1->serial;
            ColliderRecord* a = swap ? c1 : c0;
            ColliderRecord* b = swap ? c0 : c1;
            std::uint64_t key = pairKey(a, b);
            auto [it, fresh] = currentIndex_.try_emplace(key, static_cast<int>(current_.size()));
            if (fresh) current_.push_back(Touch{Pair{a, b, trigger}, Vec3{}, 0, 0});
            Touch& t = current_[it->second];
            // Bullet's normal points from body 1 towards body 0.
            Vec3 normal = toVec(pt.m_normalWorldOnB);
            if (swap) normal = -normal;
            float impulse = trigger ? 0.0f : static_cast<float>(pt.getAppliedImpulse());
            t.impulseOnA += normal * impulse;
            ContactPoint cp;
            cp.point = (toVec(pt.getPositionWorldOnA()) + toVec(pt.getPositionWorldOnB())) * 0.5f;
            cp.normal = normal;
            cp.separation = dist;
            cp.impulse = impulse;
            scratch.push_back({it->second, cp});
        }
    }
    // Contacts grouped per touching pair, in the order the pairs were found.
    std::vector<int> counts(current_.size(), 0);
    for (const Scratch& s : scratch) ++counts[s.touch];
    int offset = 0;
    for (size_t i = 0; i < current_.size(); ++i) {
        current_[i].firstContact = offset;
        offset += counts[i];
        counts[i] = current_[i].firstContact;
    }
    contacts_.resize(scratch.size());
    for (const Scratch& s : scratch) {
        contacts_[counts[s.touch]++] = s.cp;
        ++current_[s.touch].contactCount;
    }

    // Events: Enter or Stay for every touching pair, then Exit for pairs gone since the last step.
    events_.clear();
    eventContacts_.clear();
    auto velocityOf = [](const ColliderRecord* c) { return c->owner ? toVec(c->owner->preStepVelocity) : Vec3{}; };
    auto bodyOf = [](const ColliderRecord* c) { return c->owner ? Ref<Rigidbody>(c->owner->comp) : Ref<Rigidbody>(); };
    auto push = [&](EventKind k, const Pair& p, Vec3 impulse, int first, int count) {
        Event e{k, Ref<Collider>(p.a->comp), Ref<Collider>(p.b->comp), bodyOf(p.a), bodyOf(p.b), impulse,
                velocityOf(p.a), velocityOf(p.b), static_cast<int>(eventContacts_.size()), count};
        for (int i = 0; i < count; ++i) eventContacts_.push_back(contacts_[first + i]);
        events_.push_back(std::move(e));
    };
    for (const Touch& t : current_) {
        auto prev = previousIndex_.find(pairKey(t.pair.a, t.pair.b));
        bool existed = prev != previousIndex_.end();
        if (existed && previous_[prev->second].trigger != t.pair.trigger) {
            const Pair& old = previous_[prev->second];
            push(old.trigger ? EventKind::TriggerExit : EventKind::CollisionExit, old, Vec3{}, 0, 0);
            existed = false;
        }
        EventKind k = t.pair.trigger ? (existed ? EventKind::TriggerStay : EventKind::TriggerEnter)
                                     : (existed ? EventKind::CollisionStay : EventKind::CollisionEnter);
        push(k, t.pair, t.impulseOnA, t.firstContact, t.contactCount);
    }
    for (const Pair& p : previous_) {
        if (currentIndex_.count(pairKey(p.a, p.b))) continue;
        push(p.trigger ? EventKind::TriggerExit : EventKind::CollisionExit, p, Vec3{}, 0, 0);
    }
    previous_.clear();
    previousIndex_.clear();
    for (const Touch& t : current_) {
        previousIndex_[pairKey(t.pair.a, t.pair.b)] = static_cast<int>(previous_.size());
        previous_.push_back(t.pair);
    }
}

// ---- delivery -----------------------------------------------------------------------------------

namespace {

template <class Fn>
void toReceivers(Collider& self, const Ref<Rigidbody>& selfBody, Fn&& fn) {
    GameObject* objects[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = selfBody.get())
        if (&rb->gameObject() != &self.gameObject()) objects[1] = &rb->gameObject();
    Ref<Collider> selfRef(self);
    for (GameObject* g : objects) {
        if (!g) continue;
        std::vector<ObjectId> ids;
        ids.reserve(g->components().size());
        for (Component* c : g->components()) ids.push_back(c->id());
        for (ObjectId id : ids) {
            auto* c = static_cast<Component*>(detail::resolve(id));
            if (!live(c) || !live(selfRef.get())) continue;
            if (!fn(*c)) return;
        }
    }
}

}  // namespace

void PhysicsWorld::deliverEvents() {
    if (events_.empty()) return;
    auto events = std::move(events_);
    auto contacts = std::move(eventContacts_);
    events_.clear();
    eventContacts_.clear();
    for (const Event& e : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!live(self) || !live(other)) break;
            const Ref<Rigidbody>& selfBody = side == 0 ? e.bodyA : e.bodyB;
            Ref<Collider> otherRef(other);
            bool isTrigger = e.kind == EventKind::TriggerEnter || e.kind == EventKind::TriggerStay || e.kind == EventKind::TriggerExit;
            if (isTrigger) {
                toReceivers(*self, selfBody, [&](Component& c) {
                    Collider* o = otherRef.get();
                    if (!live(o)) return false;
                    if (e.kind == EventKind::TriggerEnter) c.onTriggerEnter(*o);
                    else if (e.kind == EventKind::TriggerStay) c.onTriggerStay(*o);
                    else c.onTriggerExit(*o);
                    return true;
                });
                continue;
            }
            Collision col;
            col.collider = otherRef;
            col.rigidbody = side == 0 ? e.bodyB : e.bodyA;
            col.thisCollider = Ref<Collider>(self);
            col.impulse = side == 0 ? e.impulseOnA : -e.impulseOnA;
            col.relativeVelocity = side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            col.contacts.reserve(e.contactCount);
            for (int i = 0; i < e.contactCount; ++i) {
                ContactPoint cp = contacts[e.firstContact + i];
                if (side == 1) cp.normal = -cp.normal;
                col.contacts.push_back(cp);
            }
            toReceivers(*self, selfBody, [&](Component& c) {
                if (!live(otherRef.get())) return false;
                if (e.kind == EventKind::CollisionEnter) c.onCollisionEnter(col);
                else if (e.kind == EventKind::CollisionStay) c.onCollisionStay(col);
                else c.onCollisionExit(col);
                return true;
            });
        }
    }
}

// ---- rays ---------------------------------------------------------------------------------------

namespace {

/// Walks Bullet's broadphase along a ray and tests each candidate exactly: boxes and spheres
/// analytically (Bullet's iterative ray-versus-convex test is centimetres off, and sometimes
/// misses, on large boxes such as ground slabs), compound children one by one, any other shape
/// with Bullet's own test. Subclasses filter candidates and collect hits.
class RayTraversal : public btBroadphaseRayCallback {
public:
    RayTraversal(const btVector3& from, const btVector3& to, bool closestOnly)
        : from_(from), to_(to), closestOnly_(closestOnly) {
        btVector3 dir = to - from;
        btScalar len = dir.length();
        if (len > 0) dir /= len;
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = dir.dot(to - from);
    }
    void run(btCollisionWorld* world) { world->getBroadphase()->rayTest(from_, to_, *this); }
    btScalar maxFraction = 1;

protected:
    /// Whether to test this object at all.
    virtual bool accept(const btCollisionObject* o) = 0;
    /// A hit at `fraction` of the ray; `child` is the compound child, -1 for a plain shape.
    virtual void report(const btCollisionObject* o, int child, btScalar fraction, const btVector3& normal) = 0;
    void hitAt(btScalar fraction) {
        if (closestOnly_ && fraction < maxFraction) maxFraction = fraction;
    }

private:
    bool process(const btBroadphaseProxy* proxy) override {
        if (closestOnly_ && maxFraction <= 0) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (accept(o)) testShape(o, o->getCollisionShape(), o->getWorldTransform(), -1);
        return true;
    }

    void testShape(const btCollisionObject* o, const btCollisionShape* shape, const btTransform& tr, int child) {
        switch (shape->getShapeType()) {
            case COMPOUND_SHAPE_PROXYTYPE: {
                auto* cs = static_cast<const btCompoundShape*>(shape);
                for (int i = 0; i < cs->getNumChildShapes(); ++i)
                    testShape(o, cs->getChildShape(i), tr * cs->getChildTransform(i), i);
                return;
            }
            case BOX_SHAPE_PROXYTYPE: {
                btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
                btTransform inv = tr.inverse();
                btVector3 o0 = inv * from_;
                btVector3 d = inv.getBasis() * (to_ - from_);
                btScalar t0 = 0, t1 = maxFraction;
                int axis = -1;
                bool inside = true;
                for (int i = 0; i < 3; ++i) {
                    if (btFabs(o0[i]) > h[i]) inside = false;
                    if (btFabs(d[i]) < btScalar(1e-12)) {
                        if (btFabs(o0[i]) > h[i]) return;
                        continue;
                    }
                    btScalar a = (-h[i] - o0[i]) / d[i], b = (h[i] - o0[i]) / d[i];
                    if (a > b) std::swap(a, b);
                    if (a > t0) {
                        t0 = a;
                        axis = i;
                    }
                    if (b < t1) t1 = b;
                    if (t0 > t1) return;
                }
                // A ray that starts inside a shape does not hit it.
                if (inside || axis < 0) return;
                btVector3 n(0, 0, 0);
                n[axis] = d[axis] > 0 ? -1 : 1;
                report(o, child, t0, tr.getBasis() * n);
                return;
            }
            case SPHERE_SHAPE_PROXYTYPE: {
                btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
                btVector3 c = tr.getOrigin();
                btVector3 d = to_ - from_;
                btVector3 m = from_ - c;
                btScalar a = d.dot(d), b = m.dot(d), cc = m.dot(m) - r * r;
                if (cc <= 0 || a <= 0) return;  // starts inside, or no ray
                btScalar disc = b * b - a * cc;
                if (disc < 0) return;
                btScalar t = (-b - btSqrt(disc)) / a;
                if (t < 0 || t > maxFraction) return;
                report(o, child, t, (m + d * t).normalized());
                return;
            }
            default: {
                struct Adapter : btCollisionWorld::RayResultCallback {
                    RayTraversal* self;
                    const btCollisionObject* obj;
                    int child;
                    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
                        btVector3 n = normalInWorld ? r.m_hitNormalLocal : obj->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                        self->report(obj, child, r.m_hitFraction, n.normalized());
                        m_closestHitFraction = self->maxFraction;
                        return m_closestHitFraction;
                    }
                } adapter;
                adapter.self = this;
                adapter.obj = o;
                adapter.child = child;
                adapter.m_closestHitFraction = maxFraction;
                adapter.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
                btTransform fromT(btQuaternion::getIdentity(), from_), toT(btQuaternion::getIdentity(), to_);
                btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), shape, tr, adapter);
                return;
            }
        }
    }

    btVector3 from_, to_;
    bool closestOnly_;
};

/// Engine ray casts: layers per collider, triggers optional, one body ignored.
class QueryRay final : public RayTraversal {
public:
    QueryRay(const btVector3& from, const btVector3& to, bool all) : RayTraversal(from, to, !all) {}
    int layerMask = ~0;
    bool hitTriggers = true;
    const BodyRecord* ignore = nullptr;
    struct Hit {
        ColliderRecord* collider;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;

protected:
    bool accept(const btCollisionObject* o) override {
        RecordBase* r = recordOf(o);
        if (!r) return false;
        if (ignore && ownerOf(r) == ignore) return false;
        if (r->kind == RecordKind::Collider) {
            auto* c = static_cast<ColliderRecord*>(r);
            if (!hitTriggers && c->trigger()) return false;
            return (layerMask & (1 << c->comp->gameObject().layer())) != 0;
        }
        return true;  // a body: its colliders are checked one by one
    }
    void report(const btCollisionObject* o, int child, btScalar fraction, const btVector3& normal) override {
        ColliderRecord* c = PhysicsWorld::colliderOf(o, child);
        if (!c || !(layerMask & (1 << c->comp->gameObject().layer()))) return;
        if (maxFraction < 1 && fraction >= maxFraction) return;
        hitAt(fraction);
        hits.push_back({c, fraction, normal});
    }
};

/// Wheel rays: what the car collides with, never the car itself nor triggers.
class WheelRay final : public RayTraversal {
public:
    WheelRay(const btVector3& from, const btVector3& to, const BodyRecord* self) : RayTraversal(from, to, true), self_(self) {}
    const btCollisionObject* hit = nullptr;
    int child = -1;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};

protected:
    bool accept(const btCollisionObject* o) override {
        if (!o->hasContactResponse()) return false;
        RecordBase* r = recordOf(o);
        if (r && ownerOf(r) == self_) return false;
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p || !(p->m_collisionFilterGroup & self_->mask) || !(self_->group & p->m_collisionFilterMask)) return false;
        return true;
    }
    void report(const btCollisionObject* o, int c, btScalar f, const btVector3& n) override {
        if (f >= fraction) return;
        fraction = f;
        hitAt(f);
        hit = o;
        child = c;
        normal = n;
    }

private:
    const BodyRecord* self_;
};

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycast(const RayQuery& q) {
    std::vector<RaycastHit> out;
    float len = q.direction.length();
    if (len < 1e-9f || !(q.maxDistance > 0)) return out;
    prepareQuery();
    float dist = std::min(q.maxDistance, 1.0e5f);
    Vec3 dir = q.direction / len;
    QueryRay ray(toBt(q.origin), toBt(q.origin + dir * dist), q.all);
    ray.layerMask = q.layerMask;
    ray.hitTriggers = q.hitTriggers;
    ray.ignore = q.ignore;
    ray.run(world_.get());
    auto& hits = ray.hits;
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    if (!q.all && hits.size() > 1) hits.resize(1);
    for (const auto& h : hits) {
        RaycastHit hit;
        hit.distance = static_cast<float>(h.fraction) * dist;
        hit.point = q.origin + dir * hit.distance;
        hit.normal = toVec(h.normal).normalized();
        hit.collider = Ref<Collider>(h.collider->comp);
        out.push_back(hit);
    }
    return out;
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    WheelRay ray(from, to, self_);
    ray.run(world_);
    lastHit = ray.hit;
    lastChild = ray.child;
    if (!ray.hit) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, ray.fraction);
    result.m_hitNormalInWorld = ray.normal;
    result.m_distFraction = ray.fraction;
    return const_cast<btCollisionObject*>(ray.hit);
}

}  // namespace engine
