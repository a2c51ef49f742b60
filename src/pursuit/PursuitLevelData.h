// The police-pursuit level table: per car, the countdown of each level and the money paid for
// passing it; and the world scene of each difficulty. Loaded once from
// assets/PursuitLevelData.json.
#pragma once

#include <string>
#include <vector>

#include "platform/asset.h"

/// One car's levels. A pursuit reads levelTimes[0..MaxLevel()] (7 entries) and
/// moneyBonuses[0..MaxLevel() - 1] (at least 6).
class PursuitLevel {
public:
    /// Entry i: the countdown of level i, seconds of game time.
    std::vector<float> levelTimes;
    /// Entry i: money paid when level i is passed.
    std::vector<int> moneyBonuses;

    void read(const engine::AssetReader& r);

    /// The table a car without its own entry plays with.
    static PursuitLevel defaultTable();
    /// True when the table has every entry a run reads.
    bool complete() const;
    /// This table with the entries it lacks taken from the default table.
    PursuitLevel completed() const;
};

/// A car with its level table.
class CarPursuitLevel {
public:
    /// Compared exactly (case-sensitive) with PlayerModel::SelectedCar().
    std::string carName;
    PursuitLevel level;

    void read(const engine::AssetReader& r);
};

class PursuitLevelData {
public:
    /// Resource path of the table.
    static constexpr const char* resourcePath = "PursuitLevelData";

    std::vector<CarPursuitLevel> levels;
    /// World scene of each difficulty, indexed by the Enums::PursuitType value.
    std::vector<std::string> scenes;

    /// The table of the first entry for carName; nullptr when the car has none.
    const PursuitLevel* operator[](const std::string& carName) const;
    /// World scene of difficulty `index`. An index outside the list (a damaged stored
    /// difficulty) logs and gives the first world; "" when the list is empty.
    std::string getSceneName(int index) const;

    /// The top level, one for the whole game; 6 until set.
    static int MaxLevel();
    static void setMaxLevel(int level);

    void read(const engine::AssetReader& r);
};
