// One frame of a headless police pursuit on Hard at the top level: the player's car (driven
// round the loop by the computer), the 22 police cars of that level chasing it, every game
// script of the drive (director, screens, fuel, damage, sensors), AI (with its look-ahead
// rays), physics and contacts; and beside it the same number of bare Bullet raycast vehicles
// in a world of their own with the least chase controller (one drives a loop, the others
// steer straight at it, no rays of their own). Goals: the pursuit within 2x of the bare cost,
// and its frame within 3 % of a 60 fps budget (0.5 ms).
//
// Every benchmark measures the same window: kFrames fixed steps (60 s of game time) after the
// same warm-up, so each run measures the same frames and the runs compare (a pursuit's cost
// swings with its phase: driving apart, then the police boxing the player in).
//
// BM_PursuitFrame            Engine::frame(0.02 s): exactly one physics step, with every frame phase;
//                            it prints a hash of every car's body pose after the window, the
//                            same in every run and unchanged by work that only makes it faster
// BM_BareChase               23 btRaycastVehicle on flat ground (one box), stepped once a frame
// BM_BareChaseInPursuitWorld the same cars in a Bullet-only world over the pursuit city's own
//                            static collision shapes, started where the pursuit's cars are and
//                            led round the pursuit's loop: Bullet's broadphase and contacts
//                            against the city are then part of the baseline too
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "content/drive_content.h"
#include "engine/physics/physics_world.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "pursuit/PolicePursuitManager.h"
#include "state/GameManager.h"
#include "support/bare_vehicle.h"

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

constexpr int kFrames = 3000;  ///< measured steps of 0.02 s
constexpr int kRuns = 5;

/// The fastest repetition: the least disturbed by other work on the machine.
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

/// Manifolds with at least one contact point: how much touching the step resolves.
int touching(btDiscreteDynamicsWorld& w) {
    int n = 0;
    btDispatcher* d = w.getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) n += d->getManifoldByIndexInternal(i)->getNumContacts() > 0;
    return n;
}

/// FNV-1a over the exact bits of the pose and velocity of every car's body (player first).
std::uint64_t poseHash() {
    std::vector<GameObject*> cars;
    if (CarController* player = VehiclePackage::activePlayerVehicle()) cars.push_back(&player->gameObject());
    if (GameObject* holder = GameObject::find("PoliceHolder"))
        for (int i = 0; i < holder->transform().childCount(); ++i) cars.push_back(&holder->transform().child(i)->gameObject());
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        std::uint32_t b = std::bit_cast<std::uint32_t>(f);
        for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 0xffu)) * 1099511628211ull;
    };
    for (GameObject* g : cars)
        if (auto* rb = g->getComponent<Rigidbody>()) {
            Vec3 p = rb->position(), v = rb->velocity();
            Quat q = rb->rotation();
            for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z}) mix(f);
        }
    return h;
}

