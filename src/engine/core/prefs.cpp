// The preference store on SQLite: one table, one row per key, every write its own committed
// statement. Opening checks the file (readable, passes a quick check, holds our table and
// nothing foreign) before anything is written to it; a file that fails is moved aside whole
// (with its -wal, -shm and -journal companions) and never modified or deleted.
#include "platform/prefs.h"

#include "platform/log.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Stored in the `kind` column; a read asking for another kind returns the caller's default.
enum class Kind : int { Int = 1, Float = 2, String = 3 };

// WITHOUT ROWID: the key is the only lookup, so the rows live in the key's b-tree and an
// upsert touches one tree instead of a rowid table plus a key index.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Milliseconds to wait for a lock held by another process (a second game instance, a backup
// tool) before treating the store as in use.
constexpr int kBusyTimeoutMs = 1000;

// SQLite treats names starting with "file:" as URIs (this build enables URI names globally);
// a plain file of that name must not be read as one.
std::string sqliteFileName(const std::string& path) {
    if (path.rfind("file:", 0) == 0) return "./" + path;
    return path;
}

// Error text may span lines; the store reports on exactly one.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

enum class Outcome {
    Ok,
    Damaged,  // cannot be opened, unreadable, or not our store: move aside and start afresh
    InUse,    // locked by another process: leave it alone
};

struct Check {
    Outcome outcome = Outcome::Ok;
    std::string why;
};

Check failure(sqlite3* db, int rc, const std::string& what) {
    Check check;
    const int primary = rc & 0xff;
    check.outcome = (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) ? Outcome::InUse
                                                                          : Outcome::Damaged;
    check.why = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return check;
}

Check damaged(const std::string& why) { return {Outcome::Damaged, why}; }

// Runs a statement that returns at most one row of text; `row` gets its first column.
int queryText(sqlite3* db, const char* sql, std::string* row) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (row) *row = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        if (row) row->clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Looks at the schema without writing. Sets `empty` for a database with no objects at all
// (a new or zero-length file), which then gets our table.
Check checkSchema(sqlite3* db, bool* empty) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc, "cannot read the schema");
    bool hasTable = false;
    std::string foreign;
    int objects = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++objects;
        const auto* typeText = sqlite3_column_text(stmt, 0);
        const auto* nameText = sqlite3_column_text(stmt, 1);
        const std::string type = typeText ? reinterpret_cast<const char*>(typeText) : "";
        const std::string name = nameText ? reinterpret_cast<const char*>(nameText) : "";
        if (type == "table" && name == "prefs") {
            hasTable = true;
        } else if (name.rfind("sqlite_", 0) != 0 && foreign.empty()) {
            // A view, trigger, index or table of someone else's: our writes would fire or
            // feed it, so the file is not treated as ours.
            foreign = type + " \"" + name + "\"";
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failure(db, rc, "cannot read the schema");
    *empty = objects == 0;
    if (*empty) return {};
    if (!foreign.empty()) return damaged("wrong schema: unexpected " + foreign);
    if (!hasTable) return damaged("wrong schema: no prefs table");

    struct Column {
        const char* name;
        const char* type;
        bool primaryKey;
    };
    constexpr Column expected[] = {
        {"key", "TEXT", true}, {"kind", "INTEGER", false}, {"value", "", false}};
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc, "cannot read the schema");
    std::size_t index = 0;
    bool matches = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        const bool primaryKey = sqlite3_column_int(stmt, 5) != 0;
        if (index >= std::size(expected) || !name || !type ||
            sqlite3_stricmp(name, expected[index].name) != 0 ||
            sqlite3_stricmp(type, expected[index].type) != 0 ||
            primaryKey != expected[index].primaryKey) {
            matches = false;
        }
        ++index;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failure(db, rc, "cannot read the schema");
    if (!matches || index != std::size(expected)) {
        return damaged("wrong schema: table prefs has other columns");
    }
    return {};
}

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string path;  // "" in memory
    // One line per run of failures, so a setting written every frame on a full disk does not
    // flood the log; cleared by the next success.
    bool failing = false;

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        for (sqlite3_stmt* stmt : {get, put, has, remove, removeAll}) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // Checks and prepares the connection already in `db`; nothing is written to a file that
    // fails a check.
    Check setUp(bool inMemory) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Closing a connection normally checkpoints the WAL into the main file; a file found
        // damaged must be moved aside exactly as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!inMemory && sqlite3_db_readonly(db, "main") == 1) {
            return damaged("cannot be opened for writing");
        }

        std::string result;
        int rc = queryText(db, "PRAGMA quick_check(1)", &result);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot be read");
        if (result != "ok") return damaged("failed the integrity check: " + result);

        bool empty = false;
        Check schema = checkSchema(db, &empty);
        if (schema.outcome != Outcome::Ok) return schema;

        // WAL: a commit is one append to the -wal file, and readers never block the writer.
        // synchronous=NORMAL: in WAL mode the commit is handed to the OS before the statement
        // returns, so it survives the process being killed at any moment; only the fsync is
        // left to checkpoints. FULL would fsync on every write (milliseconds on phone flash)
        // to survive a power cut, which at worst loses the last few settings, never corrupts.
        rc = queryText(db, "PRAGMA journal_mode=WAL", nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot switch to WAL");
        rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot set synchronous");
        if (empty) {
            rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return failure(db, rc, "cannot create the table");
        }

        struct Statement {
            sqlite3_stmt** stmt;
            const char* sql;
        };
        const Statement statements[] = {
            {&get, "SELECT kind, value FROM prefs WHERE key = ?1"},
            {&put,
             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
            {&remove, "DELETE FROM prefs WHERE key = ?1"},
            {&removeAll, "DELETE FROM prefs"},
        };
        for (const Statement& s : statements) {
            rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) return failure(db, rc, "cannot prepare statements");
        }
        // From here on a clean close folds the WAL back in and removes the -wal and -shm files.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return {};
    }

    void reportFailure(const char* what) {
        if (failing) return;
        failing = true;
        Log::error(oneLine(std::string("prefs: cannot ") + what + " in " +
                           (path.empty() ? std::string("the in-memory store") : path) + ": " +
                           sqlite3_errmsg(db)));
    }

    // Steps a write statement whose parameters are bound, then resets it.
    void write(sqlite3_stmt* stmt, const char* what) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc == SQLITE_DONE) {
            failing = false;
        } else {
            reportFailure(what);
        }
    }

    void bindKey(sqlite3_stmt* stmt, const std::string& key) {
        // SQLITE_STATIC: every statement is reset before the call that bound it returns.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
};

