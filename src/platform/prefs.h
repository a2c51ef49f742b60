// The preference store: the player's durable key -> value settings.
//
// Values are ints, floats or strings. Every write is stored at once (no save step); a write
// that has returned survives the process being killed right after it. A missing key, or a key
// written with another type than the one asked for, reads as the caller's default.
//
// The store lives in SQLite (WAL mode) at <data dir>/prefs.db. A damaged store (not a
// database, failing the integrity check, a foreign schema) is moved aside as
// prefs.db.damaged-<UTC date and time> and a fresh one is created. A store that is healthy but
// cannot be used now (full disk, read-only file or folder, no permission, locked by another
// program, written by a newer release) is left exactly as it is: its settings are read where
// they can be, the run goes on in memory, and changes are not saved. A write that fails
// during the run (the disk fills up) moves the rest of the run into memory the same way, so
// the game still reads back what it wrote. A damaged -wal is copied
// aside, and an empty file where a store was is reported. Each case is one line on standard
// error and in the log. Several games may share one store. The game never stops on it.
#pragma once

#include <string>

namespace engine {

class Prefs {
public:
    /// Opens (or creates) the store at `path`; closes any store already open. Returns true
    /// when settings are saved to `path`; false when the store lives in memory for the rest of
    /// the run (holding what could be read of the file, if anything), which it says once.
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
