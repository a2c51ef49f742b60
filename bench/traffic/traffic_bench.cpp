// One frame of traffic around a moving player against the same number of bare Bullet raycast
// vehicles stepped once. Goals: the traffic frame within 2x of bare, and within 3 % of a
// 60 fps frame (500 us).
//
// BM_TrafficFrame/N  Engine::frame(0.02 s): one fixed step with N traffic cars (following,
//                    lane changes, spawning and removal, kinematic bodies in the physics step,
//                    contact events), the player's stand-in moved along at 130 km/h
// BM_BareVehicles/N  btDiscreteDynamicsWorld::stepSimulation of N btRaycastVehicle on flat
//                    ground with the least driver that holds their speed
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "support/bare_vehicle.h"

namespace {

using namespace engine;

struct TrafficScene {
    TrafficRoad* road = nullptr;
    TrafficManager* manager = nullptr;
    GameObject* player = nullptr;
    Camera* camera = nullptr;
    float s = 0;

    explicit TrafficScene(int cars) {
        GameObject& ground = GameObject::create("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({1400, 1, 3200});
        GameObject& r = GameObject::create("Road");
        road = &r.addComponent<TrafficRoad>();
        road->points = TrafficRoad::stadiumLoop({0, 0, 0}, 2400, 300, 20);
        road->lanes = {{-5.4f, 85}, {-1.8f, 100}, {1.8f, 115}, {5.4f, 130}};
        road->rebuild();
        GameObject& p = GameObject::create("Player");
        p.setTag("Player");
        p.addComponent<Rigidbody>().setIsKinematic(true);
        p.addComponent<BoxCollider>().setSize({1.8f, 1.4f, 4.4f});
        player = &p;
        GameObject& cam = GameObject::create("Main Camera");
        cam.setTag("MainCamera");
        camera = &cam.addComponent<Camera>();
        GameObject& m = GameObject::create("Traffic");
        manager = &m.addComponent<TrafficManager>();
        manager->road = Ref<TrafficRoad>(road);
        manager->maxCars = cars;
        move(0);
        manager->prefill();
    }
    void move(float ds) {
        s = road->wrap(s + ds);
        Vec3 pos, fwd;
        road->frameAt(s, pos, fwd);
        Vec3 at = road->pointAt(s, 1.8f);
        player->transform().setPositionAndRotation(at, Quat::lookRotation(fwd));
        camera->transform().setPositionAndRotation(at - fwd * 7 + Vec3{0, 2.4f, 0}, Quat::lookRotation(fwd));
    }
};

void BM_TrafficFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::reset();
    TrafficScene scene(n);
    for (int i = 0; i < 500; ++i) {
        scene.move(130 / 3.6f * 0.02f);
        Engine::frame(0.02f);
    }
    double cars = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        scene.move(130 / 3.6f * 0.02f);
        Engine::frame(0.02f);
        cars += scene.manager->activeCount();
        ++frames;
    }
    state.counters["cars"] = cars / static_cast<double>(frames);
    Engine::reset();
}
BENCHMARK(BM_TrafficFrame)->Arg(12)->Arg(28)->Unit(benchmark::kMicrosecond);

// ---- bare Bullet ---------------------------------------------------------------------------------

struct BareRoad {
    bare::World world;

    BareRoad() { world.addStatic(new btBoxShape(btVector3(700, 0.5f, 1600)), btVector3(0, -0.5f, 0)); }
    /// A car like the traffic's: 1350 kg, a 1.8 x 0.75 x 4.3 m body over four wheels.
    void car(btVector3 at) { world.addCar(bare::CarDesc{}, at, 0); }
    /// Holds about 100 km/h, straight on.
    void drive() {
        for (auto& v : world.vehicles) {
            float force = v->getCurrentSpeedKmHour() < 100 ? 3500.0f : 0.0f;
            for (int w = 2; w < 4; ++w) v->applyEngineForce(force, w);
        }
    }
};

void BM_BareVehicles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto bare = std::make_unique<BareRoad>();
    // In four lanes, spread along the ground like the traffic.
    for (int i = 0; i < n; ++i) bare->car(btVector3(-5.4f + 3.6f * static_cast<float>(i % 4), 0, -1400.0f + 60.0f * static_cast<float>(i / 4)));
    for (int k = 0; k < 100; ++k) {
        bare->drive();
        bare->world.step(0.02f);
    }
    for (auto _ : state) {
        bare->drive();
        bare->world.step(0.02f);
    }
}
BENCHMARK(BM_BareVehicles)->Arg(12)->Arg(28)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
