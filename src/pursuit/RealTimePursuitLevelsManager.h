// The pursuit director: the drive scene's component that makes a pursuit run happen in time.
// While the run's level timer is on (GameManager::pursuitLevelTimer) it counts the level's
// countdown down every frame, passes the level when the countdown falls below 0 and ends the
// run when the car's health is used up. From its creation it samples the distance driven
// every 5 s, and every 60 s from the third level on it places a batch of repair items on
// the five positions under the object tagged "RepairHolder". It removes the world's first
// recovery point (tagged "RepairPoint"): in a pursuit a stuck car is not rescued.
//
// The drive controller keeps the director's object inactive until the player's car stands
// on the start; in other drives the object is destroyed, and a director that comes to life
// outside a pursuit destroys its own object.
#pragma once

#include <memory>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/resources.h"
#include "platform/sequence.h"

class RealTimePursuitLevelsManager : public engine::Component {
public:
    /// The running director; a bare one (doing nothing) when no drive has one.
    static RealTimePursuitLevelsManager& Instance();
    /// Adds health to the run's car and refreshes the health bar.
    static void repairCar(float repairCount);

    /// Raised when the countdown has run out; PolicePursuitManager::passedLevel is subscribed.
    engine::Event<> OnPassLevelAction;
    /// Raised when the car's health is used up; die is subscribed.
    engine::Event<> onDeathAction;
    /// The recovery point found and removed.
    engine::Ref<engine::GameObject> refreshPoint;
    /// The repair item; one clone per position of a batch.
    std::shared_ptr<engine::Prefab> repairItem;
    /// True while no batch of repair items is on the map.
    bool canInitHealthItem = true;

    /// Seconds: the first distance sample, then one every samplePeriod.
    static constexpr float sampleDelay = 1.0f, samplePeriod = 5.0f;
    /// Seconds between repair batches (the first after one period).
    static constexpr float repairPeriod = 60.0f;

    void awake() override;
    void update() override;
    void onDestroy() override;

    void checkGame();
    void die();
    void updatePassedDistance();
    void initRepairItem();

private:
    engine::Sequence removeRefreshPoint();
    engine::Sequence placeRepairItems(engine::Ref<engine::GameObject> holder);
    engine::Subscription passSubscription_ = 0, deathSubscription_ = 0;
    bool working_ = false;
};
