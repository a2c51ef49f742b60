// The small components of the drive scene that react to contacts and keep the car running:
// the fuel gauge with its refuel offer, coins, the pursuit's repair items, damage from police
// cars, and the sensors that tell a computer-driven car about barriers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace engine {
class AIDriver;
class CarController;
}  // namespace engine

/// The fuel gauge: switches the player's car's fuel use on, shows the tank on a needle, and
/// when the tank is empty offers a refill for money ("FuelMoney", 100) or for a rewarded
/// video ("ad"). Hidden, and the car never runs dry, in the online race and the arena.
class FuelIndicatorScript : public engine::Component {
public:
    engine::Ref<engine::GameObject> fuelNeedle, fuel, adPopup, adButton, moneyButton;
    engine::Ref<engine::Image> fuelIndicator;
    /// Litres per minute at full throttle and top engine speed.
    float fuelCusuptionRate = 2.8f;
    bool fuelIsInitialized = false;
    bool popupIsActive = false;
    bool consumptionOff = false;
    /// Degrees about the screen axis of the needle, last shown.
    float fuelNeedleRotation = 180;

    /// Money a refill costs, and what a press with less than that gives instead.
    static constexpr int refillPrice = 100, refillGift = 1000;

    /// True while a contract is taken; the contracts board sets it (empty: none).
    static std::function<bool()>& contractTaken();
    /// The rewarded video; empty uses AdsController (isRewardedInterstitialReady,
    /// showRewardedInterstitial with placement "unknown").
    std::function<bool()> rewardedReady;
    std::function<void(std::function<void(const std::string&)>)> showRewarded;

    void fixedUpdate() override;
    void update() override;

    /// The needle's rotation for a tank: -225 full, 45 empty.
    static float needleRotation(float tank, float capacity);

private:
    engine::CarController* car() const;
    void refill();
    void hideOffer();
    bool videoReady() const;
    bool rateZeroed_ = false;
};

/// A coin of the free drive: pays its price once to the car that drives through it.
class CoinScript : public engine::Component {
public:
    int price = 200;
    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    bool taken_ = false;
};

/// A repair item of a pursuit: turns about the vertical axis, and repairs the car that drives
/// through it by healthRate (never above 100), taking the rest of its batch with it.
class HealthItemScript : public engine::Component {
public:
    std::shared_ptr<engine::AudioClip> getRepairSound;
    int healthRate = 15;
    /// Degrees per second.
    float speed = 100;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    bool taken_ = false;
};

/// On the player's car in a pursuit: a hit by a police car costs health by the police car's
/// speed (5, 10, 15 or 20; below 10 km/h the last hit's damage again).
class DamageCollisionScript : public engine::Component {
public:
    int damage = 5;
    void awake() override;
    void onCollisionEnter(const engine::Collision& c) override;
    /// The damage a police car at `kmh` deals, `previous` below 10 km/h.
    static int damageFor(float kmh, int previous);
};

/// Tells the computer driver of its car while the car is against a barrier.
class BarriersDetection : public engine::Component {
public:
    engine::Ref<engine::AIDriver> aiController;
    void start() override;
    void onCollisionEnter(const engine::Collision& c) override;
    void onCollisionStay(const engine::Collision& c) override;
    void onCollisionExit(const engine::Collision& c) override;
};

/// A trigger on one side or corner of a computer-driven car: while a barrier is in it, the
/// driver's collision point is this trigger's name.
class CollisionPointsDetection : public engine::Component {
public:
    engine::Ref<engine::AIDriver> aICarController;
    void start() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
