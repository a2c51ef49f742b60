// One physics step of N cars on the test track: ours (car controller, wheel colliders, tyre
// model, AI driver, contact events, transform sync, wheel posing) against the same number of
// bare Bullet raycast vehicles on the same track in a world of their own, each with the
// least driver that keeps it on the loop. Goal: ours within 2x of bare.
//
// BM_OurCars/N      Engine::frame(0.02 s): exactly one fixed step, with every frame phase
// BM_BareVehicles/N btDiscreteDynamicsWorld::stepSimulation of N btRaycastVehicle
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/test_track.h"
#include "platform/engine.h"

namespace {

using namespace engine;

/// Spots round the loop, spread evenly, with the heading towards the next waypoint.
std::vector<std::pair<Vec3, float>> startSpots(const WaypointsContainer& loop, int n) {
    std::vector<std::pair<Vec3, float>> out;
    int count = loop.count();
    for (int i = 0; i < n; ++i) {
        float along = static_cast<float>(i) * count / n;
        int a = static_cast<int>(along);
        float f = along - a;
        Vec3 pa = loop.waypoint(a)->transform().position();
        Vec3 pb = loop.waypoint(a + 1)->transform().position();
        Vec3 p = Vec3::lerp(pa, pb, f);
        Vec3 d = pb - pa;
        out.push_back({p, std::atan2(d.x, d.z) * mathf::Rad2Deg});
    }
    return out;
}

void BM_OurCars(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Engine::reset();
    auto track = test_track::build();
    int i = 0;
    for (auto [p, yaw] : startSpots(*track.loop, n)) {
        CarSettings s;
        s.name = "Car" + std::to_string(i);
        s.aiDriver = true;
        s.position = p;
        s.rotation = Quat::euler(0, yaw, 0);
        GameObject& g = buildCar(s);
        auto* ai = g.getComponent<AIDriver>();
        ai->waypointsContainer = Ref<WaypointsContainer>(track.loop);
        ai->currentWaypoint = static_cast<int>(static_cast<float>(i) * track.loop->count() / n) + 1;
        ai->limitSpeed = true;
        ai->maximumSpeed = 80;  // a pack that keeps its spacing
        ++i;
    }
    Engine::runFrames(100, 0.02f);
    std::int64_t steps0 = Physics::stepCount();
    for (auto _ : state) Engine::frame(0.02f);
    state.counters["steps/iter"] = static_cast<double>(Physics::stepCount() - steps0) / static_cast<double>(state.iterations());
    state.counters["us/car"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Engine::reset();
}
BENCHMARK(BM_OurCars)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

// ---- bare Bullet ---------------------------------------------------------------------------------

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btDefaultVehicleRaycaster raycaster{&world};
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    std::vector<Vec3> loop;
    std::vector<int> target;

    btRigidBody& addStatic(btCollisionShape* shape, btVector3 at) {
        shapes.emplace_back(shape);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    BareWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }

    ~BareWorld() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    /// The test track's plane, ramp and wall.
    void track() {
        addStatic(new btBoxShape(btVector3(1200, 0.5f, 1200)), btVector3(0, -0.5f, 0));
        auto* ramp = new btConvexHullShape();
        for (btVector3 p : {btVector3(-5, 0, 0), btVector3(5, 0, 0), btVector3(-5, 0, 14), btVector3(5, 0, 14),
                            btVector3(-5, 2.4f, 14), btVector3(5, 2.4f, 14)})
            ramp->addPoint(p);
        addStatic(ramp, btVector3(-120, 0, 100));
        addStatic(new btBoxShape(btVector3(12, 1.5f, 0.5f)), btVector3(120, 1.5f, 80));
    }

    /// A car like the builder's: 1350 kg, a 1.8 x 0.75 x 4.3 m body over four wheels.
    void car(Vec3 at, float yaw, int firstTarget) {
        auto* compound = new btCompoundShape();
        auto* box = new btBoxShape(btVector3(0.9f, 0.375f, 2.15f));
        shapes.emplace_back(box);
        shapes.emplace_back(compound);
        btTransform local;
        local.setIdentity();
        local.setOrigin(btVector3(0, 0.695f - 0.42f, 0));  // the body above a low centre of mass
        compound->addChildShape(local, box);
        btVector3 inertia;
        compound->calculateLocalInertia(1350, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1350, nullptr, compound, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y + 0.42f, at.z));
        info.m_startWorldTransform.setRotation(btQuaternion(btVector3(0, 1, 0), yaw * mathf::Deg2Rad));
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
            btVector3 p((w % 2 ? 0.78f : -0.78f), 0.44f - 0.42f, (w < 2 ? 1.3f : -1.3f));
            btWheelInfo& wi = v->addWheel(p, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.19f, 0.34f, tuning, w < 2);
            wi.m_rollInfluence = 0.15f;
        }
        world.addVehicle(v.get());
        vehicles.push_back(std::move(v));
        target.push_back(firstTarget);
    }

    /// The least driver: steer at the next waypoint, hold about 80 km/h.
    void drive() {
        for (size_t i = 0; i < vehicles.size(); ++i) {
            btRaycastVehicle& v = *vehicles[i];
            const btTransform& t = v.getChassisWorldTransform();
            btVector3 p = t.getOrigin();
            Vec3 goal = loop[target[i] % loop.size()];
            btVector3 to(goal.x - p.x(), 0, goal.z - p.z());
            if (to.length() < 12) ++target[i];
            btVector3 local = t.getBasis().transpose() * to;
            float steer = mathf::clamp(static_cast<float>(std::atan2(local.x(), local.z())), -0.6f, 0.6f);
            float kmh = static_cast<float>(v.getCurrentSpeedKmHour());
            float force = kmh < 80 ? 3500.0f : 0.0f;
            for (int w = 0; w < 2; ++w) v.setSteeringValue(steer, w);
            for (int w = 2; w < 4; ++w) v.applyEngineForce(force, w);
        }
    }
};

void BM_BareVehicles(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    // The loop's geometry comes from the same track builder.
    Engine::reset();
    auto track = test_track::build();
    auto bare = std::make_unique<BareWorld>();
    bare->track();
    for (int i = 0; i < track.loop->count(); ++i) bare->loop.push_back(track.loop->waypoint(i)->transform().position());
    int i = 0;
    for (auto [p, yaw] : startSpots(*track.loop, n)) {
        bare->car(p, yaw, static_cast<int>(static_cast<float>(i) * track.loop->count() / n) + 1);
        ++i;
    }
    Engine::reset();
    for (int k = 0; k < 100; ++k) {
        bare->drive();
        bare->world.stepSimulation(0.02f, 0, 0.02f);
    }
    for (auto _ : state) {
        bare->drive();
        bare->world.stepSimulation(0.02f, 0, 0.02f);
    }
    state.counters["us/car"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareVehicles)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
