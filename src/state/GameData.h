// The registry that finds a car's data asset by the car's name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/asset.h"
#include "state/SingletonDataAsset.h"

class CarData;

namespace Vantori {

/// Shared data asset "GameData" (no authored fields), reached as GameData::instance().
class GameData : public SingletonDataAsset<GameData> {
public:
    static constexpr std::string_view typeName = "GameData";

    /// The data asset at "CarsData/" + carName; empty when there is none.
    std::shared_ptr<CarData> getCarData(const std::string& carName) const;
    /// True only in a free drive (GameType Local) with an owned selected car: contracts are
    /// offered then.
    bool isContractsModeActive() const;

    void read(const engine::AssetReader&) {}
};

}  // namespace Vantori
