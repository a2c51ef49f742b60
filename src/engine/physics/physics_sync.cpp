// Sync and step: object transforms into Bullet before the step, body poses out after it.
#include "engine/physics/physics_internal.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

using namespace detail;
using namespace physics_impl;

// ---- sync ---------------------------------------------------------------------------------------

namespace {
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }
bool sameBits(Quat a, Quat b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w); }

/// Whether the hierarchy above and at `t` is, level by level, as `chain` read it.
bool chainUnchanged(const PoseLevel* chain, int length, const Transform& t) {
    if (length == 0) return false;
    const Transform* x = &t;
    for (int i = 0; i < length; ++i, x = x->parent()) {
        const PoseLevel& l = chain[i];
        if (x != l.transform) return false;
        if (!sameBits(x->localPosition(), l.localPos) || !sameBits(x->localRotation(), l.localRot) ||
            !sameBits(x->localScale(), l.localScale))
            return false;
    }
    return x == nullptr;
}

/// Reads the hierarchy into `chain`; its length, 0 when it is too deep to keep.
int readChain(PoseLevel* chain, const Transform& t) {
    int n = 0;
    for (const Transform* x = &t; x; x = x->parent(), ++n) {
        if (n == kPoseChain) return 0;  // too deep: checked in full every time
        chain[n] = {x, x->localPosition(), x->localRotation(), x->localScale()};
    }
    return n;
}

/// Whether a trigger's pose in the frame of its body `body` is as `chain` read it: every level
/// below the body has the same parent and local pose, and the body and the levels above it
/// the same scale (their poses move the body's frame, not the trigger in it).
bool relativeChainUnchanged(const PoseLevel* chain, int length, const Transform& t, const Transform& body) {
    if (length == 0) return false;
    const Transform* x = &t;
    bool below = true;
    for (int i = 0; i < length; ++i, x = x->parent()) {
        const PoseLevel& l = chain[i];
        if (x != l.transform) return false;
        if (x == &body) below = false;
        if (!sameBits(x->localScale(), l.localScale)) return false;
        if (below && (!sameBits(x->localPosition(), l.localPos) || !sameBits(x->localRotation(), l.localRot))) return false;
    }
    return x == nullptr && !below;
}
}  // namespace

bool PhysicsWorld::poseUnchanged(const BodyRecord& b, const Transform& t) {
    if (b.poseChainLength == 0) return false;
    if (!sameBits(b.writtenPos, b.poseCheckedPos) || !sameBits(b.writtenRot, b.poseCheckedRot)) return false;
    return chainUnchanged(b.poseChain, b.poseChainLength, t);
}

void PhysicsWorld::rememberPose(BodyRecord& b, const Transform& t) {
    b.poseChainLength = readChain(b.poseChain, t);
    b.poseCheckedPos = b.writtenPos;
    b.poseCheckedRot = b.writtenRot;
}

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
            if (!b->triggers.empty()) rebuildTriggerGroups(*b);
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
    // Most bodies have not been moved since the last check: their hierarchy tells without
    // computing the world pose.
    if (poseUnchanged(*b, t)) return;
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
    // A pose that does not compare equal to itself (NaN) is checked again every time.
    if (sameExact(p, b->writtenPos) && sameExact(q, b->writtenRot)) rememberPose(*b, t);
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
        if (!b->triggers.empty()) syncTriggerGroups(*b);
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

void PhysicsWorld::syncTriggerGroups(BodyRecord& b) {
    // A trigger not in a group yet, or on a new layer, or with a new shape: new groups.
    bool rebuild = b.triggerGroupsDirty;
    for (ColliderRecord* c : b.triggers)
        if (c->comp->gameObject().layer() != c->layer || !c->triggerGroup || c->shapeDirty) rebuild = true;
    const Transform& bt = b.comp->transform();
    Vec3 p = b.writtenPos;
    Quat q = b.writtenRot;
    Quat inv = q.inverse();
    for (std::size_t gi = 0; !rebuild && gi < b.triggerGroups.size(); ++gi) {
        TriggerGroupRecord& g = *b.triggerGroups[gi];
        bool changed = false;
        for (ColliderRecord* c : g.members) {
            Transform& ct = c->comp->transform();
            // Most triggers sit still on their body: their hierarchy tells without the maths.
            if (relativeChainUnchanged(c->poseChain, c->poseChainLength, ct, bt)) continue;
            if (!sameExact(ct.lossyScale(), c->lastScale)) {
                c->shapeDirty = true;  // a new scale needs a new shape
                rebuild = true;
                break;
            }
            Vec3 cp = ct.position();
            Quat cq = ct.rotation();
            c->lastPos = cp;
            c->lastRot = cq;
            // The pose in the body's frame; the rounding of a body that moves does not count.
            Vec3 rel = inv * (cp + cq * c->localCenter - p);
            Quat relRot = (inv * cq).normalized();
            const btTransform& was = g.shape->getChildTransform(c->childIndex);
            Vec3 wasPos = toVec(was.getOrigin());
            Quat wasRot = toQuat(was.getRotation());
            float dot = std::fabs(relRot.x * wasRot.x + relRot.y * wasRot.y + relRot.z * wasRot.z + relRot.w * wasRot.w);
            if ((rel - wasPos).sqrLength() >= 1e-10f || dot <= 1.0f - 1e-7f) {
                g.shape->updateChildTransform(c->childIndex, btTransform(toBt(relRot), toBt(rel)), false);
                changed = true;
            }
            c->poseChainLength = readChain(c->poseChain, ct);
        }
        if (changed) g.shape->recalculateLocalAabb();
    }
    if (rebuild) rebuildTriggerGroups(b);  // places every trigger where it is now
    btTransform frame(toBt(q), toBt(p));
    for (auto& g : b.triggerGroups) g->object->setWorldTransform(frame);
}

