// A headless engine with a real preference store in a fresh temporary directory, for the
// game-state suites; plus stand-ins, under names of their own, for what the state asks of
// the modules above it.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "state/DriveController.h"
#include "state/Enums.h"
#include "state/GameData.h"
#include "state/VehicleCustomizerData.h"
#include "support/engine_fixture.h"

/// A drive controller as far as the state asks one (DriveController).
class DriveStandIn : public engine::Component, public DriveController {
public:
    Enums::Scenes scenes = Enums::Scenes::ModernCity;
    int levelFailedCalls = 0;
    Enums::Scenes defaultWorld() const override { return scenes; }
    void levelFailedAction() override { ++levelFailedCalls; }
};

/// A behaviour on the local player's vehicle, as the state looks one up.
class LocalBehaviourStandIn : public engine::Component {};

class StateTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        provideRegistries();
    }

    /// Closes and reopens the store file and resets the engine, as a restart of the game does.
    void restart() {
        engine::Engine::reset();
        engine::Prefs::close();
        engine::Prefs::open((dir_ / "prefs.db").string());
        provideRegistries();
    }

private:
    /// The two registries have no authored values. Until assets/GameData.json and
    /// assets/VehicleCustomizerData.json exist, put empty ones where the game looks.
    static void provideRegistries() {
        std::string text;
        if (!engine::Resources::readText("GameData.json", text))
            engine::Resources::putAsset("GameData", std::make_shared<Vantori::GameData>());
        if (!engine::Resources::readText("VehicleCustomizerData.json", text))
            engine::Resources::putAsset("VehicleCustomizerData", std::make_shared<Vantori::VehicleCustomizerData>());
    }
};
