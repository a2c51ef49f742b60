// The preference store: the player's durable key -> value settings.
//
// Values are ints, floats or strings. Every write is stored at once (no save step); a write
// that has returned survives the process being killed right after it. A missing key, or a key
// written with another type than the one asked for, reads as the caller's default.
//
// The store lives in SQLite (WAL mode) at <data dir>/prefs.db. A store that cannot be opened
// or is damaged is moved aside as prefs.db.damaged-<UTC date and time> and a fresh one is
// created; one line on standard error and in the log says so. The game never stops on it.
#pragma once

#include <string>

namespace engine {

class Prefs {
public:
    /// Opens (or creates) the store at `path`; closes any store already open. Returns false
    /// only if not even a fresh store could be made; the store then lives in memory for the
    /// rest of the run (and says so once).
    static bool open(const std::string& path);
    /// Closes the store. Reads after this return defaults; writes are ignored until open().
    static void close();
    static bool isOpen();
    /// Path of the open store ("" when closed or in memory).
    static std::string path();

    static int getInt(const std::string& key, int defaultValue = 0);
    static float getFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string getString(const std::string& key, const std::string& defaultValue = "");
    static void setInt(const std::string& key, int value);
    static void setFloat(const std::string& key, float value);
    static void setString(const std::string& key, const std::string& value);

    static bool hasKey(const std::string& key);
    static void deleteKey(const std::string& key);
    static void deleteAll();
};

}  // namespace engine
