// One frame of a headless police pursuit on Hard at the top level: the player's car (driven
// round the loop by the computer), the 22 police cars of that level chasing it, every game
// script of the drive (director, screens, fuel, damage, sensors), AI, physics and contacts; and
// beside it the same number of bare Bullet raycast vehicles in a world of their own with the
// least chase controller (one drives the loop, the others steer at it). Goals: the pursuit
// within 2x of the bare cost, and its frame within 3 % of a 60 fps budget (0.5 ms).
//
// BM_PursuitFrame       Engine::frame(0.02 s): exactly one physics step, with every frame phase
// BM_BareChase/N        btDiscreteDynamicsWorld::stepSimulation of N btRaycastVehicle
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "content/drive_content.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "pursuit/PolicePursuitManager.h"
#include "state/GameManager.h"

namespace {

using namespace engine;

int policeCars() {
    GameObject* holder = GameObject::find("PoliceHolder");
    return holder ? holder->transform().childCount() : 0;
}

/// A Hard pursuit in the city loop brought to the top level; false when it did not get there.
bool setUpPursuit() {
    Engine::reset();
    Paths::setAssetDir(VANTORI_ASSET_DIR);
    content::registerDriveContent();
    GameManager::Instance().gameType = Enums::GameType::Pursuit;
    GameManager::Instance().setPursuitType(Enums::PursuitType::Hard);
    PolicePursuitManager::Instance().init();
    SceneManager::loadSceneAsync("game");
    if (!Engine::runUntil([] { return GameManager::Instance().pursuitLevelTimer; }, 60 * 30, 1.0f / 60.0f)) return false;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    run.carHealth = 1e9f;  // the run must last the measurement
    // The computer drives the player's car round the loop.
    if (CarController* car = VehiclePackage::activePlayerVehicle()) {
        auto& ai = car->gameObject().addComponent<AIDriver>();
        ai.waypointsContainer = Ref<WaypointsContainer>(findObjectOfType<WaypointsContainer>());
        ai.targetTag.clear();
        ai.currentWaypoint = 4;
    }
    for (int level = 0; level < 6; ++level) {
        run.passedLevel();
        Engine::runFrames(12, 1.0f / 60.0f);  // the new police cars come 0.1 s later
    }
    run.timerTime = 1e9f;  // no further level: the count stays that of the top level
    Engine::runFrames(300, 0.02f);
    return run.currentLevel == 6 && policeCars() == 22;
}

void BM_PursuitFrame(benchmark::State& state) {
    if (!setUpPursuit()) {
        state.SkipWithError("the pursuit did not reach the top level with 22 police cars");
        return;
    }
    std::int64_t steps0 = Physics::stepCount();
    for (auto _ : state) Engine::frame(0.02f);
    state.counters["cars"] = 1 + policeCars();
    state.counters["steps/iter"] = static_cast<double>(Physics::stepCount() - steps0) / static_cast<double>(state.iterations());
    // Share of a 60 fps frame (16.67 ms) that one frame takes, in percent.
    state.counters["budget%"] = benchmark::Counter(1.0 / 6000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
    Engine::reset();
}
BENCHMARK(BM_PursuitFrame)->Unit(benchmark::kMicrosecond);

// ---- bare Bullet ------------------------------------------------------------------------------------

struct BareChase {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btDefaultVehicleRaycaster raycaster{&world};
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    std::vector<btVector3> loop;
    int target = 1;

    BareChase() {
        world.setGravity(btVector3(0, -9.81f, 0));
        auto* ground = new btBoxShape(btVector3(400, 0.5f, 300));
        shapes.emplace_back(ground);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, ground);
        info.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        for (btVector3 c : {btVector3(-240, 0, -140), btVector3(240, 0, -140), btVector3(240, 0, 140), btVector3(-240, 0, 140)})
            loop.push_back(c);
    }
    ~BareChase() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    /// A car like the pursuit's: 1500 kg, a 1.84 x 0.72 x 4.7 m body over four wheels.
    void car(btVector3 at) {
        auto* compound = new btCompoundShape();
        auto* box = new btBoxShape(btVector3(0.92f, 0.36f, 2.35f));
        shapes.emplace_back(box);
        shapes.emplace_back(compound);
        btTransform local;
        local.setIdentity();
        local.setOrigin(btVector3(0, 0.3f, 0));
        compound->addChildShape(local, box);
        btVector3 inertia;
        compound->calculateLocalInertia(1500, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1500, nullptr, compound, inertia);
        info.m_startWorldTransform.setOrigin(at + btVector3(0, 0.45f, 0));
        info.m_startWorldTransform.setRotation(btQuaternion(btVector3(0, 1, 0), 3.14159265f * 0.5f));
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
            btVector3 p((w % 2 ? 0.79f : -0.79f), 0.0f, (w < 2 ? 1.4f : -1.4f));
            btWheelInfo& wi = v->addWheel(p, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.18f, 0.34f, tuning, w < 2);
            wi.m_rollInfluence = 0.15f;
        }
        world.addVehicle(v.get());
        vehicles.push_back(std::move(v));
    }

    void steerAt(btRaycastVehicle& v, btVector3 goal, float maxKmh) {
        const btTransform& t = v.getChassisWorldTransform();
        btVector3 to = goal - t.getOrigin();
        to.setY(0);
        btVector3 local = t.getBasis().transpose() * to;
        float steer = mathf::clamp(static_cast<float>(std::atan2(local.x(), local.z())), -0.6f, 0.6f);
        float force = static_cast<float>(v.getCurrentSpeedKmHour()) < maxKmh ? 4000.0f : 0.0f;
        for (int w = 0; w < 2; ++w) v.setSteeringValue(steer, w);
        for (int w = 2; w < 4; ++w) v.applyEngineForce(force, w);
    }

    /// The least chase: the first car drives the loop, every other steers at it.
    void drive() {
        btRaycastVehicle& lead = *vehicles[0];
        btVector3 p = lead.getChassisWorldTransform().getOrigin();
        btVector3 goal = loop[static_cast<std::size_t>(target) % loop.size()];
        if ((goal - p).length() < 14) ++target;
        steerAt(lead, goal, 90);
        for (std::size_t i = 1; i < vehicles.size(); ++i) steerAt(*vehicles[i], p, 120);
    }
};

void BM_BareChase(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto bare = std::make_unique<BareChase>();
    bare->car(btVector3(-120, 0, -140));
    for (int i = 1; i < n; ++i)
        bare->car(btVector3(-160.0f - 10.0f * static_cast<float>(i / 4), 0, -146.0f + 4.0f * static_cast<float>(i % 4)));
    for (int k = 0; k < 300; ++k) {
        bare->drive();
        bare->world.stepSimulation(0.02f, 0, 0.02f);
    }
    for (auto _ : state) {
        bare->drive();
        bare->world.stepSimulation(0.02f, 0, 0.02f);
    }
    state.counters["cars"] = n;
}
BENCHMARK(BM_BareChase)->Arg(23)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
