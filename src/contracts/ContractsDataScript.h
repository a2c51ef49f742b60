// The contracts of the free drive: the shared state of the running contract and its rules,
// and the contract positions every free-drive world offers (data asset "ContractsDataScript").
//
// Run states: Idle (no contract) -> Running (a contract paid for and its deadline ahead) ->
// Finished (destination reached, reward paid, game paused until the reward is collected) ->
// Idle; or Running -> Idle when a timer poll finds the deadline passed (failed).
//
// Decisions:
//  - The running contract is held as a copy (its destination a checked handle), never as a
//    pointer into a position, and resetRunState() puts the run state back to Idle: the board
//    calls it when the drive scene starts and when it goes, so a drive left mid-contract leaves
//    nothing behind for the next one.
//  - The deadline is wall-clock time (engine::Time::now()): it runs on while the game is
//    paused or slowed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/Contract.h"
#include "hud/WayPointerDataScript.h"
#include "platform/asset.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/time.h"
#include "state/GameData.h"
#include "state/PlayerData.h"
#include "state/SingletonDataAsset.h"

namespace Vantori::Contracts {

class ContractPositionScript;
class ContractsViewUIScript;

/// A contract position of a world as the data gives it.
struct PositionData {
    std::string name;
    /// World position of the zone's centre on the road.
    engine::Vec3 position{};
    /// Radius of the zone, metres.
    float radius = 7.0f;
    std::vector<Contract> contracts;
    void read(const engine::AssetReader& r);
};

/// The contract positions of one free-drive world.
struct WorldContracts {
    /// The world's scene name ("ModernCity").
    std::string scene;
    std::vector<PositionData> positions;
    void read(const engine::AssetReader& r);
};

class ContractsDataScript : public SingletonDataAsset<ContractsDataScript> {
public:
    static constexpr std::string_view typeName = "ContractsDataScript";
    using Clock = engine::Time::WallClock;

    // ---- references ----
    std::shared_ptr<WayPointerDataScript> wayPointerData;
    std::shared_ptr<PlayerData> playerData = std::make_shared<PlayerData>();
    std::shared_ptr<GameData> gameData;

    // ---- authored: the positions of every free-drive world ----
    std::vector<WorldContracts> worlds;
    /// The positions of `scene`; nullptr for a world without contracts.
    const WorldContracts* worldContracts(const std::string& scene) const;

    // ---- run state ----
    /// The enabled positions (handles read empty once a position is gone).
    std::vector<engine::Ref<ContractPositionScript>> positions;
    /// The running contract; stays set after arrival until the reward is collected.
    std::optional<Contract> currentContract;
    /// The position the car entered last.
    engine::Ref<ContractPositionScript> enteredPosition;
    /// The board of the running drive.
    engine::Ref<ContractsViewUIScript> viewUIScript;
    /// The deadline of the running contract.
    Clock::time_point timer{};

    // ---- operations ----
    void addPosition(ContractPositionScript* position);
    void removePosition(ContractPositionScript* position);
    void addView(ContractsViewUIScript* view);
    /// GameData::isContractsModeActive(): a free drive with an owned car.
    bool isActive() const;
    /// The car entered `position`: finishes the running contract there if it is the
    /// destination, else the board offers the position's contracts.
    void enterPositionEvent(ContractPositionScript* position);
    /// The car left a position: the board's list closes without a contract taken.
    void exitPositionEvent();
    /// The contracts of the entered position not yet taken, in order; false when none.
    bool tryGetContracts(std::vector<Contract>& list) const;
    /// Pays for `contract` (refused with too little money: the board's not-enough-money
    /// pop-up, nothing else changes) and runs it: marks it taken at its position, points the
    /// arrow at the destination, leaves only the destination enterable, starts the deadline
    /// and the board's timer. Returns whether it was paid for.
    bool startContractEvent(const Contract& contract);
    /// The time left; false (and the contract failed) once the deadline has passed.
    bool tryGetTimer(std::chrono::milliseconds& leftTime);
    /// Pays and returns the reward: the full reward up to bestTime, reward x bestTime / t
    /// (truncated) for a drive of t seconds beyond it.
    int getContractReward();
    /// The reward a drive that arrives with `secondsLeft` whole seconds left earns.
    static int rewardFor(const Contract& contract, int secondsLeft);
    /// The car reached the destination in time: pause, the finished page, every position back.
    void finishContractEvent();
    /// The deadline passed: arrow hidden, every position back, no contract, the failed page.
    void failContractEvent();
    /// The reward was collected: the game runs again and no contract is running.
    void getRewardEvent();
    void resetCurrentContract();
    /// Back to Idle: no contract, no entered position, no positions, no deadline.
    void resetRunState();

    void read(const engine::AssetReader& r);

private:
    void enableAllPositions();
    ContractsViewUIScript* view() const;
};

}  // namespace Vantori::Contracts
