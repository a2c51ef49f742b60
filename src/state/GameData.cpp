/*
 * Finds a car's data asset by name, and decides from the game type and the selected car's
 * ownership whether contracts are offered.
 */
#include "state/GameData.h"

#include "platform/resources.h"
#include "state/CarData.h"
#include "state/GameManager.h"

namespace Vantori {

std::shared_ptr<CarData> GameData::getCarData(const std::string& carName) const {
    return engine::Resources::loadAsset<CarData>("CarsData/" + carName);
}

bool GameData::isContractsModeActive() const {
    GameManager& state = GameManager::Instance();
    if (state.gameType != Enums::GameType::Local) return false;
    auto car = state.carDataHolder();
    // An unknown selected car yields no data and counts as not owned.
    return car && car->isBoughtVehicle();
}

}  // namespace Vantori
