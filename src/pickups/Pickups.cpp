/*
 * Contact and trigger callbacks here change state kept elsewhere: the player's money, the
 * pursuit's carHealth, and the barrier fields of an AIDriver. The fuel gauge works by polling
 * instead. Its fixedUpdate sets up consumption, moves the needle and opens the offer on an empty
 * tank, while its update handles the two offer buttons and leads to refill, which closes the offer
 * again. Collectable items guard themselves with a taken flag, since several colliders of one car
 * can reach them.
 */
#include "pickups/Pickups.h"

#include <cmath>

#include "drive/GameScript.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "pursuit/PolicePursuitManager.h"
#include "pursuit/PursuitScreens.h"
#include "pursuit/RealTimePursuitLevelsManager.h"
#include "services/AdsController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/SoundEffects.h"

using namespace engine;

namespace {
/// The object a collider belongs to as a whole: its rigid body's object when it has one.
GameObject& ownerOf(Collider& c) {
    if (Rigidbody* rb = c.attachedRigidbody()) return rb->gameObject();
    return c.gameObject();
}

// The tag may sit on the collider's own object or on the object that carries the rigid body, so a
// hit by a child collider of the car counts too.
bool isPlayer(Collider& c) { return c.gameObject().compareTag("Player") || ownerOf(c).compareTag("Player"); }

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

Enums::GameType gameType() { return GameManager::Instance().gameType; }
}  // namespace

// ---- fuel ------------------------------------------------------------------------------------------

std::function<bool()>& FuelIndicatorScript::contractTaken() {
    static ProcessWide<std::function<bool()>> fn;
    return fn;
}

float FuelIndicatorScript::needleRotation(float tank, float capacity) {
    // A capacity of zero reads as an empty tank instead of dividing by zero.
    float share = capacity > 0 ? tank / capacity : 0.0f;
    // The needle sweeps 270 degrees: 30 of 60 gives a share of 0.5 and -(135 - 45) = -90.
    return -(share * 270.0f - 45.0f);
}

CarController* FuelIndicatorScript::car() const {
    return dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get());
}

bool FuelIndicatorScript::videoReady() const {
    return rewardedReady ? rewardedReady() : AdsController::isRewardedInterstitialReady();
}

void FuelIndicatorScript::fixedUpdate() {
    CarController* c = car();
    // Comes before the game type tests, so a taken contract stops consumption in every mode and
    // freezes the gauge and the offer as they are. An empty function counts as no contract.
    if (contractTaken() && contractTaken()()) {
        if (c) c->useFuelConsumption = false;
        return;
    }
    const Enums::GameType type = gameType();
    if (type == Enums::GameType::Online || type == Enums::GameType::Arena) {
        setActive(fuel, false);
        // The flag is set only once a car was there, so a car that appears later still gets its
        // rate zeroed.
        if (c && !rateZeroed_) {
            c->fuelConsumptionRate = 0;
            rateZeroed_ = true;
        }
        return;
    }
    if (!c) return;
    // Runs once, on the first step that has a car; later steps leave the car's consumption
    // settings alone.
    if (!fuelIsInitialized) {
        c->useFuelConsumption = true;
        c->fuelConsumptionRate = fuelCusuptionRate;
        setActive(fuel, true);
        fuelIsInitialized = true;
    }
    fuelNeedleRotation = needleRotation(c->fuelTank, c->fuelTankCapacity);
    if (GameObject* needle = fuelNeedle.get()) needle->transform().setLocalEulerAngles({0, 0, fuelNeedleRotation});
    // The warning colour depends on a fixed amount, below 10, and not on a share of the capacity.
    if (Image* gauge = fuelIndicator.get()) gauge->color = c->fuelTank < 10 ? Color{1, 0, 0, 1} : Color{0.1f, 0, 0, 1};
    // popupIsActive keeps the offer from being opened again on each step while the tank stays
    // empty; hideOffer clears it, so the next empty tank brings a new offer.
    if (c->fuelTank <= 0 && !popupIsActive) {
        setActive(adPopup, true);
        popupIsActive = true;
    }
}

void FuelIndicatorScript::refill() {
    hideOffer();
    if (CarController* c = car()) {
        // Filled before the engine starts, so the start finds fuel in the tank.
        c->fuelTank = c->fuelTankCapacity;
        c->startEngine();
    }
}

void FuelIndicatorScript::hideOffer() {
    setActive(adPopup, false);
    popupIsActive = false;
}

void FuelIndicatorScript::update() {
    const bool adPressed = InputManager::getSingleTouchBool(Controls::Ad);
    const bool moneyPressed = InputManager::getSingleTouchBool(Controls::FuelMoney);
    if (adPressed && videoReady()) {
        // The video ends in a later frame, when this component may be gone; the handle then gives
        // null and the outcome is dropped.
        Ref<FuelIndicatorScript> self(this);
        auto outcome = [self](const std::string& result) {
            FuelIndicatorScript* me = self.get();
            if (!me) return;
            // Only a video watched to its end refills. A skipped or failed one leaves the offer
            // open and swaps the video button for the money button.
            if (result == "Finished") {
                me->refill();
            } else {
                setActive(me->adButton, false);
                setActive(me->moneyButton, true);
            }
        };
        if (showRewarded) showRewarded(outcome);
        else AdsController::showRewardedInterstitial(outcome, "unknown");
    }
    if (moneyPressed) {
        PlayerModel& profile = PlayerModel::instance();
        // With 250 the press leaves 150 and refills. With 60 it leaves 1060 and the tank stays
        // empty, so a second press is needed to buy.
        if (profile.money() >= refillPrice) {
            profile.setMoney(profile.money() - refillPrice);
            // Puts the video button back for the next offer.
            setActive(moneyButton, false);
            setActive(adButton, true);
            refill();
        } else {
            // Never into debt: below the price the press gives money instead.
            profile.setMoney(profile.money() + refillGift);
        }
    }
    // Asked only while the offer shows its video button: the ads service reports every
    // "not ready", and a drive must not send one a frame.
    const GameObject* videoButton = adButton.get();
    // videoReady() stands last so the other tests can cut it off.
    if (!adPressed && !moneyPressed && popupIsActive && videoButton && videoButton->activeSelf() && !videoReady()) {
        setActive(adButton, false);
        setActive(moneyButton, true);
    }
}

