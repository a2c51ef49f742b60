// Registration: bodies, colliders and wheels joining and leaving the world, and the property
// changes their components report.
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace detail;
using namespace physics_impl;

// ---- registration -----------------------------------------------------------------------------

void PhysicsWorld::addBody(Rigidbody& rb) {
    // The record_ pointer doubles as the registered flag, so adding a body twice does nothing.
    if (rb.record_) return;
    auto* b = new BodyRecord();
    b->comp = &rb;
    b->serial = nextSerial_++;
    b->compound = std::make_unique<btCompoundShape>(true, 0);
    // Bullet treats mass 0 as immovable, which suits a kinematic body. No motion state is given,
    // so the pose has to be set by hand below; mass and inertia are settled by updateMass.
    btRigidBody::btRigidBodyConstructionInfo info(rb.kinematic_ ? 0 : rb.mass_, nullptr, b->compound.get());
    b->body = std::make_unique<btRigidBody>(info);
    // Cast to RecordBase before it becomes a void pointer, so that code reading it back can cast
    // to the same base for any kind of record.
    b->body->setUserPointer(static_cast<RecordBase*>(b));
    // Lower than Bullet's defaults of 0.8 and 1.0, so a slowly moving body stays awake longer.
    b->body->setSleepingThresholds(0.1f, 0.1f);
    b->body->setDamping(rb.drag_, rb.angularDrag_);
    Transform& t = rb.transform();
    b->writtenPos = t.position();
    b->writtenRot = t.rotation();
    b->hasWritten = true;
    btTransform tr(toBt(b->writtenRot), toBt(b->writtenPos));
    b->body->setWorldTransform(tr);
    b->body->setInterpolationWorldTransform(tr);
    // The pending velocities include those removeBody saved, so a body that leaves and joins again
    // carries on with its motion.
    b->body->setLinearVelocity(toBt(rb.pendingVelocity_));
    b->body->setAngularVelocity(toBt(rb.pendingAngular_));
    b->layer = rb.gameObject().layer();
    // The group is one bit and the mask is the layer's row of the matrix: layer 3 gives group 8
    // and matrix_[3].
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

// Saves the velocities, orphans the colliders and wheels, then frees the record. The collider and
// wheel records outlive the body; their placeDirty flags make rebuildStructure look for another
// owner or, for colliders, give them an object of their own.
void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    rb.pendingVelocity_ = toVec(b->body->getLinearVelocity());
    rb.pendingAngular_ = toVec(b->body->getAngularVelocity());
    for (ColliderRecord* c : b->solids) {
        forgetPairsOf(c);
        // The owner is cleared directly instead of through detachCollider, because the compound
        // that points at this shape is about to go with the body record.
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

// Takes everything out of the world before the delete, since Bullet keeps raw pointers to its
// objects. The Rigidbody, collider and wheel pointers to this record are left to the caller. The
// members of the trigger groups must still exist, as removeTriggerGroups writes to them.
void PhysicsWorld::freeBody(BodyRecord* b) {
    removeTriggerGroups(*b);
    removeBodyFromWorld(*b);
    eraseValue(bodies_, b);
    delete b;
}

// Makes just the record. The shape and any Bullet object come from attachCollider once
// rebuildStructure places it; the serial later fixes its position among a body's colliders.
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
    // Must come before the delete: it takes the shape out of the world, the body's compound or the
    // trigger group, which would otherwise hold dangling pointers.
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
    // The owner's list drops the wheel at once, while the vehicle is rebuilt, or dropped after the
    // last wheel, in rebuildStructure.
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

// Solids and triggers are held in different lists and use different Bullet objects, so the
// collider is fully detached and placed afresh. Detaching leaves it with no owner and out of the
// world, which rebuildStructure reads as not placed.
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
    // Set just for a collider without a body; those on a body share the compound's or the trigger
    // group's object.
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

// Taken out and added again because Bullet sorts bodies into static and moving ones when they are
// added. addBodyToWorld sets the new flags and mass in between.
void PhysicsWorld::bodyKinematicChanged(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    removeBodyFromWorld(*b);
    // A body that turns dynamic starts from rest, not with the velocity of its kinematic movement.
    if (!rb.kinematic_) {
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    addBodyToWorld(*b);
}

void PhysicsWorld::bodyDampingChanged(Rigidbody& rb) {
    if (rb.record_) rb.record_->body->setDamping(rb.drag_, rb.angularDrag_);
}

// Bullet hands out world gravity as a body is added, so adding it again applies the new setting.
void PhysicsWorld::bodyGravityChanged(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    removeBodyFromWorld(*b);
    addBodyToWorld(*b);
}

// The children are stored relative to the centre of mass, so moving it means rebuilding the
// compound.
void PhysicsWorld::bodyCenterChanged(Rigidbody& rb) {
    if (!rb.record_) return;
    rb.record_->compoundDirty = true;
    structureDirty_ = true;
}

void PhysicsWorld::addBodyToWorld(BodyRecord& b) {
    if (b.inWorld || !world_) return;
    Rigidbody& rb = *b.comp;
    btRigidBody* body = b.body.get();
    // Both flags are cleared first so nothing of the former mode remains; setMassProps, called in
    // updateMass, sets the static flag again for mass 0.
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    b.kinematicInWorld = rb.kinematic_;
    if (rb.kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    int bodyFlags = body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!rb.useGravity_) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    body->setFlags(bodyFlags);
    updateMass(b);
    // DISABLE_DEACTIVATION cannot be left through setActivationState, so a body that goes back to
    // normal sleeping needs the forced call.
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
    // Bullet's own setGravity passes over sleeping bodies, so each body gets the value here and is
    // woken to react to it.
    for (BodyRecord* b : bodies_) {
        if (!b->comp->useGravity_) b->body->setGravity(btVector3(0, 0, 0));
        else b->body->setGravity(toBt(g));
        b->body->activate(true);
    }
}

// Both rows change together, keeping the matrix symmetric, because Bullet wants each object's mask
// to accept the other's group. For layers 2 and 5, bit 5 changes in row 2 and bit 2 in row 5.
// Records keep their old masks until refreshFilter runs on them.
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

}  // namespace engine
