// A headless game with the drive content registered, a small flat test world, and a stand-in
// garage scene; plus the steps a player takes to get into a drive.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "controls/InputManager.h"
#include "drive/GameScript.h"
#include "drive/StartPosition.h"
#include "hud/GameMenuManager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"

namespace drive_testing {

/// Flat ground on layer 12 around the origin; the start at the origin heading +z; police
/// positions behind it; two repair points, 40 m ahead and 120 m to the side.
inline void buildFlatWorld() {
    using namespace engine;
    content::drive::nameLayers();
    GameObject& ground = GameObject::create("Ground");
    ground.setLayer(content::drive::kGroundLayer);
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().setSize({800, 1, 800});

    GameObject& start = GameObject::create("StartPosition");
    start.setTag("StartPosition");
    start.transform().setPosition({0, 0.05f, 0});
    auto& holder = start.addComponent<StartPosition>();
    for (float x : {-3.0f, 3.0f}) {
        GameObject& p = GameObject::create("Start_Point", start.transform());
        p.transform().setLocalPosition({x, 0, 0});
        holder.startPositions.push_back(Ref<GameObject>(p));
    }
    GameObject& police = GameObject::create("PolicePositions");
    police.setTag("PolicePositions");
    police.transform().setPosition({0, 0.05f, -20});
    for (int i = 0; i < 4; ++i) {
        GameObject& p = GameObject::create("Police_Point_" + std::to_string(i), police.transform());
        p.transform().setLocalPosition({static_cast<float>(i % 2) * 6.0f - 3.0f, 0, static_cast<float>(i / 2) * -9.0f});
    }
    for (Vec3 at : {Vec3{0, 0, 40}, Vec3{120, 0, 0}}) {
        GameObject& r = GameObject::create("RepairPoint");
        r.setTag("RepairPoint");
        r.transform().setPosition(at);
    }
}

inline constexpr const char* kFlatWorld = "TestFlat";
inline constexpr const char* kCar = "Jeep Wrangler";

class DriveTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        content::registerDriveContent();
        engine::SceneManager::registerScene(kFlatWorld, buildFlatWorld);
        // The way back from a drive; the real garage is the menus' content.
        engine::SceneManager::registerScene("Garage", [] { engine::GameObject::create("Garage_Marker"); });
    }

    /// Starts a drive of `type` in `world` and waits until the player's car stands on the
    /// start, active (free drive); for other types only until the drive scene is up.
    void startDrive(Enums::GameType type = Enums::GameType::Local, const std::string& world = kFlatWorld) {
        GameManager::Instance().gameType = type;
        GameManager::Instance().choosedSceneName = world;
        PlayerModel::instance().setSavedPositionSceneName(world);
        loadNow("game");
        if (type != Enums::GameType::Local && type != Enums::GameType::Traffic) return;
        ASSERT_TRUE(engine::Engine::runUntil([] { return car() != nullptr; }, 600)) << "the car was never placed";
    }

    /// The player's car once the drive has activated it.
    static engine::CarController* car() {
        auto* c = dynamic_cast<engine::CarController*>(GameManager::Instance().torq_CarController.get());
        return c && c->isActiveAndEnabled() ? c : nullptr;
    }
    static GameScript& drive() { return *GameScript::Instance(); }
    static GameMenuManager& menu() { return *GameMenuManager::instance(); }

    /// A one-shot press of a control name, as the registry gets it, and a frame to react.
    static void press(const std::string& name) {
        InputManager::registerTouch(name);
        frames(1);
    }
    /// A finger on a named control object and off again.
    static void tap(const std::string& objectName) {
        engine::GameObject* g = engine::GameObject::find(objectName);
        ASSERT_NE(g, nullptr) << objectName;
        engine::Pointer::press(*g, 0);
        frames(1);
        engine::Pointer::release(0);
        frames(1);
    }
    static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    static int money() { return PlayerModel::instance().money(); }
};

}  // namespace drive_testing
