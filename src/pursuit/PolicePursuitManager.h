// The bookkeeping of a police-pursuit run, as far as the drive's start and the world loader
// use it: the run's car, its level table, the level being played, the car's health and the
// last distance sample. Counting levels, paying bonuses and ending the run come with the
// pursuit director; until then nothing here changes on its own.
#pragma once

#include <memory>
#include <string>

#include "platform/math.h"
#include "pursuit/PursuitLevelData.h"
#include "state/Enums.h"

class GameScript;

class PolicePursuitManager {
public:
    /// The single bookkeeping object, created on first use; Engine::reset() makes it new.
    static PolicePursuitManager& Instance();

    /// The level table, loaded from "PursuitLevelData" when the object is made; empty when
    /// the asset is missing.
    std::shared_ptr<PursuitLevelData> levelData;
    /// The run car's level table; nullptr when the table has no entry for the car.
    const PursuitLevel* currentPursuitLevel = nullptr;
    /// The run's car; part of the record keys.
    std::string currentCarName;
    /// Health of the car in the run, 0..100 (below 0 after a hit that took more than was left).
    float carHealth = 100.0f;
    /// The car's position at the last distance sample, metres.
    engine::Vec3 lastPosition;
    /// The level being played, 0 at the start of a run.
    int currentLevel = 0;
    /// Distance driven in the run, world units.
    float passedDistance = 0;
    /// Seconds survived in the run.
    float passedTime = 0;
    /// Seconds left on the current level's countdown.
    float timerTime = 0;
    /// Sum of the bonuses paid in the run.
    int earnedMoney = 0;

    /// Prepares a new run for the selected car: its table, level 0, health 100, counters 0,
    /// the countdown at the first level time (0 without a table).
    void init();
    /// Follows a drive for as long as it lives: the position where it places the pursuit's car
    /// becomes lastPosition, and each police car it makes is named
    /// "<name>_<currentLevel>_ <index in the wave>".
    static void followDrive(GameScript& drive);
    /// The world scene of a difficulty ("" without a table).
    std::string getSceneName(Enums::PursuitType pursuitType) const;

private:
    PolicePursuitManager();
};
