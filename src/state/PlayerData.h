// Money operations for the contracts, as a data asset the contracts data refers to.
#pragma once

#include "platform/asset.h"

namespace Vantori {

class PlayerData {
public:
    /// Adds count to the money (PlayerModel::earnCurrency with Money).
    void earnMoney(int count);
    /// PlayerModel::spendMoney(count): false and no change when the money is short.
    bool spendMoney(int count);

    void read(const engine::AssetReader&) {}
};

}  // namespace Vantori
