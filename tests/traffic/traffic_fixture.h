// A traffic test world: flat ground, a loop road with lanes, a camera that follows a stand-in
// for the player's car, and the traffic manager.
#pragma once

#include <cmath>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "support/engine_fixture.h"

namespace traffic_testing {

class TrafficTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        using namespace engine;
        GameObject& ground = GameObject::create("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({1400, 1, 3200});

        GameObject& roadObj = GameObject::create("Road");
        road = &roadObj.addComponent<TrafficRoad>();
        road->points = TrafficRoad::stadiumLoop({0, 0, 0}, 2400, 300, 20);
        road->lanes = {{-5.4f, 80}, {-1.8f, 95}, {1.8f, 110}, {5.4f, 125}};
        road->rebuild();

        // The player: a kinematic box moved along the road by the test (a car's stand-in).
        GameObject& p = GameObject::create("Player");
        p.setTag("Player");
        auto& body = p.addComponent<Rigidbody>();
        body.setIsKinematic(true);
        auto& box = p.addComponent<BoxCollider>();
        box.setSize({1.8f, 1.4f, 4.4f});
        box.setCenter({0, 0.7f, 0});
        player = &p;

        GameObject& cam = GameObject::create("Main Camera");
        cam.setTag("MainCamera");
        camera = &cam.addComponent<Camera>();
        camera->farClipPlane = 1400;

        GameObject& m = GameObject::create("Traffic");
        manager = &m.addComponent<TrafficManager>();
        manager->road = engine::Ref<TrafficRoad>(road);
        putPlayer(0, 1.8f);
    }

    /// Puts the player at distance s along the road, `lateral` metres right of the centre, and
    /// the camera 7 m behind and 2.4 m above it, looking ahead.
    void putPlayer(float s, float lateral) {
        using namespace engine;
        Vec3 pos, fwd;
        road->frameAt(s, pos, fwd);
        Vec3 right = Vec3::cross(Vec3::up(), fwd).normalized();
        Vec3 at = pos + right * lateral;
        player->transform().setPositionAndRotation(at, Quat::lookRotation(fwd));
        camera->transform().setPositionAndRotation(at - fwd * 7 + Vec3{0, 2.4f, 0},
                                                   Quat::lookRotation((fwd * 10 - Vec3{0, 1.2f, 0}).normalized()));
        playerS = road->wrap(s);
        playerLateral = lateral;
    }

    /// One frame of one physics step, the player moving at `kmh` along its lane.
    void step(float kmh) {
        putPlayer(playerS + kmh / 3.6f * 0.02f, playerLateral);
        engine::Engine::frame(0.02f);
    }

    engine::TrafficRoad* road = nullptr;
    engine::TrafficManager* manager = nullptr;
    engine::GameObject* player = nullptr;
    engine::Camera* camera = nullptr;
    float playerS = 0, playerLateral = 0;
};

}  // namespace traffic_testing
