// Rays: ray and shape queries, and the ray caster of the wheels.
#include "engine/physics/physics_internal.h"
#include "engine/physics/query_batch.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

namespace engine {

using namespace detail;
using namespace physics_impl;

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
    /// As run, over broadphase leaves gathered beforehand (in the order the tree's ray walk
    /// meets them): each is tested as that walk tests it, so the same ones are processed in
    /// the same order.
    void runOver(const std::vector<const btDbvtNode*>& leaves) {
        for (const btDbvtNode* leaf : leaves) {
            btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
            btScalar tmin = 1;
            if (btRayAabb2(from_, m_rayDirectionInverse, m_signs, bounds, tmin, 0, m_lambda_max))
                process(static_cast<const btBroadphaseProxy*>(leaf->data));
        }
    }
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
        if (r->kind == RecordKind::TriggerGroup) return hitTriggers && (layerMask & r->group) != 0;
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

/// Whether a wheel of `self` may stand on `o`: what the car collides with, never the car itself
/// nor triggers.
bool wheelMayHit(const btCollisionObject* o, const BodyRecord* self) {
    if (!o->hasContactResponse()) return false;
    RecordBase* r = recordOf(o);
    if (r && ownerOf(r) == self) return false;
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    return p && (p->m_collisionFilterGroup & self->mask) && (self->group & p->m_collisionFilterMask);
}

/// Wheel rays: what the car collides with, never the car itself nor triggers.
class WheelRay final : public RayTraversal {
public:
    WheelRay(const btVector3& from, const btVector3& to, const BodyRecord* self) : RayTraversal(from, to, true), self_(self) {}
    const btCollisionObject* hit = nullptr;
    int child = -1;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};

protected:
    bool accept(const btCollisionObject* o) override { return wheelMayHit(o, self_); }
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
    if (queryBatch_ == 0) prepareQuery();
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

void PhysicsWorld::beginQueryBatch() {
    if (queryBatch_++ == 0) prepareQuery();
}

void PhysicsWorld::endQueryBatch() {
    if (queryBatch_ > 0) --queryBatch_;
}

QueryBatch::QueryBatch() { PhysicsWorld::get().beginQueryBatch(); }
QueryBatch::~QueryBatch() { PhysicsWorld::get().endQueryBatch(); }

void WheelRaycaster::beginCar(btScalar reach) {
    gathered_ = false;
    if (world_->getBroadphase() != broadphase_) {
        broadphase_ = world_->getBroadphase();
        tree_ = dynamic_cast<btDbvtBroadphase*>(world_->getBroadphase());
    }
    btDbvtBroadphase* tree = tree_;
    const btBroadphaseProxy* own = self_->body ? self_->body->getBroadphaseHandle() : nullptr;
    if (!tree || !own || !(reach >= 0) || reach > btScalar(50)) return;
    btVector3 margin(reach + btScalar(0.1), reach + btScalar(0.1), reach + btScalar(0.1));
    boxMin_ = own->m_aabbMin - margin;
    boxMax_ = own->m_aabbMax + margin;
    btDbvtVolume box = btDbvtVolume::FromMM(boxMin_, boxMax_);
    candidates_.clear();
    // The walk of btDbvt's ray test: the dynamic set, then the fixed one, depth first with the
    // second child first; a leaf the ray can reach lies in the box, and so do its parents.
    for (const btDbvt& set : tree->m_sets) {
        if (!set.m_root) continue;
        stack_.clear();
        stack_.push_back(set.m_root);
        while (!stack_.empty()) {
            const btDbvtNode* node = stack_.back();
            stack_.pop_back();
            if (!Intersect(node->volume, box)) continue;
            if (node->isinternal()) {
                stack_.push_back(node->childs[0]);
                stack_.push_back(node->childs[1]);
            } else if (wheelMayHit(static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject),
                                   self_)) {
                // What no wheel ray would take is left out now rather than refused by each.
                candidates_.push_back(node);
            }
        }
    }
    gathered_ = true;
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    WheelRay ray(from, to, self_);
    // The gathered leaves serve a ray well inside the box; any other walks the tree.
    btVector3 slack(btScalar(0.05), btScalar(0.05), btScalar(0.05));
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    lo -= slack;
    hi += slack;
    bool inside = gathered_ && boxMin_.x() <= lo.x() && boxMin_.y() <= lo.y() && boxMin_.z() <= lo.z() &&
                  hi.x() <= boxMax_.x() && hi.y() <= boxMax_.y() && hi.z() <= boxMax_.z();
    if (inside) ray.runOver(candidates_);
    else ray.run(world_);
    lastHit = ray.hit;
    lastChild = ray.child;
    if (!ray.hit) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, ray.fraction);
    result.m_hitNormalInWorld = ray.normal;
    result.m_distFraction = ray.fraction;
    return const_cast<btCollisionObject*>(ray.hit);
}

}  // namespace engine
