// Structure: which collider belongs to which body, compound shapes, mass and inertia.
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace detail;
using namespace physics_impl;

// ---- structure ----------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::findOwner(const Component& c) const {
    // The search starts at the component's own object and climbs, so the nearest registered body
    // wins. A Rigidbody without a record is passed over and the search goes on to its ancestors;
    // null means the component belongs to no body.
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->record_) return rb->record_;
    }
    return nullptr;
}

// Places colliders and wheels first, then rebuilds each body once. The order matters: placing
// marks the compounds, trigger groups and wheels that the last loop rebuilds, so several changes
// to one body cost a single rebuild.
void PhysicsWorld::rebuildStructure() {
    // Cleared at the start, so that a request raised during the pass, as attachCollider does for a
    // body's trigger, is kept for another one.
    structureDirty_ = false;
    for (ColliderRecord* c : colliders_) {
        if (!c->placeDirty) continue;
        c->placeDirty = false;
        BodyRecord* want = findOwner(*c->comp);
        // A collider on a body has no world entry of its own and counts as placed by its owner.
        // Without this test, a new static collider would be skipped, since its wanted and current
        // owners are both null.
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
        for (ColliderRecord* c : b->triggers)
            if (c->shapeDirty) b->triggerGroupsDirty = true;
        if (b->triggerGroupsDirty) rebuildTriggerGroups(*b);
        if (b->wheelsDirty) {
            b->wheelsDirty = false;
            if (b->wheels.empty()) {
                // The vehicle goes before the raycaster because it holds a pointer to it.
                b->vehicle.reset();
                b->raycaster.reset();
            } else {
                if (!b->vehicle) {
                    b->raycaster = std::make_unique<WheelRaycaster>(world_.get(), b);
                    btRaycastVehicle::btVehicleTuning tuning;
                    b->vehicle = std::make_unique<WheelVehicle>(tuning, b->body.get(), b->raycaster.get(), b);
                    // The body may have been added before it had wheels, so it is kept awake here
                    // just as addBodyToWorld does for a body that already has them.
                    if (!b->comp->kinematic_) b->body->setActivationState(DISABLE_DEACTIVATION);
                }
                b->vehicle->rebuildWheels();
            }
        }
    }
}

// Ends in one of three ways: a solid joins the body's compound, a trigger joins the body's trigger
// list, or a collider without a body gets its own static object. The first two just mark the body,
// whose rebuild does the rest. The collider must be detached beforehand.
void PhysicsWorld::attachCollider(ColliderRecord& c, BodyRecord* owner) {
    Collider& col = *c.comp;
    GameObject& go = col.gameObject();
    // Set before rebuildShape, which reads the owner to choose between a hull and a triangle mesh.
    c.owner = owner;
    if (c.shapeDirty || !c.shape) rebuildShape(c);
    if (owner && !col.isTrigger()) {
        // Ordering by serial keeps the first solid, whose material the whole compound takes,
        // independent of the order of attachment.
        insertBySerial(owner->solids, &c);
        owner->compoundDirty = true;
        return;
    }
    int layer = go.layer();
    if (owner) {
        // A trigger that follows its body: a child of the body's trigger group of its layer.
        c.layer = layer;
        c.group = 1 << layer;
        c.mask = matrix_[layer];
        insertBySerial(owner->triggers, &c);
        owner->triggerGroupsDirty = true;
        structureDirty_ = true;
        return;
    }
    // An object of its own: a static solid or a static trigger.
    c.layer = layer;
    c.group = 1 << layer;
    c.mask = matrix_[layer];
    Transform& t = go.transform();
    c.lastPos = t.position();
    c.lastRot = t.rotation();
    c.poseChainLength = 0;
    // Bullet shapes are centred on their origin, so the collider's centre goes into the object's
    // pose. An unrotated object at height 1 with a local centre 0.5 up is placed at height 1.5.
    btTransform tr(toBt(c.lastRot), toBt(c.lastPos + c.lastRot * c.localCenter));
    if (col.isTrigger()) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
        c.object->setActivationState(ISLAND_SLEEPING);
    } else {
        // Mass 0 makes this rigid body static; it takes part in contacts but does not move.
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

// Leaves the record with no owner, object or group, so the caller then attaches it again or
// deletes it. The shape itself stays in the record for reuse.
void PhysicsWorld::detachCollider(ColliderRecord& c) {
    // Must precede the reset, as the world still points at the object.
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
        auto trigger = std::find(b.triggers.begin(), b.triggers.end(), &c);
        if (trigger != b.triggers.end()) {
            b.triggers.erase(trigger);
            b.triggerGroupsDirty = true;
            structureDirty_ = true;
            // The group must not keep pointing at the collider nor at its shape; the body's
            // other triggers go into new groups at the next structure rebuild.
            if (c.triggerGroup) removeTriggerGroups(b);
        }
    }
    c.owner = nullptr;
    c.childIndex = -1;
    c.triggerGroup = nullptr;
}

// Takes the groups out of the world and clears the members' links to them. The triggers stay in
// the body's list, so rebuildTriggerGroups can sort them into new groups; setting the dirty flag
// is up to the caller.
void PhysicsWorld::removeTriggerGroups(BodyRecord& b) {
    for (auto& g : b.triggerGroups) {
        if (g->inWorld && world_) world_->removeCollisionObject(g->object.get());
        g->inWorld = false;
        for (ColliderRecord* c : g->members) {
            c->triggerGroup = nullptr;
            c->childIndex = -1;
        }
    }
    b.triggerGroups.clear();
}

