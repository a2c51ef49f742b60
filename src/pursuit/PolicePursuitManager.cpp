#include "pursuit/PolicePursuitManager.h"

#include "platform/engine.h"
#include "state/PlayerModel.h"

PolicePursuitManager::PolicePursuitManager()
    : levelData(engine::Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath)) {
    if (!levelData) engine::Log::error("PursuitLevelData is missing (assets/PursuitLevelData.json); pursuits have no levels");
}

PolicePursuitManager& PolicePursuitManager::Instance() {
    static std::unique_ptr<PolicePursuitManager> instance;
    static const bool resettable = [] {
        engine::Engine::onReset([] { instance.reset(); });
        return true;
    }();
    (void)resettable;
    if (!instance) instance.reset(new PolicePursuitManager());
    return *instance;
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
