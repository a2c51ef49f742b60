/*
 * Runs a pursuit from a component that registers itself as the running director when it wakes.
 * Each frame update() takes the frame time off the countdown in PolicePursuitManager, and
 * checkGame() turns an expired countdown or used-up health into an event whose subscriber advances
 * or ends the run. Distance samples and repair batches run beside this on repeating timers, which
 * die() cancels before it closes the run.
 */
#include "pursuit/RealTimePursuitLevelsManager.h"

#include "drive/GameScript.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "pursuit/PolicePursuitManager.h"
#include "pursuit/PursuitScreens.h"
#include "state/GameManager.h"

using namespace engine;

namespace {
Ref<RealTimePursuitLevelsManager>& running() {
    static ProcessWide<Ref<RealTimePursuitLevelsManager>> director;
    return director;
}

GameObject* playerCar() {
    if (Component* c = GameManager::Instance().torq_CarController.get()) return &c->gameObject();
    return nullptr;
}
}  // namespace

RealTimePursuitLevelsManager& RealTimePursuitLevelsManager::Instance() {
    if (RealTimePursuitLevelsManager* d = running().get()) return *d;
    // The fallback is made on first need and kept. Its awake() is not called here, so it has no
    // subscriptions or timers and working_ stays false.
    static ProcessWide<std::unique_ptr<RealTimePursuitLevelsManager>> bare;
    if (!*bare) *bare = std::make_unique<RealTimePursuitLevelsManager>();
    return **bare;
}

void RealTimePursuitLevelsManager::repairCar(float repairCount) {
    PolicePursuitManager::Instance().carHealth += repairCount;
    if (PursuitLevelInfoScript* info = PursuitLevelInfoScript::current()) info->updateHealthBar();
}

void RealTimePursuitLevelsManager::awake() {
    running() = Ref<RealTimePursuitLevelsManager>(this);
    if (GameManager::Instance().gameType != Enums::GameType::Pursuit) {
        gameObject().destroy();
        return;
    }
    working_ = true;
    passSubscription_ = OnPassLevelAction.subscribe(*this, [] { PolicePursuitManager::Instance().passedLevel(); });
    deathSubscription_ = onDeathAction.subscribe(*this, [this] { die(); });
    PolicePursuitManager::Instance().init();
    startSequence(removeRefreshPoint());
    invokeRepeating("updatePassedDistance", sampleDelay, samplePeriod, [this] { updatePassedDistance(); });
    invokeRepeating("initRepairItem", repairPeriod, repairPeriod, [this] { initRepairItem(); });
}

void RealTimePursuitLevelsManager::update() {
    if (!working_ || !GameManager::Instance().pursuitLevelTimer) return;
    PolicePursuitManager::Instance().timerTime -= Time::deltaTime();
    checkGame();
}

void RealTimePursuitLevelsManager::checkGame() {
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // Passing is checked before death, so a frame that meets both conditions raises both events in
    // that order. A countdown of exactly 0 does not pass yet, while health of exactly 0 ends the
    // run.
    if (run.timerTime < 0) OnPassLevelAction.invoke();
    if (run.carHealth <= 0) onDeathAction.invoke();
}

void RealTimePursuitLevelsManager::die() {
    GameManager::Instance().pursuitLevelTimer = false;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // Adds the part of the unfinished level that was played: a 42 s level with 12 s left adds 30.
    // It has to be worked out before timerTime is set to 0 below.
    run.passedTime += run.levelTime(run.currentLevel) - run.timerTime;
    cancelInvoke();
    // Takes in the stretch driven since the last periodic sample, so the distance is complete
    // before finishGame().
    updatePassedDistance();
    run.timerTime = 0;
    run.finishGame();
}

void RealTimePursuitLevelsManager::updatePassedDistance() {
    GameObject* car = playerCar();
    if (!car) return;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    Vec3 now = car->transform().position();
    // Adds the straight line between two samples, so a curve driven between them counts as its
    // chord.
    run.passedDistance += Vec3::distance(run.lastPosition, now);
    run.lastPosition = now;
}

void RealTimePursuitLevelsManager::initRepairItem() {
    if (PolicePursuitManager::Instance().currentLevel <= 1) return;
    GameObject* holder = GameObject::findWithTag("RepairHolder");
    if (!holder) return;
    startSequence(placeRepairItems(Ref<GameObject>(holder)));
}

Sequence RealTimePursuitLevelsManager::removeRefreshPoint() {
    co_await waitUntil([] { return GameObject::findWithTag("RepairPoint") != nullptr; });
    if (GameObject* point = GameObject::findWithTag("RepairPoint")) {
        refreshPoint = Ref<GameObject>(point);
        point->destroy();
    }
}

// The holder is looked up again after the wait, since it can be gone by then; leaving early keeps
// the flag set for a later batch. Placing stops at the first missing child, so three positions
// give three items.
Sequence RealTimePursuitLevelsManager::placeRepairItems(Ref<GameObject> holder) {
    co_await waitUntil([this] { return canInitHealthItem; });
    GameObject* h = holder.get();
    if (!h || !repairItem) co_return;
    for (int i = 0; i < 5; ++i) {
        Transform* spot = h->transform().child(i);
        if (!spot) break;
        instantiate(*repairItem, spot->position(), spot->rotation(), spot);
    }
    canInitHealthItem = false;
}

void RealTimePursuitLevelsManager::onDestroy() {
    if (passSubscription_) OnPassLevelAction.unsubscribe(passSubscription_);
    if (deathSubscription_) onDeathAction.unsubscribe(deathSubscription_);
    passSubscription_ = deathSubscription_ = 0;
    // Clears the registration only if it is still this object's, so a director that has registered
    // since keeps its place.
    if (running().get() == this) running().reset();
}