// Gives a body one collision object per layer for its triggers, because Bullet filters whole
// objects and not the children of a compound. The group's frame is the body's transform position,
// not its centre of mass.
void PhysicsWorld::rebuildTriggerGroups(BodyRecord& b) {
    b.triggerGroupsDirty = false;
    removeTriggerGroups(b);
    const Transform& bt = b.comp->transform();
    Vec3 p = bt.position();
    Quat q = bt.rotation();
    btTransform frame(toBt(q), toBt(p));
    Quat inv = q.inverse();
    // One group per layer, in the order the layers first come among the triggers (by serial).
    for (ColliderRecord* c : b.triggers) {
        int layer = c->comp->gameObject().layer();
        c->layer = layer;
        c->group = 1 << layer;
        c->mask = matrix_[layer];
        if (c->shapeDirty || !c->shape) rebuildShape(*c);
        TriggerGroupRecord* g = nullptr;
        for (auto& x : b.triggerGroups)
            if (x->layer == layer) g = x.get();
        if (!g) {
            b.triggerGroups.push_back(std::make_unique<TriggerGroupRecord>());
            g = b.triggerGroups.back().get();
            g->owner = &b;
            g->layer = layer;
            g->group = 1 << layer;
            g->mask = matrix_[layer];
            g->shape = std::make_unique<btCompoundShape>(false, 0);
        }
        Transform& ct = c->comp->transform();
        c->lastPos = ct.position();
        c->lastRot = ct.rotation();
        c->lastScale = ct.lossyScale();
        // The trigger's pose as seen from the body. With no rotation, a body at (10, 0, 0) and a
        // trigger centred at (12, 1, 0) give (2, 1, 0). Normalizing removes rounding drift from
        // the product.
        btTransform local(toBt((inv * c->lastRot).normalized()), toBt(inv * (c->lastPos + c->lastRot * c->localCenter - p)));
        // Taken before the member is appended; members and compound children grow together, so one
        // index serves both.
        c->childIndex = static_cast<int>(g->members.size());
        c->triggerGroup = g;
        c->poseChainLength = 0;  // the first sync reads the hierarchy
        g->members.push_back(c);
        g->shape->addChildShape(local, c->shape.get());
    }
    // Objects are made after the groups have all their children, so they enter the world with full
    // bounds.
    for (auto& g : b.triggerGroups) {
        g->shape->recalculateLocalAabb();
        g->object = std::make_unique<btCollisionObject>();
        g->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet skips pairs in which neither object is active, so the group stays awake to notice
        // sleeping bodies too.
        g->object->setActivationState(DISABLE_DEACTIVATION);
        g->object->setCollisionShape(g->shape.get());
        g->object->setWorldTransform(frame);
        g->object->setInterpolationWorldTransform(frame);
        g->object->setUserPointer(static_cast<RecordBase*>(g.get()));
        if (world_) {
            world_->addCollisionObject(g->object.get(), g->group, g->mask);
            g->inWorld = true;
        }
    }
}

// Refills the body's compound from its solids, places the children around the centre of mass, and
// then updates the body's pose, continuous collision and mass, which depend on it.
void PhysicsWorld::rebuildCompound(BodyRecord& b) {
    btCompoundShape& cs = *b.compound;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    for (ColliderRecord* c : b.solids) {
        // With no valid index, rebuildShape does not try to patch a child in the compound just
        // emptied.
        c->childIndex = -1;
        if (c->shapeDirty || !c->shape) rebuildShape(*c);
    }
    // Cleared after the loop, because rebuildShape sets it again for each solid it rebuilds.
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
    // Poses are collected first, as the centre of mass to subtract from them is known just after
    // the whole list is summed.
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
        // The floor gives shapes without volume a tiny weight, so the division below does not meet
        // zero when there are solids.
        float v = std::max(c->volume, 1e-6f);
        weighted += rel * v;
        volume += v;
    }
    // Bullet takes a body's origin as its centre of mass. Volumes 1 at x = 0 and 3 at x = 4 put it
    // at x = 3, and the children then sit at -3 and 1.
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
    // The offset turns with the body: an unrotated object at height 1 with its centre of mass 0.3
    // lower has its Bullet body at height 0.7.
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
    // The bounds are measured from the centre of mass, so this is the distance to the nearest
    // side, and negative if the centre lies outside.
    float inside = static_cast<float>(std::min({-mn.x(), -mn.y(), -mn.z(), mx.x(), mx.y(), mx.z()}));
    if (!b.solids.empty() && smallest > 0 && inside > 0.02f) {
        // For a box of 2 by 1 by 4 with a central centre of mass, the threshold is 0.5 and the
        // radius 0.4. With the centre 0.2 above the underside, the radius falls to 0.18.
        b.body->setCcdMotionThreshold(smallest * 0.5f);
        b.body->setCcdSweptSphereRadius(std::min(smallest * 0.4f, inside * 0.9f));
    } else {
        // A threshold of 0 turns continuous collision off.
        b.body->setCcdMotionThreshold(0);
    }
    // Comes after the children are placed, since the inertia is computed from them.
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
        // A body without shapes gets a made-up inertia, such as 1 on each axis for mass 10. Bullet
        // reads zero inertia as infinite, which would stop it from turning.
        if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(rb.mass_, inertia);
        else inertia.setValue(0.1f * rb.mass_, 0.1f * rb.mass_, 0.1f * rb.mass_);
        body.setMassProps(rb.mass_, inertia);
    }
    // setMassProps changes the local inertia; this brings the world-space tensor into line with
    // it.
    body.updateInertiaTensor();
    if (!rb.useGravity_) body.setGravity(btVector3(0, 0, 0));
}

}  // namespace engine
