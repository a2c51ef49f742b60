// One timed delivery between two contract positions of a free-drive world.
#pragma once

#include <string>

#include "platform/asset.h"
#include "platform/object.h"

namespace Vantori::Contracts {

class ContractPositionScript;

struct Contract {
    std::string title = "Test Contract";
    /// Money paid when the contract is taken.
    int cost = 10;
    /// The full reward.
    int reward = 20;
    /// Seconds: drives up to this long earn the full reward.
    int bestTime = 100;
    /// Seconds: the deadline, counted on the wall clock from taking the contract.
    int duration = 200;
    /// The position to reach; empty when the world has no position of destinationName.
    engine::Ref<ContractPositionScript> destination;
    /// The destination's name as the world data gives it.
    std::string destinationName;
    /// Set when the contract is taken; a taken contract is not offered again in this drive.
    bool passeed = false;

    /// Reads title, cost, reward, bestTime, duration and destination (a position's name).
    void read(const engine::AssetReader& r);
};

}  // namespace Vantori::Contracts
