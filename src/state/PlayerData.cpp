/*
 * Forwards both money operations to the shared PlayerModel, so no balance is held here.
 */
#include "state/PlayerData.h"

#include "state/PlayerModel.h"

namespace Vantori {

void PlayerData::earnMoney(int count) { PlayerModel::instance().earnCurrency(count, Enums::Currency::Money); }
bool PlayerData::spendMoney(int count) { return PlayerModel::instance().spendMoney(count); }

}  // namespace Vantori
