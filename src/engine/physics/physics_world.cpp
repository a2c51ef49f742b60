// The physics world's life: the pair filter, the instance, creating and resetting Bullet's world.
//
// The world is split by what it does: physics_world.cpp (life) | physics_registration.cpp
// (bodies, colliders, wheels and their property changes) | physics_structure.cpp (which
// collider belongs to which body, compounds, mass) | physics_shapes.cpp (Bullet shapes and
// collision filters) | physics_sync.cpp (transforms in and out, the step) |
// physics_contacts.cpp (contact pairs and event delivery) | physics_rays.cpp (queries and
// wheel rays).
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace detail;
using namespace physics_impl;

namespace {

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

PhysicsWorld* instance = nullptr;

}  // namespace

// ---- world life -------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::get() {
    if (!instance) {
        // Never destroyed: objects may still be torn down at process exit.
        instance = new PhysicsWorld();
        Engine::addSystem(instance, SystemOrder::Physics);
    }
    return *instance;
}

PhysicsWorld* PhysicsWorld::peek() { return instance; }

PhysicsWorld::PhysicsWorld() {
    for (int& m : matrix_) m = ~0;
    create();
}

PhysicsWorld::~PhysicsWorld() { destroyBullet(); }

void PhysicsWorld::create() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    {
        // New overlaps are found once a step, tree against tree, rather than by a walk of both
        // trees for every leaf that moved: cheaper with many moving objects. The same overlaps
        // are found (and processed in sorted order); pairs that ended go sooner.
        auto tree = std::make_unique<btDbvtBroadphase>();
        tree->m_deferedcollide = true;
        broadphase_ = std::move(tree);
    }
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
            removeTriggerGroups(*b);
            b->triggerGroupsDirty = !b->triggers.empty();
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
    shownFraction_ = 1;
    queryBatch_ = 0;
    create();
}

}  // namespace engine
