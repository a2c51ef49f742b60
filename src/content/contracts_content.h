// The contracts of the free drive as the player meets them: the contract positions of a world
// (a glowing ring and column on the road, with its name over it), the direction arrow over the
// car, the board's pages and the running contract's panel on the drive's HUD.
#pragma once

#include <string>

#include "contracts/ContractsDataScript.h"
#include "platform/object.h"

namespace content::drive {

/// The contract positions of `scene` from the data asset "ContractsDataScript", under
/// `worldRoot`, with every contract's destination found by name. Nothing for a world without
/// contracts.
void placeContractPositions(engine::Transform& worldRoot, const std::string& scene);
/// One position of the data, its marker and trigger included (destinations are not resolved).
Vantori::Contracts::ContractPositionScript& contractPosition(engine::Transform* parent,
                                                             const Vantori::Contracts::PositionData& data);
/// Resolves every contract's destination among the positions under `root` by name.
void resolveContractDestinations(engine::Transform& root);

/// The board's pages, the running contract's panel and the positions' name labels, on the
/// drive's canvas `root`; and the direction arrow that follows the player's car.
void buildContractsHud(engine::Transform& root);

}  // namespace content::drive
