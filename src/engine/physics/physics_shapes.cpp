// Shapes: the Bullet shape of each collider and the collision filters of layers.
#include "engine/physics/physics_internal.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>

namespace engine {

using namespace detail;
using namespace physics_impl;

// ---- shapes -----------------------------------------------------------------------------------

void PhysicsWorld::rebuildShape(ColliderRecord& c) {
    c.shapeDirty = false;
    Collider& col = *c.comp;
    Vec3 s = col.transform().lossyScale();
    // Sizes use the absolute scale, while centres use the signed one so that mirroring moves them
    // to the other side. With an x scale of -2, a box of size 1 centred at 0.5 gets half extent 1
    // and centre -1.
    Vec3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    c.lastScale = s;
    c.poseChainLength = 0;
    float maxScale = std::max({as.x, as.y, as.z});
    std::unique_ptr<btCollisionShape> shape;
    c.mesh.reset();
    c.localCenter = {};
    if (auto* box = dynamic_cast<BoxCollider*>(&col)) {
        Vec3 half = Vec3::scale(box->size(), as) * 0.5f;
        // Keeps a flat or zero-scaled box from degenerating: each side is at least 0.002 long.
        half = Vec3::max(half, Vec3{0.001f, 0.001f, 0.001f});
        shape = std::make_unique<btBoxShape>(toBt(half));
        // Bullet's box keeps its margin inside the extents; a thin margin keeps small boxes sharp.
        shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.2f));
        c.localCenter = Vec3::scale(box->center(), s);
        // The volumes set here serve as weights for the automatic centre of mass in
        // rebuildCompound.
        c.volume = 8 * half.x * half.y * half.z;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&col)) {
        // A sphere cannot be stretched, so the largest axis scale sets the radius.
        float r = std::max(sphere->radius() * maxScale, 0.001f);
        shape = std::make_unique<btSphereShape>(r);
        c.localCenter = Vec3::scale(sphere->center(), s);
        c.volume = 4.18879f * r * r * r;
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&col)) {
        int axis = cap->direction();
        float along = axis == 0 ? as.x : axis == 1 ? as.y : as.z;
        float across = axis == 0 ? std::max(as.y, as.z) : axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y);
        float r = std::max(cap->radius() * across, 0.001f);
        // Bullet's capsule height leaves out the round ends. Height 2 with radius 0.5 gives a
        // straight part of 1; a capsule shorter than its two ends gets 0 and becomes a sphere.
        float h = std::max(cap->height() * along - 2 * r, 0.0f);
        if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, h);
        else if (axis == 1) shape = std::make_unique<btCapsuleShape>(r, h);
        else shape = std::make_unique<btCapsuleShapeZ>(r, h);
        c.localCenter = Vec3::scale(cap->center(), s);
        c.volume = 3.14159f * r * r * (h + 4.0f / 3.0f * r);
    } else if (auto* mc = dynamic_cast<MeshCollider*>(&col)) {
        const auto& verts = mc->vertices();
        const auto& tris = mc->triangles();
        // Bullet's triangle mesh shape is for static objects, so a mesh with an owner becomes a
        // hull whether or not it is marked convex. This is why c.owner must be set before the
        // shape is built.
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
            // Passing false puts off the bounds update for each point; the one recalculation after
            // the loop covers them together.
            for (Vec3 v : verts) h->addPoint(toBt(Vec3::scale(v, s)), false);
            h->recalcLocalAabb();
            h->setMargin(0.01f);
            shape = std::move(h);
        } else if (!hull && tris.size() >= 3) {
            // The triangle shape keeps a pointer to this data without owning it, so the record
            // holds it for as long as the shape is used.
            c.mesh = std::make_unique<btTriangleMesh>();
            int n = static_cast<int>(verts.size());
            // An incomplete triangle at the end is ignored: 7 indices give two triangles.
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
        // Reached for a hull without vertices or a mesh without a usable triangle. The empty shape
        // collides with nothing but keeps c.shape non-null for the code that attaches it.
        if (!shape) shape = std::make_unique<btEmptyShape>();
    } else {
        shape = std::make_unique<btEmptyShape>();
    }
    // A body's compound points at the old shape: it is rebuilt before the old one goes.
    if (c.owner && !col.isTrigger()) c.owner->compoundDirty = true;
    if (c.object) c.object->setCollisionShape(shape.get());
    // After the swap the local variable holds the old shape until the function returns, which
    // leaves time to redirect the child pointers below before it is destroyed.
    std::swap(c.shape, shape);
    if (c.owner && !col.isTrigger() && c.childIndex >= 0) {
        // Point the compound child at the new shape now; the rebuild that follows fixes the rest.
        btCompoundShape& cs = *c.owner->compound;
        if (c.childIndex < cs.getNumChildShapes()) cs.getChildList()[c.childIndex].m_childShape = c.shape.get();
    }
    // rebuildTriggerGroups resets childIndex before it calls here, so this runs just for a shape
    // rebuilt while its group is in use.
    if (c.triggerGroup && c.childIndex >= 0) {
        // The same for a trigger group, rebuilt before the next step.
        btCompoundShape& cs = *c.triggerGroup->shape;
        if (c.childIndex < cs.getNumChildShapes()) cs.getChildList()[c.childIndex].m_childShape = c.shape.get();
        if (c.owner) c.owner->triggerGroupsDirty = true;
        structureDirty_ = true;
    }
    // An own object in the world needs its broadphase bounds refreshed, as the new shape may be
    // larger or smaller.
    if (c.object && c.inWorld) world_->updateSingleAabb(c.object.get());
}

// Bullet copies group and mask into the broadphase when an object is added, so new values take
// effect by removing and adding it. The object must already be in the world.
void PhysicsWorld::readdObject(btCollisionObject* o, int group, int mask) {
    // Rigid bodies go through their own calls because the dynamics world also keeps lists of them;
    // upcast gives null for a plain collision object.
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
    // Nothing changed for Bullet, so the costly removal and adding is skipped.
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
        // Every kind other than Body is treated as a collider here, so a trigger group record must
        // not be passed in. For a collider on a body inWorld is false, and just the stored values
        // change.
        auto& c = static_cast<ColliderRecord&>(r);
        if (c.inWorld) readdObject(c.object.get(), group, mask);
    }
}

}  // namespace engine
