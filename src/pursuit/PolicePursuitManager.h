// The bookkeeping of a police-pursuit run: the run's car and its level table, the level
// being played, the car's health, the distance and time survived, the countdown and the money
// earned. It has no clock of its own: the pursuit director (RealTimePursuitLevelsManager)
// counts the countdown down, samples the distance, and calls passedLevel() and finishGame().
//
// A plain object, created on first use; it survives scene changes, so a run is prepared in the
// garage and played in the drive scene. Engine::reset() makes it new.
//
// Decisions:
//  - A car without an entry in the level table, or with a table shorter than the levels a
//    run reads (maxLevel + 1 times, maxLevel bonuses), plays with the missing entries taken
//    from the default table (PursuitLevel::defaultTable()), and the gap is logged. So a new
//    car can always be chased, and no run reads past the end of a table.
//  - Distances are sampled in world units (metres) and shown and stored as kilometres through
//    UnitConverter.
#pragma once

#include <memory>
#include <string>

#include "platform/math.h"
#include "pursuit/PursuitLevelData.h"
#include "state/Enums.h"

class GameScript;
class Records;

class PolicePursuitManager {
public:
    /// The single bookkeeping object, created on first use; Engine::reset() makes it new.
    static PolicePursuitManager& Instance();

    /// The level table, loaded from "PursuitLevelData" when the object is made; empty when
    /// the asset is missing.
    std::shared_ptr<PursuitLevelData> levelData;
    /// The run car's level table, completed from the default table where it falls short.
    PursuitLevel currentPursuitLevel = PursuitLevel::defaultTable();
    /// The run's car; part of the record keys.
    std::string currentCarName;
    /// Health of the car in the run, 0..100 (below 0 after a hit that took more than was left).
    float carHealth = 100.0f;
    /// The health range.
    float minMaxValue[2] = {0.0f, 100.0f};
    /// The car's position at the last distance sample, world units.
    engine::Vec3 lastPosition;
    /// The level being played, 0 at the start of a run, never above the top level.
    int currentLevel = 0;
    /// Distance driven in the run, world units (metres).
    float passedDistance = 0;
    /// Seconds survived in the run.
    float passedTime = 0;
    /// Seconds left on the current level's countdown.
    float timerTime = 0;
    /// Sum of the bonuses paid in the run.
    int earnedMoney = 0;

    /// Prepares a new run for the selected car: its table, level 0, health 100, counters 0,
    /// the countdown at the first level time.
    void init();
    /// The countdown of the current level ran out: the level rises (at most to the top
    /// level), the passed level's time and bonus are credited, the bonus is paid into the
    /// player's money at once, the next countdown starts and GameScript::enterNewLevelAction
    /// is raised.
    void passedLevel();
    /// Ends the run: offers the results to the records, then the drive's failure handling.
    void finishGame();
    /// Writes the run's five results into a records panel; nothing without one.
    void registerRealTimeRecords(Records* records) const;
    /// Follows a drive for as long as it lives: the position where it places the pursuit's car
    /// becomes lastPosition, and each police car it makes is named
    /// "<name>_<currentLevel>_ <index in the wave>".
    static void followDrive(GameScript& drive);
    /// The world scene of a difficulty ("" without a table).
    std::string getSceneName(Enums::PursuitType pursuitType) const;

    /// carHealth as a fraction of the health range: 1 full, 0 none, below 0 after a big hit.
    float CarHealthSlider() const;
    /// Police cars in the chase at the current level, by difficulty: Easy L + 1, Normal
    /// 2L + 1, Hard 3L + 4.
    int CurrentPoliceCarsCount() const;
    int CurrentStarCount() const { return currentLevel; }
    int CurrentLevel() const { return currentLevel; }
    void setCurrentLevel(int level) { currentLevel = level; }
    float PassedDistance() const { return passedDistance; }
    void setPassedDistance(float v) { passedDistance = v; }
    float PassedTime() const { return passedTime; }
    void setPassedTime(float v) { passedTime = v; }
    float TimerTime() const { return timerTime; }
    void setTimerTime(float v) { timerTime = v; }

    /// Countdown of level `level` in the run's table (clamped into the table).
    float levelTime(int level) const;
    /// Bonus for passing level `level` in the run's table (clamped into the table).
    int moneyBonus(int level) const;

private:
    PolicePursuitManager();
};