void PhysicsWorld::syncStaticsIn() {
    for (ColliderRecord* c : colliders_) {
        if (c->owner || !c->object) continue;
        GameObject& go = c->comp->gameObject();
        if (go.layer() != c->layer) refreshFilter(*c, go.layer());
        Transform& t = go.transform();
        // Most never move: their hierarchy tells without computing the world pose.
        if (chainUnchanged(c->poseChain, c->poseChainLength, t)) continue;
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (!sameExact(p, c->lastPos) || !sameExact(q, c->lastRot)) {
            if (!sameExact(t.lossyScale(), c->lastScale)) rebuildShape(*c);
            c->lastPos = p;
            c->lastRot = q;
            btTransform tr(toBt(q), toBt(p + q * c->localCenter));
            c->object->setWorldTransform(tr);
            c->object->setInterpolationWorldTransform(tr);
            if (c->inWorld) world_->updateSingleAabb(c->object.get());
        }
        // A pose that does not compare equal to itself (NaN) is checked again every time.
        c->poseChainLength = sameExact(p, c->lastPos) && sameExact(q, c->lastRot) ? readChain(c->poseChain, t) : 0;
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
        if (!b->body->isActive()) {
            b->simPos = b->writtenPos;
            b->simRot = b->writtenRot;
            continue;
        }
        Vec3 p;
        Quat q;
        objectPoseOf(*b, p, q);
        t.setPosition(p);
        t.setRotation(q);
        b->writtenPos = t.position();
        b->writtenRot = t.rotation();
        b->simPos = p;
        b->simRot = q;
    }
}

// ---- interpolation ------------------------------------------------------------------------------

namespace {

bool holdsWritten(const BodyRecord& b) {
    const Transform& t = b.comp->transform();
    return sameExact(t.position(), b.writtenPos) && sameExact(t.rotation(), b.writtenRot);
}

}  // namespace

void PhysicsWorld::beforeFixedStep() {
    // Back to the simulated poses, with the same writes the step made, so that fixedUpdate and
    // the step read exactly what they would have read without interpolation. A transform
    // that code set since it was shown keeps the new pose: the step moves the body there.
    shownFraction_ = 1;
    for (BodyRecord* b : bodies_) {
        if (!b->shown) continue;
        b->shown = false;
        if (!holdsWritten(*b)) continue;
        Transform& t = b->comp->transform();
        t.setPosition(b->simPos);
        t.setRotation(b->simRot);
        b->writtenPos = t.position();
        b->writtenRot = t.rotation();
    }
}

void PhysicsWorld::afterFixedSteps(float fraction) {
    shownFraction_ = fraction;
    for (BodyRecord* b : bodies_) {
        bool keep = b->interpolated() && b->body->isActive();
        if (b->shown && !holdsWritten(*b)) {
            // Moved by code since it was shown: that pose stands, unblended, until the next step.
            b->shown = false;
            b->stepped = false;
            continue;
        }
        if (!keep) {
            if (b->shown) {
                Transform& t = b->comp->transform();
                t.setPosition(b->simPos);
                t.setRotation(b->simRot);
                b->writtenPos = t.position();
                b->writtenRot = t.rotation();
                b->shown = false;
            }
            continue;
        }
        Transform& t = b->comp->transform();
        t.setPosition(Vec3::lerp(b->prevPos, b->simPos, fraction));
        t.setRotation(Quat::lerp(b->prevRot, b->simRot, fraction));
        b->writtenPos = t.position();
        b->writtenRot = t.rotation();
        b->shown = true;
    }
}

// ---- step ---------------------------------------------------------------------------------------

void PhysicsWorld::fixedStep(float dt) {
    if (dt <= 0) return;
    prepare();
    // The poses the step starts from, for interpolated bodies.
    for (BodyRecord* b : bodies_) {
        b->prevPos = b->writtenPos;
        b->prevRot = b->writtenRot;
        for (WheelRecord* w : b->wheels) w->prevSuspensionLength = w->suspensionLength;
    }
    // Wheels push before Bullet integrates, so that a car at rest reads zero velocity and the
    // suspension sees this step's gravity; the rays see the poses the step starts from.
    for (BodyRecord* b : bodies_)
        if (b->vehicle && b->inWorld) b->vehicle->updateAction(world_.get(), dt);
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    writeBodiesOut();
    for (BodyRecord* b : bodies_) b->stepped = b->inWorld;
    // Queries after the step must see the bodies where they are now.
    for (BodyRecord* b : bodies_)
        if (b->inWorld && b->body->isActive()) world_->updateSingleAabb(b->body.get());
    collectContacts();
    deliverEvents();
}

}  // namespace engine
