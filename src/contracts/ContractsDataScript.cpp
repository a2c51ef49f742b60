/*
 * Runs a contract from offer to payout. Entering a position opens the board; startContractEvent()
 * takes the money, closes the other positions and sets the deadline. The run then ends either in
 * tryGetTimer(), which fails it once time is up, or in enterPositionEvent() at the destination.
 * The steps share currentContract, enteredPosition and timer: a set currentContract means a run is
 * in progress, and after a finish it stays set until the reward has been collected.
 */
#include "contracts/ContractsDataScript.h"

#include <algorithm>

#include "contracts/ContractPositionScript.h"
#include "contracts/ContractsViewUIScript.h"
#include "hud/WaypointerScript.h"
#include "state/TimerUtil.h"

namespace Vantori::Contracts {

using namespace engine;

// The asset gives the destination as a name, so only destinationName is filled here; the
// destination reference and passeed keep their values.
void Contract::read(const AssetReader& r) {
    r.read("title", title);
    r.read("cost", cost);
    r.read("reward", reward);
    r.read("bestTime", bestTime);
    r.read("duration", duration);
    r.read("destination", destinationName);
}

void PositionData::read(const AssetReader& r) {
    r.read("name", name);
    r.read("position", position);
    r.read("radius", radius);
    r.read("contracts", contracts);
}

void WorldContracts::read(const AssetReader& r) {
    r.read("scene", scene);
    r.read("positions", positions);
}

void ContractsDataScript::read(const AssetReader& r) { r.read("worlds", worlds); }

const WorldContracts* ContractsDataScript::worldContracts(const std::string& scene) const {
    for (const WorldContracts& w : worlds)
        if (w.scene == scene) return &w;
    return nullptr;
}

ContractsViewUIScript* ContractsDataScript::view() const { return viewUIScript.get(); }

// ---- positions -----------------------------------------------------------------------------------

void ContractsDataScript::addPosition(ContractPositionScript* position) {
    if (!position) return;
    // Drops dead references and an earlier entry of the same position, so registering twice leaves
    // one entry.
    std::erase_if(positions, [&](const Ref<ContractPositionScript>& p) { return !p || p.get() == position; });
    positions.push_back(Ref<ContractPositionScript>(position));
}

void ContractsDataScript::removePosition(ContractPositionScript* position) {
    std::erase_if(positions, [&](const Ref<ContractPositionScript>& p) { return !p || p.get() == position; });
}

void ContractsDataScript::addView(ContractsViewUIScript* board) { viewUIScript = Ref<ContractsViewUIScript>(board); }

// An assigned gameData takes precedence over the shared instance; with neither, contracts mode
// counts as inactive.
bool ContractsDataScript::isActive() const {
    if (gameData) return gameData->isContractsModeActive();
    auto data = GameData::instance();
    return data && data->isContractsModeActive();
}

void ContractsDataScript::enableAllPositions() {
    for (auto& p : positions)
        if (ContractPositionScript* pos = p.get()) pos->enablePosition();
}

// ---- the run -------------------------------------------------------------------------------------------

void ContractsDataScript::enterPositionEvent(ContractPositionScript* position) {
    // Stored before the checks, since tryGetContracts() and startContractEvent() look up the
    // offers through it. Leaving the zone does not clear it.
    enteredPosition = Ref<ContractPositionScript>(position);
    if (currentContract && currentContract->destination.get() == position) {
        finishContractEvent();
        return;
    }
    if (currentContract) return;  // only the destination counts while a contract runs
    if (ContractsViewUIScript* v = view()) v->showContractsPage();
}

void ContractsDataScript::exitPositionEvent() {
    if (ContractsViewUIScript* v = view()) v->hideContractsPage(false);
}

bool ContractsDataScript::tryGetContracts(std::vector<Contract>& list) const {
    list.clear();
    ContractPositionScript* at = enteredPosition.get();
    if (!at) return false;
    for (const Contract& c : at->contracts)
        if (!c.passeed) list.push_back(c);
    return !list.empty();
}

bool ContractsDataScript::startContractEvent(const Contract& contract) {
    // Payment comes first: a refusal returns before the contract, the positions or the timer have
    // changed.
    if (!playerData || !playerData->spendMoney(contract.cost)) {
        if (ContractsViewUIScript* v = view()) v->showNotEnoughMoneyPopup();
        return false;
    }
    Contract taken = contract;
    taken.passeed = true;
    // The argument may be a copy from tryGetContracts(), so the stored offer is found again by
    // title and destination name. Marking stops at the first untaken match, so of two identical
    // offers one stays available.
    if (ContractPositionScript* at = enteredPosition.get())
        for (Contract& c : at->contracts)
            if (!c.passeed && c.title == contract.title && c.destinationName == contract.destinationName) {
                c.passeed = true;
                break;
            }
    currentContract = taken;
    if (!wayPointerData) wayPointerData = WayPointerDataScript::instance();
    if (wayPointerData)
        if (ContractPositionScript* dest = taken.destination.get())
            wayPointerData->showWayPointer(dest->transform().position());
    for (auto& p : positions)
        if (ContractPositionScript* pos = p.get()) pos->onGetContract(taken);
    timer = Time::now() + std::chrono::seconds(taken.duration);
    if (ContractsViewUIScript* v = view()) v->showTimer();
    return true;
}

// Enforces the deadline as well as reporting the time left: the call that finds it passed fails
// the contract and returns false.
bool ContractsDataScript::tryGetTimer(std::chrono::milliseconds& leftTime) {
    leftTime = std::chrono::duration_cast<std::chrono::milliseconds>(timer - Time::now());
    if (timer > Time::now()) return true;
    failContractEvent();
    return false;
}

void ContractsDataScript::failContractEvent() {
    if (wayPointerData) wayPointerData->hideWayPointer();
    enableAllPositions();
    currentContract.reset();
    if (ContractsViewUIScript* v = view()) v->showFailedPage();
}

// Leaves currentContract set, because getContractReward() works out the payment from it;
// getRewardEvent() clears it and releases the pause taken here.
void ContractsDataScript::finishContractEvent() {
    TimerUtil::pause();
    if (ContractsViewUIScript* v = view()) v->showFinishedPage();
    else getContractReward();
    if (wayPointerData) wayPointerData->hideWayPointer();
    enableAllPositions();
}

// Full reward up to bestTime, then reduced in proportion to bestTime / elapsed. With reward 20,
// bestTime 100 and duration 200, 120 seconds left means 80 elapsed and pays 20; 50 left means 150
// elapsed and pays 2000 / 150, cut to 13.
int ContractsDataScript::rewardFor(const Contract& c, int secondsLeft) {
    int t = c.duration - secondsLeft;
    if (t <= 0 || static_cast<float>(t) <= static_cast<float>(c.bestTime)) return c.reward;
    // Widened before multiplying, so a large reward times bestTime does not overflow int.
    long long product = static_cast<long long>(c.reward) * c.bestTime;
    return static_cast<int>(static_cast<float>(product) / static_cast<float>(t));
}

int ContractsDataScript::getContractReward() {
    if (!currentContract) return 0;
    auto left = std::chrono::duration_cast<std::chrono::seconds>(timer - Time::now());
    // A passed deadline counts as zero seconds left, which caps the elapsed time at duration and
    // keeps the reward from shrinking further.
    int s = static_cast<int>(std::max<long long>(0, left.count()));
    int reward = rewardFor(*currentContract, s);
    if (playerData) playerData->earnMoney(reward);
    return reward;
}

void ContractsDataScript::getRewardEvent() {
    TimerUtil::release();
    currentContract.reset();
}

void ContractsDataScript::resetCurrentContract() { currentContract.reset(); }

// Returns the shared state to no run in progress. Live positions stay registered, since they
// remove themselves in onDisable(); only dead references are dropped.
void ContractsDataScript::resetRunState() {
    currentContract.reset();
    enteredPosition = {};
    std::erase_if(positions, [](const Ref<ContractPositionScript>& p) { return !p; });
    timer = {};
    if (wayPointerData) wayPointerData->hideWayPointer();
}

}  // namespace Vantori::Contracts
