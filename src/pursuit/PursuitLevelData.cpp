#include "pursuit/PursuitLevelData.h"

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
