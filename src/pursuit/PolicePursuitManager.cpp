/*
 * Keeps the running totals of one pursuit run and turns them into payouts, on-screen text and
 * final records. A run starts with init(), which picks the level table that levelTime() and
 * moneyBonus() read from then on. Each passedLevel() call then moves the totals on, and
 * finishGame() hands them over. Scene code reaches the same state through Instance(), and
 * followDrive() ties a drive's events to it.
 */
#include "pursuit/PolicePursuitManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "drive/GameScript.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/Records.h"
#include "state/RecordsScript.h"
#include "state/UnitConverter.h"

PolicePursuitManager::PolicePursuitManager()
    : levelData(engine::Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath)) {
    if (!levelData) engine::Log::error("PursuitLevelData is missing (assets/PursuitLevelData.json); pursuits use the default levels");
}

PolicePursuitManager& PolicePursuitManager::Instance() {
    // Made on demand: making it loads the level table.
    static engine::ProcessWide<std::unique_ptr<PolicePursuitManager>> instance;
    // The constructor is private, so std::make_unique could not call it; plain new inside this
    // member can.
    if (!*instance) instance->reset(new PolicePursuitManager());
    return **instance;
}

void PolicePursuitManager::followDrive(GameScript& drive) {
    // The handlers call Instance() when the event fires instead of capturing an object, so they
    // never hold a reference to a replaced manager.
    drive.onPursuitCarPlaced.subscribe(drive, [](engine::GameObject& car) { Instance().lastPosition = car.transform().position(); });
    drive.onPoliceCarCreated.subscribe(drive, [](engine::GameObject& police, int index) {
        police.setName(police.name() + "_" + std::to_string(Instance().currentLevel) + "_ " + std::to_string(index));
    });
}

void PolicePursuitManager::init() {
    currentCarName = PlayerModel::instance().SelectedCar();
    // A null table covers both a missing asset and a car without an entry.
    const PursuitLevel* table = levelData ? (*levelData)[currentCarName] : nullptr;
    if (!table) {
        engine::Log::error("PursuitLevelData: no levels for '" + currentCarName + "'; the pursuit uses the default levels");
        currentPursuitLevel = PursuitLevel::defaultTable();
    } else if (!table->complete()) {
        engine::Log::error("PursuitLevelData: the levels of '" + currentCarName +
                           "' are short; the missing ones come from the default levels");
        currentPursuitLevel = table->completed();
    } else {
        currentPursuitLevel = *table;
    }
    currentLevel = 0;
    earnedMoney = 0;
    passedTime = 0;
    passedDistance = 0;
    carHealth = 100.0f;
    // Must follow the choice of table above, because levelTime() reads currentPursuitLevel.
    timerTime = levelTime(0);
}

float PolicePursuitManager::levelTime(int level) const {
    const auto& t = currentPursuitLevel.levelTimes;
    // Without this check the upper clamp bound would be -1, below the lower one, which std::clamp
    // does not allow.
    if (t.empty()) return 0.0f;
    return t[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(t.size()) - 1))];
}

int PolicePursuitManager::moneyBonus(int level) const {
    const auto& b = currentPursuitLevel.moneyBonuses;
    if (b.empty()) return 0;
    return b[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(b.size()) - 1))];
}

void PolicePursuitManager::passedLevel() {
    if (currentLevel < PursuitLevelData::MaxLevel()) ++currentLevel;
    // The level just passed; at the top level, which no longer rises, the one below it.
    const int k = currentLevel - 1;
    // From level 0, currentLevel is now 1 and k is 0, so entry 0 is credited while the next
    // countdown uses entry 1.
    passedTime += levelTime(k);
    const int bonus = moneyBonus(k);
    earnedMoney += bonus;
    PlayerModel::instance().setMoney(PlayerModel::instance().money() + bonus);
    timerTime = levelTime(currentLevel);
    // Raised last, so subscribers already see the new level, countdown and money.
    engine::Event<>& action = GameScript::enterNewLevelAction();
    if (action.hasSubscribers()) action.invoke();
}

void PolicePursuitManager::finishGame() {
    // Records are registered before the death action, so its handlers run with the results already
    // handed over. The car name is the one init() stored, not the current selection.
    RecordsScript::Instance().registerRecords(currentCarName, passedTime, currentLevel, CurrentPoliceCarsCount(),
                                              UnitConverter::distanceTo(passedDistance, Enums::SpeedType::KMH),
                                              earnedMoney);
    GameManager::Instance().doDeathAction();
}

void PolicePursuitManager::registerRealTimeRecords(Records* records) const {
    if (!records) return;
    records->level = RecordsScript::formatCount(currentLevel);
    records->earnedMoney = RecordsScript::formatCount(earnedMoney);
    records->passedDistance = RecordsScript::formatDistance(UnitConverter::distanceTo(passedDistance, Enums::SpeedType::KMH));
    records->policeCarsCount = RecordsScript::formatCount(CurrentPoliceCarsCount());
    records->passedTime = RecordsScript::formatTime(passedTime);
}

std::string PolicePursuitManager::getSceneName(Enums::PursuitType pursuitType) const {
    return levelData ? levelData->getSceneName(static_cast<int>(pursuitType)) : std::string();
}

// Not clamped: with the range 0..100, health 25 gives 0.25 and -10 gives -0.1.
float PolicePursuitManager::CarHealthSlider() const { return carHealth / (minMaxValue[1] - minMaxValue[0]); }

// At level 2 this gives 3 cars on Easy, 5 on Normal and 10 on Hard.
int PolicePursuitManager::CurrentPoliceCarsCount() const {
    const int level = currentLevel;
    switch (GameManager::Instance().pursuitType()) {
        case Enums::PursuitType::Easy: return level + 1;
        case Enums::PursuitType::Normal: return 2 * level + 1;
        case Enums::PursuitType::Hard: return 3 * level + 4;
    }
    return 0;
}
