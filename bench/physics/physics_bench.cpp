// One physics step of N cars on the test track: ours (car controller, wheel colliders, tyre
// model, AI driver, contact events, transform sync, wheel posing) against the same number of
// bare Bullet raycast vehicles on the same track in a world of their own, each with the
// least driver that keeps it on the loop. Goal: ours within 2x of bare.
//
// BM_OurCars/N      Engine::frame(0.02 s): exactly one fixed step, with every frame phase
// BM_BareVehicles/N btDiscreteDynamicsWorld::stepSimulation of N btRaycastVehicle
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/test_track.h"
#include "support/bare_vehicle.h"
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

/// The loop and the least driver: steer at the next waypoint, hold about 80 km/h.
struct BareTrack {
    bare::World world;
    std::vector<Vec3> loop;
    std::vector<int> target;

    /// The test track's plane, ramp and wall.
    void track() {
        world.addStatic(new btBoxShape(btVector3(1200, 0.5f, 1200)), btVector3(0, -0.5f, 0));
        auto* ramp = new btConvexHullShape();
        for (btVector3 p : {btVector3(-5, 0, 0), btVector3(5, 0, 0), btVector3(-5, 0, 14), btVector3(5, 0, 14),
                            btVector3(-5, 2.4f, 14), btVector3(5, 2.4f, 14)})
            ramp->addPoint(p);
        world.addStatic(ramp, btVector3(-120, 0, 100));
        world.addStatic(new btBoxShape(btVector3(12, 1.5f, 0.5f)), btVector3(120, 1.5f, 80));
    }

    /// A car like the builder's: 1350 kg, a 1.8 x 0.75 x 4.3 m body over four wheels.
    void car(Vec3 at, float yaw, int firstTarget) {
        bare::CarDesc d;
        d.bodyLift = 0.695f - 0.42f;  // the body above a low centre of mass
        d.wheelY = 0.44f - 0.42f;
        world.addCar(d, btVector3(at.x, at.y, at.z), yaw * mathf::Deg2Rad);
        target.push_back(firstTarget);
    }

    void drive() {
        for (size_t i = 0; i < world.vehicles.size(); ++i) {
            btRaycastVehicle& v = *world.vehicles[i];
            btVector3 p = v.getChassisWorldTransform().getOrigin();
            Vec3 goal = loop[target[i] % loop.size()];
            if (btVector3(goal.x - p.x(), 0, goal.z - p.z()).length() < 12) ++target[i];
            bare::steerAt(v, btVector3(goal.x, goal.y, goal.z), 80, 3500);
        }
    }
};

void BM_BareVehicles(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    // The loop's geometry comes from the same track builder.
    Engine::reset();
    auto track = test_track::build();
    auto bare = std::make_unique<BareTrack>();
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
        bare->world.step(0.02f);
    }
    for (auto _ : state) {
        bare->drive();
        bare->world.step(0.02f);
    }
    state.counters["us/car"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareVehicles)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
