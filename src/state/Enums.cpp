/*
 * Turns enumeration values into text by using their number as an index into a table of names. Each
 * toString overload pairs its enumeration with one table, and nameOf does the lookup for all of
 * them.
 */
#include "state/Enums.h"

#include <array>
#include <string_view>

namespace {

// A number outside the table comes back as digits: PursuitType 2 gives "Hard", 7 gives "7".
// Testing for negatives first keeps -1 from becoming a huge index in the unsigned cast.
template <std::size_t N, class E>
std::string nameOf(const std::array<std::string_view, N>& names, E v) {
    auto i = static_cast<std::int32_t>(v);
    if (i >= 0 && static_cast<std::size_t>(i) < N) return std::string(names[static_cast<std::size_t>(i)]);
    return std::to_string(i);
}

// Position is the value's number, so each table must follow its enumeration's order without gaps.
constexpr std::array<std::string_view, 5> gameTypeNames{"Local", "Online", "Arena", "Pursuit", "Traffic"};
constexpr std::array<std::string_view, 3> pursuitTypeNames{"Easy", "Normal", "Hard"};
constexpr std::array<std::string_view, 4> sceneNames{"ModernCity", "SanFrancisco", "GTA", "Winterpark"};
constexpr std::array<std::string_view, 3> bonusNames{"Drift", "Jump", "None"};
constexpr std::array<std::string_view, 17> sliderNames{
    "WheelSize",      "FrontHeight",  "BackHeight", "WheelThickness", "SuspensionBalance", "Suspension",
    "AntiRoll",       "TC",           "BrakeAssist", "SteeringAssist", "EngineBalance",    "BrakeBalance",
    "EnginePower",    "Turbo",        "Brakes",     "Transmission",   "Camber"};

}  // namespace

std::string Enums::toString(GameType v) { return nameOf(gameTypeNames, v); }
std::string Enums::toString(PursuitType v) { return nameOf(pursuitTypeNames, v); }
std::string Enums::toString(Scenes v) { return nameOf(sceneNames, v); }
std::string Enums::toString(Bonuses v) { return nameOf(bonusNames, v); }
std::string Enums::toString(Sliders v) { return nameOf(sliderNames, v); }
