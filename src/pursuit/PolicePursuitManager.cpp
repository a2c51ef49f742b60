#include "pursuit/PolicePursuitManager.h"

#include <string>

#include "drive/GameScript.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "state/PlayerModel.h"

PolicePursuitManager::PolicePursuitManager()
    : levelData(engine::Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath)) {
    if (!levelData) engine::Log::error("PursuitLevelData is missing (assets/PursuitLevelData.json); pursuits have no levels");
}

PolicePursuitManager& PolicePursuitManager::Instance() {
    // Made on demand: making it loads the level table.
    static engine::ProcessWide<std::unique_ptr<PolicePursuitManager>> instance;
    if (!*instance) instance->reset(new PolicePursuitManager());
    return **instance;
}

void PolicePursuitManager::followDrive(GameScript& drive) {
    drive.onPursuitCarPlaced.subscribe(drive, [](engine::GameObject& car) { Instance().lastPosition = car.transform().position(); });
    drive.onPoliceCarCreated.subscribe(drive, [](engine::GameObject& police, int index) {
        police.setName(police.name() + "_" + std::to_string(Instance().currentLevel) + "_ " + std::to_string(index));
    });
}

void PolicePursuitManager::init() {
    currentCarName = PlayerModel::instance().SelectedCar();
    currentPursuitLevel = levelData ? (*levelData)[currentCarName] : nullptr;
    currentLevel = 0;
    earnedMoney = 0;
    passedTime = 0;
    passedDistance = 0;
    carHealth = 100.0f;
    timerTime = currentPursuitLevel && !currentPursuitLevel->levelTimes.empty() ? currentPursuitLevel->levelTimes[0] : 0.0f;
}

std::string PolicePursuitManager::getSceneName(Enums::PursuitType pursuitType) const {
    return levelData ? levelData->getSceneName(static_cast<int>(pursuitType)) : std::string();
}
