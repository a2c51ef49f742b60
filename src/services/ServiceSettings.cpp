/*
 * Reads a setting afresh on every call and falls back to its default: identifiers must pass
 * hasForm, while the leaderboard texts need only be non-empty.
 */
#include "services/ServiceSettings.h"

#include <cctype>

#include "platform/log.h"
#include "platform/settings.h"

namespace ServiceSettings {

namespace {
std::string formed(const char* key, const char* fallback, size_t length, bool hex, const char* what) {
    // An absent key is normal and takes the default without a log line; only a malformed value is
    // logged.
    if (!engine::Settings::has(key)) return fallback;
    std::string v = engine::Settings::get(key);
    if (hasForm(v, length, hex)) return v;
    engine::Log::error(std::string("settings: ") + key + " = '" + v + "' is not " + what + "; using " + fallback);
    return fallback;
}
std::string nonEmpty(const char* key, const char* fallback) {
    std::string v = engine::Settings::get(key, fallback);
    return v.empty() ? fallback : v;
}
}  // namespace

bool hasForm(const std::string& s, size_t length, bool hex) {
    if (s.size() != length) return false;
    // unsigned char keeps the argument in the range the ctype functions accept; a plain char may
    // be negative.
    for (unsigned char c : s)
        if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return false;
    return true;
}

std::string gameId() { return formed(gameIdKey, defaultGameId, 7, false, "7 decimal digits"); }
std::string appKey() { return formed(appKeyKey, defaultAppKey, 8, true, "8 hexadecimal characters"); }
std::string leaderboardName() { return nonEmpty(leaderboardNameKey, defaultLeaderboardName); }
std::string leaderboardId() { return nonEmpty(leaderboardIdKey, defaultLeaderboardId); }

}  // namespace ServiceSettings
