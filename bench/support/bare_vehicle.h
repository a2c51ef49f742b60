// The bare baseline of the vehicle benchmarks: a Bullet world of its own with plain
// btRaycastVehicle cars (Bullet's own suspension and friction, no engine layer). Each bench
// describes its car (body, mass, centre of mass, wheels) and drives the cars with the least
// controller it needs. This is one of the few places outside src/engine that includes Bullet:
// it is what our layer is measured against.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace bare {

/// A car as the baseline builds it: a box body over four wheels, all in metres and kilograms.
struct CarDesc {
    float mass = 1350;
    btVector3 halfExtents{0.9f, 0.375f, 2.15f};  ///< of the body box
    float bodyLift = 0.275f;   ///< the box's centre above the centre of mass
    float comHeight = 0.42f;   ///< the centre of mass above the ground point the car is placed at
    float wheelX = 0.78f;      ///< half the track
    float wheelY = 0.02f;      ///< mounting height above the centre of mass
    float wheelZ = 1.3f;       ///< half the wheelbase
    float wheelRadius = 0.34f;
    float suspensionRest = 0.19f;
};

/// A Bullet world with static shapes and raycast vehicles, stepped as the engine steps: one
/// fixed step per call.
struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;   ///< owned here
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btDefaultVehicleRaycaster raycaster{&world};
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

    World() { world.setGravity(btVector3(0, -9.81f, 0)); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& s : statics) world.removeCollisionObject(s.get());
    }

    /// A static solid owned by this world (a mass-0 rigid body, as Bullet's demos make them).
    btRigidBody& addStatic(btCollisionShape* shape, const btTransform& at) {
        shapes.emplace_back(shape);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform = at;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    }
    btRigidBody& addStatic(btCollisionShape* shape, btVector3 at) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        return addStatic(shape, t);
    }
    /// A static object over a shape that someone else owns and keeps alive longer than this world.
    void addSharedStatic(const btCollisionShape* shape, const btTransform& at) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(const_cast<btCollisionShape*>(shape));
        o->setWorldTransform(at);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.push_back(std::move(o));
    }

    /// A car standing on `ground` with its nose turned `yaw` radians about the vertical.
    btRaycastVehicle& addCar(const CarDesc& d, btVector3 ground, float yaw) {
        auto* compound = new btCompoundShape();
        auto* box = new btBoxShape(d.halfExtents);
        shapes.emplace_back(box);
        shapes.emplace_back(compound);
        btTransform local;
        local.setIdentity();
        local.setOrigin(btVector3(0, d.bodyLift, 0));
        compound->addChildShape(local, box);
        btVector3 inertia;
        compound->calculateLocalInertia(d.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, compound, inertia);
        info.m_startWorldTransform.setOrigin(ground + btVector3(0, d.comHeight, 0));
        info.m_startWorldTransform.setRotation(btQuaternion(btVector3(0, 1, 0), yaw));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 28;
        tuning.m_suspensionDamping = 3;
        tuning.m_suspensionCompression = 2.5f;
        tuning.m_frictionSlip = 1.2f;
        tuning.m_maxSuspensionForce = 60000;
        auto v = std::make_unique<btRaycastVehicle>(tuning, body, &raycaster);
        v->setCoordinateSystem(0, 1, 2);
        for (int w = 0; w < 4; ++w) {
            btVector3 p(w % 2 ? d.wheelX : -d.wheelX, d.wheelY, w < 2 ? d.wheelZ : -d.wheelZ);
            btWheelInfo& wi = v->addWheel(p, btVector3(0, -1, 0), btVector3(-1, 0, 0), d.suspensionRest, d.wheelRadius,
                                          tuning, w < 2);
            wi.m_rollInfluence = 0.15f;
        }
        world.addVehicle(v.get());
        vehicles.push_back(std::move(v));
        return *vehicles.back();
    }

    void step(float dt) { world.stepSimulation(dt, 0, dt); }
};

/// The least steering: front wheels turned towards `goal` (clamped), rear wheels pushed with
/// `force` newtons while slower than `maxKmh`.
inline void steerAt(btRaycastVehicle& v, btVector3 goal, float maxKmh, float force) {
    const btTransform& t = v.getChassisWorldTransform();
    btVector3 to = goal - t.getOrigin();
    to.setY(0);
    btVector3 local = t.getBasis().transpose() * to;
    float steer = std::clamp(static_cast<float>(std::atan2(local.x(), local.z())), -0.6f, 0.6f);
    float push = static_cast<float>(v.getCurrentSpeedKmHour()) < maxKmh ? force : 0.0f;
    for (int w = 0; w < 2; ++w) v.setSteeringValue(steer, w);
    for (int w = 2; w < 4; ++w) v.applyEngineForce(push, w);
}

}  // namespace bare
