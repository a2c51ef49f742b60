/*
 * Holds the one game state and keeps two of its values in step with the player's stored data: the
 * selected car's data and the pursuit difficulty. Both are fetched on demand and cached.
 */
#include "state/GameManager.h"

#include "platform/engine.h"
#include "state/CarData.h"
#include "state/GameData.h"
#include "state/PlayerModel.h"

GameManager& GameManager::Instance() {
    // The lambda is written inside a member, so it may call the private constructor.
    static engine::ProcessWide<GameManager> state{[] { return GameManager(); }};
    return state;
}

std::shared_ptr<CarData> GameManager::carDataHolder() {
    const std::string& selected = PlayerModel::instance().SelectedCar();
    // Comparing names makes a change of car refresh the cache by itself; data given to
    // setCarDataHolder lasts only while its name matches.
    if (_carDataHolder && _carDataHolder->carName == selected) return _carDataHolder;
    auto registry = Vantori::GameData::instance();
    _carDataHolder = registry ? registry->getCarData(selected) : nullptr;
    return _carDataHolder;
}

Enums::PursuitType GameManager::pursuitType() {
    if (cachedPursuitType == -1) cachedPursuitType = PlayerModel::Keys::cachedPursuitType.get();
    return static_cast<Enums::PursuitType>(cachedPursuitType);
}

void GameManager::setPursuitType(Enums::PursuitType type) {
    cachedPursuitType = static_cast<int>(type);
    PlayerModel::Keys::cachedPursuitType.set(cachedPursuitType);
}

void GameManager::initValues() {
    blockRaycast = false;
    buttonPressed = false;
    fromGameToGarage = false;
    pursuitLevelTimer = false;
    isShowingContracts = false;
    allowSetArenaBotTarget = false;
    health = 100.0f;
    isTraffic = false;
    gamePhase = Enums::GamePhase::NotStarted;
}