// ---- coin --------------------------------------------------------------------------------------------

void CoinScript::start() {
    if (gameType() != Enums::GameType::Local) gameObject().setActive(false);
}

void CoinScript::onTriggerEnter(Collider& other) {
    if (taken_ || !isPlayer(other)) return;
    taken_ = true;  // a car touching with several colliders in one step pays once
    PlayerModel::instance().setMoney(PlayerModel::instance().money() + price);
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->collectCoin);
    gameObject().destroy();
}

// ---- repair item ---------------------------------------------------------------------------------------

void HealthItemScript::update() { transform().rotate(Vec3{0, 1, 0}, speed * Time::deltaTime(), Space::World); }

void HealthItemScript::onTriggerEnter(Collider& other) {
    if (taken_ || !isPlayer(other)) return;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // Checked before taken_ is set: at full health the item stays and can be collected later.
    if (run.carHealth == 100.0f) return;
    taken_ = true;
    float amount = static_cast<float>(healthRate);
    // Limits the repair to what is missing: at 92 a rate of 15 would reach 107, so 8 is passed on.
    if (run.carHealth + amount > 100.0f) amount = 100.0f - run.carHealth;
    RealTimePursuitLevelsManager::repairCar(amount);
    if (getRepairSound) SoundEffects::playSound(getRepairSound);
    // The holder's children are positions and their children the items. This item is passed over
    // in the loop because it is still in use, and goes last.
    if (GameObject* holder = GameObject::findWithTag("RepairHolder"))
        for (Transform* position : holder->transform().children())
            for (Transform* item : position->children())
                if (&item->gameObject() != &gameObject()) item->gameObject().destroy();
    RealTimePursuitLevelsManager::Instance().canInitHealthItem = true;
    gameObject().destroy();
}

// ---- police damage ------------------------------------------------------------------------------------------

void DamageCollisionScript::awake() {
    // Removes just this component; the car it sits on stays.
    if (gameType() != Enums::GameType::Pursuit) destroy();
}

int DamageCollisionScript::damageFor(float kmh, int previous) {
    // Tested from the fastest band down, so the first match decides: 85 gives 15, and 79 gives 10.
    if (kmh >= 100) return 20;
    if (kmh >= 80) return 15;
    if (kmh >= 30) return 10;
    if (kmh >= 10) return 5;
    return previous;
}

void DamageCollisionScript::onCollisionEnter(const Collision& c) {
    GameObject& other = c.gameObject();
    if (!other.compareTag("Police")) return;
    float kmh = 0;
    // The police car's own speed counts, not the closing speed, and reversing counts like driving
    // forward. Without a CarController on the hit object the speed stays 0, which repeats the last
    // damage.
    if (auto* police = other.getComponent<CarController>()) kmh = std::fabs(police->speed());
    damage = damageFor(kmh, damage);
    PolicePursuitManager::Instance().carHealth -= static_cast<float>(damage);
    if (PursuitLevelInfoScript* info = PursuitLevelInfoScript::current()) info->updateHealthBar();
}

// ---- barrier sensors ---------------------------------------------------------------------------------------

void BarriersDetection::start() {
    // A driver set in the scene wins; otherwise the nearest one up the hierarchy is used.
    if (!aiController)
        if (auto* d = gameObject().getComponentInParent<AIDriver>()) aiController = Ref<AIDriver>(d);
}

void BarriersDetection::onCollisionEnter(const Collision& c) { onCollisionStay(c); }

// Sets the flag again on each contact step. When the car touches two barriers and leaves one, the
// exit clears the flag and the remaining contact restores it.
void BarriersDetection::onCollisionStay(const Collision& c) {
    if (AIDriver* d = aiController.get())
        if (c.gameObject().compareTag("barrier") || (c.collider && c.collider->gameObject().compareTag("barrier")))
            d->barrierCollision = true;
}

void BarriersDetection::onCollisionExit(const Collision& c) {
    if (AIDriver* d = aiController.get())
        if (c.gameObject().compareTag("barrier") || (c.collider && c.collider->gameObject().compareTag("barrier")))
            d->barrierCollision = false;
}

void CollisionPointsDetection::start() {
    if (!aICarController)
        if (auto* d = gameObject().getComponentInParent<AIDriver>()) aICarController = Ref<AIDriver>(d);
}

// Triggers of one car share a single collisionPoint, so with barriers in several of them the last
// to report wins.
void CollisionPointsDetection::onTriggerStay(Collider& other) {
    if (AIDriver* d = aICarController.get())
        if (other.gameObject().compareTag("barrier")) d->collisionPoint = gameObject().name();
}

void CollisionPointsDetection::onTriggerExit(Collider& other) {
    // Clears the point even if another trigger wrote it; that trigger writes its name again on its
    // next stay.
    if (AIDriver* d = aICarController.get())
        if (other.gameObject().compareTag("barrier")) d->collisionPoint = "";
}
