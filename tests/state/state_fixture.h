// A headless engine with a real preference store in a fresh temporary directory, for the
// game-state suites; plus stand-ins for the classes of later subsystems that the state's
// templates call into.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "state/Enums.h"
#include "state/GameData.h"
#include "state/VehicleCustomizerData.h"
#include "support/engine_fixture.h"

/// The drive controller as far as the state reads it.
class GameScript : public engine::Component {
public:
    Enums::Scenes scenes = Enums::Scenes::ModernCity;
    int levelFailedCalls = 0;
    void levelFailedAction() { ++levelFailedCalls; }
};

/// The behaviour of the car this client controls, as far as the state looks it up.
class LocalVehicle : public engine::Component {};

/// The garage hub as far as CarData::setBoughtVehicle reads it.
class MainMenuManager {
public:
    int carIndex = 0;
    static MainMenuManager& Instance() {
        static MainMenuManager menu;
        return menu;
    }
};

/// The pursuit bookkeeping as far as RecordsScript::registerRecords reads it.
class PolicePursuitManager {
public:
    std::string currentCarName;
    static PolicePursuitManager& Instance() {
        static PolicePursuitManager pursuit;
        return pursuit;
    }
};

class StateTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        provideRegistries();
        MainMenuManager::Instance() = {};
        PolicePursuitManager::Instance() = {};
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
