// The services' installation settings (platform/settings.h), each with its default and its
// form. A value of the wrong form is reported once in the log and the default is used.
#pragma once

#include <string>

namespace ServiceSettings {

/// "ads.game_id": the game's identifier at the ads service, 7 decimal digits.
inline constexpr const char* gameIdKey = "ads.game_id";
inline constexpr const char* defaultGameId = "4081327";
/// "ads.app_key": the ad network's application key, 8 hexadecimal characters.
inline constexpr const char* appKeyKey = "ads.app_key";
inline constexpr const char* defaultAppKey = "9c3e51a7";
/// "leaderboard.name" and "leaderboard.id": the play-games leaderboard of pursuit distances.
inline constexpr const char* leaderboardNameKey = "leaderboard.name";
inline constexpr const char* defaultLeaderboardName = "Vantori Pursuit Distance Record";
inline constexpr const char* leaderboardIdKey = "leaderboard.id";
inline constexpr const char* defaultLeaderboardId = "LBVANTORIPURSUIT01";

std::string gameId();
std::string appKey();
std::string leaderboardName();
std::string leaderboardId();

/// Whether `s` is exactly `length` characters, each a decimal digit (or, with `hex`, a
/// hexadecimal one).
bool hasForm(const std::string& s, size_t length, bool hex);

}  // namespace ServiceSettings