// The one open store; everything about a store lives in it and goes with close().
std::unique_ptr<Store> g_store;

std::unique_ptr<Store> openFile(const std::string& path, Check* check) {
    auto store = std::make_unique<Store>();
    store->path = path;
    const int rc =
        sqlite3_open_v2(sqliteFileName(path).c_str(), &store->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        *check = failure(store->db, rc, "cannot be opened");
        return nullptr;
    }
    *check = store->setUp(false);
    if (check->outcome != Outcome::Ok) return nullptr;
    return store;
}

std::unique_ptr<Store> openMemory() {
    auto store = std::make_unique<Store>();
    if (sqlite3_open_v2(":memory:", &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        return nullptr;
    }
    if (store->setUp(true).outcome != Outcome::Ok) return nullptr;
    return store;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Moves the store and its companion files to "<path>.damaged-<UTC stamp>[-n]" (companions keep
// their suffix, so the set still opens as one database). Never overwrites an earlier one.
// Returns the new name of the main file, or "" with `why` set.
std::string moveAside(const std::string& path, std::string* why) {
    const std::string stamped = path + ".damaged-" + utcStamp();
    std::string target;
    for (int n = 0; n < 1000 && target.empty(); ++n) {
        const std::string candidate = n == 0 ? stamped : stamped + "-" + std::to_string(n);
        bool taken = exists(candidate);
        for (const char* suffix : kCompanions) taken = taken || exists(candidate + suffix);
        if (!taken) target = candidate;
    }
    if (target.empty()) {
        *why = "no free name beside it";
        return "";
    }
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        *why = ec.message();
        return "";
    }
    // A -wal left beside a fresh file would be replayed into it, so a companion that cannot
    // be moved leaves no fresh store at this path.
    for (const char* suffix : kCompanions) {
        if (!exists(path + suffix)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            *why = "cannot move " + path + suffix + ": " + ec.message();
            return "";
        }
    }
    return target;
}

}  // namespace

bool Prefs::open(const std::string& path) {
    close();

    const fs::path parent = fs::path(path).parent_path();
    std::error_code dirError;
    if (!parent.empty()) fs::create_directories(parent, dirError);

    // Checking a file whose header says WAL creates empty -wal and -shm files; those that were
    // not there before are ours and do not go aside with it. A failed first attempt on a path
    // where nothing was leaves only files of ours, which are removed.
    const bool existed = exists(path);
    bool companionExisted[std::size(kCompanions)];
    for (std::size_t i = 0; i < std::size(kCompanions); ++i) {
        companionExisted[i] = exists(path + kCompanions[i]);
    }

    Check check;
    g_store = openFile(path, &check);
    if (g_store) return true;

    // At most one line per open() says what happened to the store.
    std::string line = "prefs: " + path;
    bool freshPossible = false;
    auto removeOurFiles = [&](bool withMain) {
        std::error_code ec;
        for (std::size_t i = 0; i < std::size(kCompanions); ++i) {
            if (!companionExisted[i]) fs::remove(path + kCompanions[i], ec);
        }
        if (withMain) fs::remove(path, ec);
    };
    if (check.outcome == Outcome::InUse) {
        line += " is in use by another process (" + check.why + ")";
    } else if (!existed) {
        removeOurFiles(true);
        const std::string why =
            dirError ? parent.string() + ": " + dirError.message() : check.why;
        line += " cannot be created (" + why + ")";
    } else {
        line += " is damaged (" + check.why + ")";
        removeOurFiles(false);
        std::string why;
        const std::string aside = moveAside(path, &why);
        if (aside.empty()) {
            line += " and cannot be moved aside (" + why + ")";
        } else {
            line += "; moved it aside to " + aside;
            freshPossible = true;
        }
    }
    if (freshPossible) {
        g_store = openFile(path, &check);
        if (g_store) {
            Log::error(oneLine(line + " and started a fresh store"));
            return true;
        }
        line += "; cannot create a fresh store (" + check.why + ")";
    }
    g_store = openMemory();
    line += g_store ? "; preferences are kept in memory and lost when the game exits"
                    : "; no preferences are kept at all";
    Log::error(oneLine(line));
    return false;
}

void Prefs::close() { g_store.reset(); }

bool Prefs::isOpen() { return g_store != nullptr; }

std::string Prefs::path() { return g_store ? g_store->path : std::string(); }

namespace {

// Looks `key` up; on a row of the wanted kind calls `read(stmt)` with the value in column 1.
// Returns false (the caller's default applies) when absent, of another kind, or on error.
template <typename Read>
bool lookUp(const std::string& key, Kind kind, Read read) {
    Store* store = g_store.get();
    if (!store) return false;
    sqlite3_stmt* stmt = store->get;
    store->bindKey(stmt, key);
    const int rc = sqlite3_step(stmt);
    bool found = false;
    if (rc == SQLITE_ROW) {
        found = sqlite3_column_int(stmt, 0) == static_cast<int>(kind) && read(stmt);
    } else if (rc != SQLITE_DONE) {
        store->reportFailure("read");
    }
    sqlite3_reset(stmt);
    return found;
}

template <typename Bind>
void writeValue(const std::string& key, Kind kind, Bind bindValue) {
    Store* store = g_store.get();
    if (!store) return;
    sqlite3_stmt* stmt = store->put;
    store->bindKey(stmt, key);
    sqlite3_bind_int(stmt, 2, static_cast<int>(kind));
    bindValue(stmt);
    store->write(stmt, "write");
}

}  // namespace

int Prefs::getInt(const std::string& key, int defaultValue) {
    int value = defaultValue;
    lookUp(key, Kind::Int, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return false;
        const sqlite3_int64 stored = sqlite3_column_int64(stmt, 1);
        if (stored < INT_MIN || stored > INT_MAX) return false;
        value = static_cast<int>(stored);
        return true;
    });
    return value;
}