/// Share of a 60 fps frame (16.67 ms) that one iteration takes, in percent.
benchmark::Counter budgetPercent() {
    return benchmark::Counter(1.0 / 6000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PursuitFrame(benchmark::State& state) {
    if (!setUpPursuit()) {
        state.SkipWithError("the pursuit did not reach the top level with 22 police cars");
        return;
    }
    std::int64_t steps0 = Physics::stepCount();
    btDiscreteDynamicsWorld& world = *PhysicsWorld::get().bullet();
    double touches = 0;
    std::int64_t frame = 0, samples = 0;
    for (auto _ : state) {
        Engine::frame(0.02f);
        if (++frame % 16 == 0) {
            touches += touching(world);
            ++samples;
        }
    }
    std::fprintf(stderr, "pursuit poses after %lld steps: %016llx\n", static_cast<long long>(Physics::stepCount() - steps0),
                 static_cast<unsigned long long>(poseHash()));
    state.counters["cars"] = 1 + policeCars();
    state.counters["steps/iter"] = static_cast<double>(Physics::stepCount() - steps0) / static_cast<double>(state.iterations());
    state.counters["touching"] = samples ? touches / static_cast<double>(samples) : 0.0;
    state.counters["budget%"] = budgetPercent();
    Engine::reset();
}
BENCHMARK(BM_PursuitFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames)->Repetitions(kRuns)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly();

// ---- bare Bullet ------------------------------------------------------------------------------------

/// A car like the pursuit's: 1500 kg, a 1.84 x 0.72 x 4.7 m body over four wheels.
bare::CarDesc pursuitCar() {
    bare::CarDesc d;
    d.mass = 1500;
    d.halfExtents = btVector3(0.92f, 0.36f, 2.35f);
    d.bodyLift = 0.3f;
    d.comHeight = 0.45f;
    d.wheelX = 0.79f;
    d.wheelY = 0.0f;
    d.wheelZ = 1.4f;
    d.wheelRadius = 0.34f;
    d.suspensionRest = 0.18f;
    return d;
}

/// The least chase: the first car drives a loop, every other steers at it.
struct BareChase {
    bare::World world;
    std::vector<btVector3> loop;
    std::size_t target = 1;
    float passRadius = 14;

    void drive() {
        btRaycastVehicle& lead = *world.vehicles[0];
        btVector3 p = lead.getChassisWorldTransform().getOrigin();
        btVector3 goal = loop[target % loop.size()];
        if ((goal - p).length() < passRadius) ++target;
        bare::steerAt(lead, goal, 90, 4000);
        for (std::size_t i = 1; i < world.vehicles.size(); ++i) bare::steerAt(*world.vehicles[i], p, 120, 4000);
    }
    void frame() {
        drive();
        world.step(0.02f);
    }
};

void measureBare(benchmark::State& state, BareChase& bare) {
    for (int k = 0; k < 300; ++k) bare.frame();
    double touches = 0;
    std::int64_t frame = 0, samples = 0;
    for (auto _ : state) {
        bare.frame();
        if (++frame % 16 == 0) {
            touches += touching(bare.world.world);
            ++samples;
        }
    }
    state.counters["cars"] = static_cast<double>(bare.world.vehicles.size());
    state.counters["touching"] = samples ? touches / static_cast<double>(samples) : 0.0;
    state.counters["budget%"] = budgetPercent();
}

void BM_BareChase(benchmark::State& state) {
    auto bare = std::make_unique<BareChase>();
    bare->world.addStatic(new btBoxShape(btVector3(400, 0.5f, 300)), btVector3(0, -0.5f, 0));
    for (btVector3 c : {btVector3(-240, 0, -140), btVector3(240, 0, -140), btVector3(240, 0, 140), btVector3(-240, 0, 140)})
        bare->loop.push_back(c);
    const float quarter = 3.14159265f * 0.5f;
    bare->world.addCar(pursuitCar(), btVector3(-120, 0, -140), quarter);
    for (int i = 1; i < 23; ++i)
        bare->world.addCar(pursuitCar(),
                           btVector3(-160.0f - 10.0f * static_cast<float>(i / 4), 0, -146.0f + 4.0f * static_cast<float>(i % 4)),
                           quarter);
    measureBare(state, *bare);
}
BENCHMARK(BM_BareChase)->Unit(benchmark::kMicrosecond)->Iterations(kFrames)->Repetitions(kRuns)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly();

/// Where a car stands: the ground under its object, found in the bare world.
btVector3 groundUnder(btCollisionWorld& w, Vec3 p) {
    btVector3 from(p.x, p.y + 2, p.z), to(p.x, p.y - 6, p.z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    w.rayTest(from, to, hit);
    return hit.hasHit() ? hit.m_hitPointWorld : btVector3(p.x, p.y, p.z);
}

void BM_BareChaseInPursuitWorld(benchmark::State& state) {
    // The pursuit is set up as for BM_PursuitFrame and then left standing: its Bullet world
    // keeps the city's shapes alive, the bare world places its own objects over them.
    if (!setUpPursuit()) {
        state.SkipWithError("the pursuit did not reach the top level with 22 police cars");
        return;
    }
    CarController* player = VehiclePackage::activePlayerVehicle();
    auto* playerBody = player ? player->gameObject().getComponent<Rigidbody>() : nullptr;
    btDiscreteDynamicsWorld& city = *PhysicsWorld::get().bullet();
    const btBroadphaseProxy* carProxy = nullptr;
    for (int i = 0; i < city.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = city.getCollisionObjectArray()[i];
        auto* r = static_cast<const detail::RecordBase*>(o->getUserPointer());
        if (r && r->kind == detail::RecordKind::Body && static_cast<const detail::BodyRecord*>(r)->comp == playerBody)
            carProxy = o->getBroadphaseHandle();
    }
    if (!player || !carProxy) {
        state.SkipWithError("no player's car");
        Engine::reset();
        return;
    }
    {
        auto bare = std::make_unique<BareChase>();
        // Every static solid of the city that a car collides with.
        int statics = 0;
        for (int i = 0; i < city.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = city.getCollisionObjectArray()[i];
            const btBroadphaseProxy* p = o->getBroadphaseHandle();
            if (!o->isStaticObject() || o->isKinematicObject() || !o->hasContactResponse() || !p) continue;
            if (!(p->m_collisionFilterGroup & carProxy->m_collisionFilterMask) ||
                !(carProxy->m_collisionFilterGroup & p->m_collisionFilterMask))
                continue;
            bare->world.addSharedStatic(o->getCollisionShape(), o->getWorldTransform());
            ++statics;
        }
        // The player's loop for the leader, and every car where the pursuit has it now.
        AIDriver* ai = player->gameObject().getComponent<AIDriver>();
        WaypointsContainer* route = ai ? ai->waypointsContainer.get() : nullptr;
        for (int i = 0; route && i < route->count(); ++i) {
            Vec3 w = route->waypoint(i)->transform().position();
            bare->loop.emplace_back(w.x, w.y, w.z);
        }
        if (bare->loop.empty()) {
            state.SkipWithError("no loop");
            bare.reset();
            Engine::reset();
            return;
        }
        bare->target = static_cast<std::size_t>(ai->currentWaypoint);
        bare->passRadius = static_cast<float>(ai->nextWaypointPassRadius);
        std::vector<GameObject*> cars = {&player->gameObject()};
        if (GameObject* holder = GameObject::find("PoliceHolder"))
            for (int i = 0; i < holder->transform().childCount(); ++i) cars.push_back(&holder->transform().child(i)->gameObject());
        for (GameObject* g : cars) {
            Vec3 f = g->transform().forward();
            bare->world.addCar(pursuitCar(), groundUnder(bare->world.world, g->transform().position()), std::atan2(f.x, f.z));
        }
        measureBare(state, *bare);
        state.counters["statics"] = statics;
    }
    Engine::reset();
}
BENCHMARK(BM_BareChaseInPursuitWorld)->Unit(benchmark::kMicrosecond)->Iterations(kFrames)->Repetitions(kRuns)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
