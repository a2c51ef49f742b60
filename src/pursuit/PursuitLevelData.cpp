#include "pursuit/PursuitLevelData.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/process_wide.h"

namespace {
int& maxLevelValue() {
    static engine::ProcessWide<int> level{[] { return 6; }};
    return level;
}
}  // namespace

void PursuitLevel::read(const engine::AssetReader& r) {
    r.read("levelTimes", levelTimes);
    r.read("moneyBonuses", moneyBonuses);
}

PursuitLevel PursuitLevel::defaultTable() {
    PursuitLevel t;
    // Seven countdowns growing by 6 s from 30 s, and bonuses for the six passes below the top
    // level (the top level pays the last again each time it is passed).
    for (int i = 0; i <= 6; ++i) t.levelTimes.push_back(30.0f + 6.0f * static_cast<float>(i));
    t.moneyBonuses = {500, 750, 1100, 1600, 2250, 3000};
    return t;
}

bool PursuitLevel::complete() const {
    int top = PursuitLevelData::MaxLevel();
    return static_cast<int>(levelTimes.size()) >= top + 1 && static_cast<int>(moneyBonuses.size()) >= top;
}

PursuitLevel PursuitLevel::completed() const {
    PursuitLevel t = *this;
    PursuitLevel d = defaultTable();
    int top = PursuitLevelData::MaxLevel();
    for (int i = static_cast<int>(t.levelTimes.size()); i <= top; ++i)
        t.levelTimes.push_back(d.levelTimes[static_cast<std::size_t>(std::min(i, static_cast<int>(d.levelTimes.size()) - 1))]);
    for (int i = static_cast<int>(t.moneyBonuses.size()); i < top; ++i)
        t.moneyBonuses.push_back(d.moneyBonuses[static_cast<std::size_t>(std::min(i, static_cast<int>(d.moneyBonuses.size()) - 1))]);
    return t;
}

void CarPursuitLevel::read(const engine::AssetReader& r) {
    r.read("carName", carName);
    r.read("level", level);
}

const PursuitLevel* PursuitLevelData::operator[](const std::string& carName) const {
    for (const CarPursuitLevel& entry : levels)
        if (entry.carName == carName) return &entry.level;
    return nullptr;
}

std::string PursuitLevelData::getSceneName(int index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < scenes.size()) return scenes[static_cast<std::size_t>(index)];
    if (scenes.empty()) return "";
    engine::Log::error("PursuitLevelData: no world for difficulty " + std::to_string(index) + "; using " + scenes.front());
    return scenes.front();
}

int PursuitLevelData::MaxLevel() { return maxLevelValue(); }
void PursuitLevelData::setMaxLevel(int level) { maxLevelValue() = level; }

void PursuitLevelData::read(const engine::AssetReader& r) {
    // Element by element: AssetReader::read(key, std::vector<T>&) for asset types does not
    // compile (it calls a one-argument AssetReader::read). isArray reports a field that is no list.
    if (r.isArray("levels")) {
        levels.clear();
        for (std::size_t i = 0, n = r.arraySize("levels"); i < n; ++i) {
            CarPursuitLevel entry;
            entry.read(r.element("levels", i));
            levels.push_back(std::move(entry));
        }
    }
    r.read("scenes", scenes);
}