float Prefs::getFloat(const std::string& key, float defaultValue) {
    float value = defaultValue;
    lookUp(key, Kind::Float, [&](sqlite3_stmt* stmt) {
        switch (sqlite3_column_type(stmt, 1)) {
            case SQLITE_FLOAT:
                // float -> double -> float is exact, so this is the float that was written.
                value = static_cast<float>(sqlite3_column_double(stmt, 1));
                return true;
            case SQLITE_NULL:
                // SQLite cannot hold a NaN as REAL; setFloat stores it as NULL.
                value = std::numeric_limits<float>::quiet_NaN();
                return true;
            default:
                return false;
        }
    });
    return value;
}

std::string Prefs::getString(const std::string& key, const std::string& defaultValue) {
    std::string value = defaultValue;
    lookUp(key, Kind::String, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_type(stmt, 1) != SQLITE_TEXT) return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
        return true;
    });
    return value;
}

void Prefs::setInt(const std::string& key, int value) {
    writeValue(key, Kind::Int, [&](sqlite3_stmt* stmt) { sqlite3_bind_int(stmt, 3, value); });
}

void Prefs::setFloat(const std::string& key, float value) {
    writeValue(key, Kind::Float, [&](sqlite3_stmt* stmt) {
        if (std::isnan(value)) {
            sqlite3_bind_null(stmt, 3);
        } else {
            sqlite3_bind_double(stmt, 3, static_cast<double>(value));
        }
    });
}

void Prefs::setString(const std::string& key, const std::string& value) {
    writeValue(key, Kind::String, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_text(stmt, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

bool Prefs::hasKey(const std::string& key) {
    Store* store = g_store.get();
    if (!store) return false;
    store->bindKey(store->has, key);
    const int rc = sqlite3_step(store->has);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) store->reportFailure("read");
    sqlite3_reset(store->has);
    return rc == SQLITE_ROW;
}

void Prefs::deleteKey(const std::string& key) {
    Store* store = g_store.get();
    if (!store) return;
    store->bindKey(store->remove, key);
    store->write(store->remove, "delete a key");
}

void Prefs::deleteAll() {
    Store* store = g_store.get();
    if (!store) return;
    store->write(store->removeAll, "delete all keys");
}

}  // namespace engine
