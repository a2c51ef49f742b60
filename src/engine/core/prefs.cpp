// The preference store on SQLite: one table, one row per key, every write its own committed
// statement.
//
// Opening tells damage from trouble. A file that is not a database, fails the integrity check
// or holds a foreign schema is damaged: it is moved aside whole (with its -wal, -shm and
// -journal companions), never modified or deleted, and a fresh store starts. Anything else (a
// full disk, a read-only file or folder, no permission, a lock held by another program, a
// store from a newer release) leaves the file where and as it is: what can be read is loaded
// into memory, the run goes on there, and one line says that changes will not be saved and why.
//
// A new store is built under a temporary name and linked into place, so prefs.db never exists
// half-made and two games starting at once on an empty folder end up sharing one store. Games
// sharing a store are safe: every write is its own transaction.
#include "platform/prefs.h"

#include "platform/log.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Stored in the `kind` column; a read asking for another kind returns the caller's default.
enum class Kind : int { Int = 1, Float = 2, String = 3 };

// The store's format, kept in PRAGMA user_version. Version 0 is the unversioned store of the
// first releases.
constexpr int kVersion = 1;

// WITHOUT ROWID: the key is the only lookup, so the rows live in the key's b-tree and an
// upsert touches one tree instead of a rowid table plus a key index.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

// One step per version, run inside the upgrade transaction to go from `from` to `from + 1`.
struct Migration {
    int from;
    const char* sql;
};
constexpr Migration kMigrations[] = {
    {0, ""},  // the table is unchanged; the store only gains its version number
};
static_assert(std::size(kMigrations) == kVersion, "one migration step per version");

// Milliseconds to wait for a lock held by another process (a second game instance, a backup
// tool) before treating the store as in use.
constexpr int kBusyTimeoutMs = 2000;

// SQLite treats names starting with "file:" as URIs (this build enables URI names globally);
// a plain file of that name must not be read as one.
std::string sqliteFileName(const std::string& path) {
    if (path.rfind("file:", 0) == 0) return "./" + path;
    return path;
}

// A URI naming `path` that opens it without locks or its log, for a file in a place where
// not even the lock file can be made.
std::string immutableUri(const std::string& path) {
    std::error_code ec;
    const std::string absolute = fs::absolute(path, ec).string();
    std::string uri = "file:";
    for (unsigned char c : absolute) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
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
    Damaged,   // not a database, failed the integrity check, or not our store: move aside
    Unusable,  // healthy as far as is known, but cannot be used now: leave it alone
};

struct Check {
    Outcome outcome = Outcome::Ok;
    std::string why;
};

// Plain words first for the faults a player can mend, then SQLite's own text.
std::string reason(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    const int err = db ? sqlite3_system_errno(db) : 0;
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string plain;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        plain = "in use by another program";
    } else if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT) {
        plain = "the disk is full";
    } else if (err == EFBIG) {
        plain = "the file size limit is reached";
    } else if (err == EROFS) {
        plain = "the file system is read-only";
    } else if (err == EACCES || err == EPERM || primary == SQLITE_PERM) {
        plain = "permission denied";
    }
    if (plain.empty() && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && db) {
        // The system's error is not always kept; a disk with no room left is worth naming.
        const char* file = sqlite3_db_filename(db, "main");
        struct statvfs disk {};
        if (file && *file && ::statvfs(fs::path(file).parent_path().c_str(), &disk) == 0 && disk.f_bavail == 0) {
            plain = "the disk is full";
        }
    }
    if (plain.empty() && err != 0) text += " (" + std::string(std::strerror(err)) + ")";
    return plain.empty() ? text : plain + ": " + text;
}

Check failure(sqlite3* db, int rc, const std::string& what) {
    const int primary = rc & 0xff;
    Check check;
    check.outcome = (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? Outcome::Damaged
                                                                            : Outcome::Unusable;
    check.why = what + ": " + reason(db, rc);
    return check;
}

Check damaged(const std::string& why) { return {Outcome::Damaged, why}; }
Check unusable(const std::string& why) { return {Outcome::Unusable, why}; }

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

int queryInt(sqlite3* db, const char* sql, int* value) {
    std::string text;
    const int rc = queryText(db, sql, &text);
    if (rc == SQLITE_OK) *value = std::atoi(text.c_str());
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

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::uintmax_t sizeOf(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

bool readWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// ---- the write-ahead log ----
//
// SQLite replays a -wal up to its first frame that fails its checksum and drops the rest
// without a word. A process killed mid-commit leaves exactly such a torn tail, which holds
// nothing committed. A frame that fails while later frames of the same log still chain on
// from it, up to a commit, is damage: committed changes would be dropped.

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

std::uint32_t littleEndian32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[1]} << 8) | std::uint32_t{p[0]};
}

struct WalSum {
    std::uint32_t s0 = 0, s1 = 0;
    bool operator==(const WalSum&) const = default;
};

// The log's running checksum over `n` bytes (a multiple of 8), in the word order its magic
// number names.
WalSum walChecksum(bool bigEndianWords, const unsigned char* p, std::size_t n, WalSum sum) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint32_t x0 = bigEndianWords ? bigEndian32(p + i) : littleEndian32(p + i);
        const std::uint32_t x1 = bigEndianWords ? bigEndian32(p + i + 4) : littleEndian32(p + i + 4);
        sum.s0 += x0 + sum.s1;
        sum.s1 += x1 + sum.s0;
    }
    return sum;
}

// "" when the log at `walPath` is absent, healthy or only torn at its end; else what is wrong.
std::string walDamage(const std::string& walPath) {
    std::string text;
    if (!exists(walPath) || !readWhole(walPath, &text)) return "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    constexpr std::size_t kHeader = 32, kFrameHeader = 24;
    if (size < kHeader) return "";  // a log header is written in one piece; none yet

    const std::uint32_t magic = bigEndian32(bytes);
    const std::uint32_t pageSize = bigEndian32(bytes + 8);
    const bool pageSizeOk = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    if ((magic & 0xfffffffeu) != 0x377f0682u || bigEndian32(bytes + 4) != 3007000u || !pageSizeOk) {
        return "its header is not a log header";
    }
    const bool bigEndianWords = (magic & 1u) != 0;
    const WalSum headerSum = walChecksum(bigEndianWords, bytes, 24, {});
    const WalSum storedHeaderSum{bigEndian32(bytes + 24), bigEndian32(bytes + 28)};
    const std::size_t frameSize = kFrameHeader + pageSize;
    const std::size_t frames = (size - kHeader) / frameSize;
    if (!(headerSum == storedHeaderSum)) {
        return frames > 0 ? "its header fails its checksum, so none of its " +
                                std::to_string(frames) + " frames would be read"
                          : "";
    }
    const std::uint32_t salt1 = bigEndian32(bytes + 16), salt2 = bigEndian32(bytes + 20);

    WalSum running = headerSum;
    bool chainIntact = true;
    std::size_t firstBad = 0;
    bool havePrevious = false;
    WalSum previousStored;
    for (std::size_t k = 0; k < frames; ++k) {
        const unsigned char* frame = bytes + kHeader + k * frameSize;
        if (bigEndian32(frame + 8) != salt1 || bigEndian32(frame + 12) != salt2) {
            // A frame left from before the log restarted: the end of this log.
            if (chainIntact) {
                chainIntact = false;
                firstBad = k;
            }
            havePrevious = false;
            continue;
        }
        const WalSum stored{bigEndian32(frame + 16), bigEndian32(frame + 20)};
        const bool commit = bigEndian32(frame + 4) != 0;
        if (chainIntact) {
            WalSum sum = walChecksum(bigEndianWords, frame, 8, running);
            sum = walChecksum(bigEndianWords, frame + kFrameHeader, pageSize, sum);
            if (sum == stored) {
                running = stored;
            } else {
                chainIntact = false;
                firstBad = k;
            }
        } else if (havePrevious) {
            WalSum sum = walChecksum(bigEndianWords, frame, 8, previousStored);
            sum = walChecksum(bigEndianWords, frame + kFrameHeader, pageSize, sum);
            if (sum == stored && commit) {
                return "frame " + std::to_string(firstBad + 1) + " of " + std::to_string(frames) +
                       " fails its checksum, and changes committed after it would be dropped";
            }
        }
        previousStored = stored;
        havePrevious = true;
    }
    return "";
}

// ---- moving files aside ----

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// A free name "<path>.damaged-<UTC stamp>[-n]" with no companion files beside it either.
std::string freeDamagedName(const std::string& path) {
    const std::string stamped = path + ".damaged-" + utcStamp();
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? stamped : stamped + "-" + std::to_string(n);
        bool taken = exists(candidate);
        for (const char* suffix : kCompanions) taken = taken || exists(candidate + suffix);
        if (!taken) return candidate;
    }
    return "";
}

// Moves the store and its companion files to a free damaged name (companions keep their
// suffix, so the set still opens as one database). Never overwrites an earlier one.
// Returns the new name of the main file, or "" with `why` set.
std::string moveAside(const std::string& path, std::string* why) {
    const std::string target = freeDamagedName(path);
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

// Copies the store and its -wal, as found, to a free damaged name; the originals stay.
std::string copyAside(const std::string& path, std::string* why) {
    const std::string target = freeDamagedName(path);
    if (target.empty()) {
        *why = "no free name beside it";
        return "";
    }
    std::error_code ec;
    fs::copy_file(path, target, ec);
    if (!ec) fs::copy_file(path + "-wal", target + "-wal", ec);
    if (ec) {
        *why = ec.message();
        std::error_code ignored;
        fs::remove(target, ignored);
        fs::remove(target + "-wal", ignored);
        return "";
    }
    return target;
}

// ---- the store ----

// What open() tells the player about a store that did open.
struct Notes {
    std::uintmax_t bytesBefore = 0;  // size of the main file when found
    bool wasEmpty = false;           // held no table: a store that was expected is not there
    int upgradedFrom = -1;
    std::string walDamage;
    std::string walCopy, walCopyError;  // where the damaged log was copied, or why not
};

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

    void configure() {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Closing a connection normally checkpoints the WAL into the main file; a file found
        // damaged or unusable must be left exactly as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

    // Why a file that opened read-only cannot be written, in the player's words.
    static std::string readOnlyReason(const std::string& file) {
        if (::access(file.c_str(), W_OK) != 0) {
            return errno == EROFS ? "the file system is read-only" : "the file is read-only";
        }
        const fs::path parent = fs::path(file).parent_path();
        if (::access(parent.empty() ? "." : parent.c_str(), W_OK) != 0) {
            return "its folder is read-only";
        }
        return "it opened read-only";
    }

    // Checks and readies a read-write connection to the file at `path`. Nothing is written
    // to a file that fails a check.
    Check setUpFile(Notes* notes) {
        configure();
        if (sqlite3_db_readonly(db, "main") == 1) {
            return unusable("cannot be written (" + readOnlyReason(path) + ")");
        }
        // One read transaction covers the checks, so a game sharing the store cannot restart
        // its log while the log is examined.
        int version = 0;
        bool empty = false;
        int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot be used");
        Check check = examine(&version, &empty, "cannot be used");
        if (check.outcome == Outcome::Ok) {
            notes->walDamage = walDamage(path + "-wal");
            // Kept before anything is written: the next commit would start the log afresh.
            if (!notes->walDamage.empty()) notes->walCopy = copyAside(path, &notes->walCopyError);
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (check.outcome == Outcome::Unusable) {
            // The -wal and -shm beside the file cannot be made: say where the trouble is.
            const fs::path parent = fs::path(path).parent_path();
            if (::access(parent.empty() ? "." : parent.c_str(), W_OK) != 0) {
                check.why = "cannot be written (its folder is read-only; " + check.why + ")";
            }
        }
        if (check.outcome != Outcome::Ok) return check;
        if (version > kVersion) return newerRelease(version);

        // WAL: a commit is one append to the -wal file, and readers never block the writer.
        // synchronous=NORMAL: in WAL mode the commit is handed to the OS before the statement
        // returns, so it survives the process being killed at any moment; only the fsync is
        // left to checkpoints. FULL would fsync on every write (milliseconds on phone flash)
        // to survive a power cut, which at worst loses the last few settings, never corrupts.
        rc = queryText(db, "PRAGMA journal_mode=WAL", nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot switch to WAL");
        rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot set synchronous");

        check = upgrade(notes);
        if (check.outcome != Outcome::Ok) return check;
        check = prepare();
        if (check.outcome != Outcome::Ok) return check;
        // From here on a clean close folds the WAL back in and removes the -wal and -shm files.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return {};
    }

    // Readies an in-memory connection, empty or holding a copy of a store read from a file.
    Check setUpMemory() {
        configure();
        int version = 0;
        bool empty = false;
        Check check = examine(&version, &empty, "cannot be read");
        if (check.outcome != Outcome::Ok) return check;
        if (version <= kVersion) {
            Notes notes;
            check = upgrade(&notes);
            if (check.outcome != Outcome::Ok) return check;
        }
        return prepare();
    }

    // Version, integrity and schema, without writing.
    Check examine(int* version, bool* empty, const char* what) {
        int rc = queryInt(db, "PRAGMA user_version", version);
        if (rc != SQLITE_OK) return failure(db, rc, what);
        std::string result;
        rc = queryText(db, "PRAGMA quick_check(1)", &result);
        if (rc != SQLITE_OK) return failure(db, rc, what);
        if (result != "ok") return damaged("failed the integrity check: " + result);
        // A later release may have added to the store; only that release can judge it.
        if (*version > kVersion) return {};
        return checkSchema(db, empty);
    }

    static Check newerRelease(int version) {
        return unusable("was written by a newer version of the game (store version " +
                        std::to_string(version) + ", this game knows up to " +
                        std::to_string(kVersion) + ")");
    }

    // Creates the table or brings an older store up to kVersion, in one write transaction
    // that looks again at what is there: a game that got there first is no fault.
    Check upgrade(Notes* notes) {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failure(db, rc, "cannot be written");
        auto fail = [&](int code, const std::string& what) {
            Check check = failure(db, code, what);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return check;
        };
        int version = 0;
        bool empty = false;
        rc = queryInt(db, "PRAGMA user_version", &version);
        if (rc != SQLITE_OK) return fail(rc, "cannot be read");
        if (version > kVersion) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return newerRelease(version);
        }
        Check schema = checkSchema(db, &empty);
        if (schema.outcome != Outcome::Ok) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return schema;
        }
        if (!empty && version == kVersion) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return {};
        }
        if (empty) {
            notes->wasEmpty = true;
            rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(rc, "cannot create the table");
        } else {
            notes->upgradedFrom = version;
            for (const Migration& step : kMigrations) {
                if (step.from < version || !*step.sql) continue;
                rc = sqlite3_exec(db, step.sql, nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK) return fail(rc, "cannot upgrade from version " + std::to_string(step.from));
            }
        }
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(kVersion);
        rc = sqlite3_exec(db, setVersion.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot be written");
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot be written");
        return {};
    }

    Check prepare() {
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
            const int rc =
                sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) return failure(db, rc, "cannot prepare statements");
        }
        return {};
    }

    void reportFailure(const char* what) {
        if (failing) return;
        failing = true;
        Log::error(oneLine(std::string("prefs: cannot ") + what + " in " +
                           (path.empty() ? std::string("the in-memory store") : path) + ": " +
                           sqlite3_errmsg(db) + "; this change is not saved"));
    }

    void bindKey(sqlite3_stmt* stmt, const std::string& key) {
        // SQLITE_STATIC: every statement is reset before the call that bound it returns.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
};

// The one open store; everything about a store lives in it and goes with close().
std::unique_ptr<Store> g_store;

std::unique_ptr<Store> openFile(const std::string& path, Check* check, Notes* notes) {
    auto store = std::make_unique<Store>();
    store->path = path;
    // No SQLITE_OPEN_CREATE: a store that vanished since it was looked at is not made anew
    // here as an empty file.
    const int rc = sqlite3_open_v2(sqliteFileName(path).c_str(), &store->db,
                                   SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *check = failure(store->db, rc, "cannot be opened");
        return nullptr;
    }
    *check = store->setUpFile(notes);
    if (check->outcome != Outcome::Ok) return nullptr;
    return store;
}

std::unique_ptr<Store> openMemory() {
    auto store = std::make_unique<Store>();
    if (sqlite3_open_v2(":memory:", &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        return nullptr;
    }
    if (store->setUpMemory().outcome != Outcome::Ok) return nullptr;
    return store;
}

// The settings of a store that cannot be written, read into memory without changing any
// file. On failure returns nullptr with `check` saying why.
std::unique_ptr<Store> loadReadOnly(const std::string& path, Check* check) {
    auto store = std::make_unique<Store>();
    if (sqlite3_open_v2(":memory:", &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        *check = unusable("no memory for a copy");
        return nullptr;
    }
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(sqliteFileName(path).c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    auto copy = [&]() {
        sqlite3_extended_result_codes(source, 1);
        sqlite3_busy_timeout(source, kBusyTimeoutMs);
        sqlite3_db_config(source, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(store->db, "main", source, "main");
        if (!backup) return sqlite3_errcode(store->db);
        int result = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        return result == SQLITE_DONE ? SQLITE_OK : result;
    };
    if (rc == SQLITE_OK) rc = copy();
    // A folder where not even the lock file can be made: with no log beside it, the file
    // alone is the whole store and can be read as it stands.
    const int primary = rc & 0xff;
    if (rc != SQLITE_OK && primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT &&
        primary != SQLITE_BUSY && primary != SQLITE_LOCKED && sizeOf(path + "-wal") == 0) {
        sqlite3_close(source);
        source = nullptr;
        rc = sqlite3_open_v2(immutableUri(path).c_str(), &source,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = copy();
    }
    if (rc != SQLITE_OK) {
        *check = failure(source, rc, "cannot be read");
        sqlite3_close(source);
        return nullptr;
    }
    sqlite3_close(source);
    *check = store->setUpMemory();
    if (check->outcome != Outcome::Ok) return nullptr;
    return store;
}

// Builds an empty store under a temporary name beside `path` and links it into place, so no
// half-made store is ever seen at `path`. Returns false with `why` set when it cannot be
// made; true also when another game put its store there first.
bool createStore(const std::string& path, std::string* why) {
    static int counter = 0;
    const std::string temp =
        path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    auto cleanUp = [&]() {
        std::error_code ec;
        fs::remove(temp, ec);
        for (const char* suffix : kCompanions) fs::remove(temp + suffix, ec);
    };
    {
        auto store = std::make_unique<Store>();
        store->path = temp;
        int rc = sqlite3_open_v2(sqliteFileName(temp).c_str(), &store->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Check check;
        if (rc != SQLITE_OK) {
            check = failure(store->db, rc, "cannot be created");
        } else {
            store->configure();
            Notes notes;
            check = store->upgrade(&notes);
            if (check.outcome == Outcome::Ok) {
                rc = queryText(store->db, "PRAGMA journal_mode=WAL", nullptr);
                if (rc != SQLITE_OK) check = failure(store->db, rc, "cannot be created");
            }
            sqlite3_db_config(store->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
        store.reset();  // closed before its files are linked or removed
        if (check.outcome != Outcome::Ok) {
            *why = check.why;
            cleanUp();
            return false;
        }
    }
    if (::link(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        if (err != EEXIST) {
            // A file system without hard links: move it, unless something is there by now.
            if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV) {
                if (!exists(path) && ::rename(temp.c_str(), path.c_str()) == 0) {
                    cleanUp();
                    return true;
                }
            }
            if (!exists(path)) {
                *why = "cannot be created: " + std::string(std::strerror(err));
                cleanUp();
                return false;
            }
        }
    }
    cleanUp();
    return true;
}

// Removes "<path>.new-<pid>-<n>" files left by a game killed while it made a store.
void removeAbandonedNewStores(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".new-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path().empty() ? "." : file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

// The newest "<path>.damaged-*" beside `path`, or "".
std::string newestDamagedCopy(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".damaged-";
    std::string newest;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path().empty() ? "." : file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.find("-wal") != std::string::npos ||
            name.find("-shm") != std::string::npos || name.find("-journal") != std::string::npos) {
            continue;
        }
        if (name > fs::path(newest).filename().string()) newest = entry.path().string();
    }
    return newest;
}

}  // namespace

bool Prefs::open(const std::string& path) {
    close();

    const fs::path parent = fs::path(path).parent_path();
    std::error_code dirError;
    if (!parent.empty()) fs::create_directories(parent, dirError);

    // At most one line per open() says what happened to the store.
    std::string line = "prefs: " + path;
    const char* const kNotSaved = "changes this run will not be saved";

    removeAbandonedNewStores(path);

    // Checking a file whose header says WAL creates empty -wal and -shm files; those that were
    // not there before are ours and do not go aside with it.
    bool companionExisted[std::size(kCompanions)];
    for (std::size_t i = 0; i < std::size(kCompanions); ++i) {
        companionExisted[i] = exists(path + kCompanions[i]);
    }

    Check check;
    Notes notes;
    bool tryFile = true;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_directory(status)) {
        check = damaged("is a directory, not a store");
        tryFile = false;
    } else if (!fs::exists(status)) {
        std::string why;
        if (!createStore(path, &why)) {
            if (dirError) why = "cannot be created (" + parent.string() + ": " + dirError.message() + ")";
            g_store = openMemory();
            Log::error(oneLine(line + " " + why + "; " + kNotSaved +
                               (g_store ? ": settings are kept in memory until the game exits"
                                        : ": no settings are kept at all")));
            return false;
        }
    } else {
        notes.bytesBefore = sizeOf(path);
    }

    if (tryFile) {
        g_store = openFile(path, &check, &notes);
        if (g_store) {
            if (!notes.walDamage.empty()) {
                const std::string& copy = notes.walCopy;
                Log::error(oneLine(line + "-wal is damaged (" + notes.walDamage + "); " +
                                   (copy.empty() ? "cannot keep a copy of it (" + notes.walCopyError + ")"
                                                 : "kept a copy as " + copy + "-wal (with " +
                                                       copy + ")") +
                                   "; the store goes on with what could be read"));
            }
            if (notes.wasEmpty && status.type() != fs::file_type::not_found) {
                const std::string earlier = newestDamagedCopy(path);
                Log::error(oneLine(
                    line + (notes.bytesBefore == 0 ? " was an empty file (0 bytes)"
                                                   : " held no settings") +
                    " where saved settings were expected; starting from defaults" +
                    (earlier.empty() ? std::string() : "; an earlier store is kept as " + earlier)));
            }
            if (notes.upgradedFrom >= 0) {
                Log::info("prefs: upgraded " + path + " from store version " +
                          std::to_string(notes.upgradedFrom) + " to " + std::to_string(kVersion));
            }
            return true;
        }
    }

    if (check.outcome == Outcome::Unusable) {
        // Not damage: the file stays exactly as it is; what can be read of it is used.
        Check readCheck;
        g_store = loadReadOnly(path, &readCheck);
        if (g_store) {
            Log::error(oneLine(line + " " + check.why + "; its settings were loaded, but " +
                               kNotSaved + "; the file is left as it is"));
            return false;
        }
        if (readCheck.outcome != Outcome::Damaged) {
            g_store = openMemory();
            Log::error(oneLine(line + " " + check.why + "; the game starts from defaults and " +
                               kNotSaved + "; the file is left as it is"));
            return false;
        }
        check = readCheck;
    }

    // Damage: moved aside whole, then a fresh store in its place.
    line += " is damaged (" + check.why + ")";
    for (std::size_t i = 0; i < std::size(kCompanions); ++i) {
        if (!companionExisted[i]) {
            fs::remove(path + kCompanions[i], ec);
        }
    }
    std::string why;
    const std::string aside = moveAside(path, &why);
    if (aside.empty()) {
        line += " and cannot be moved aside (" + why + ")";
    } else {
        line += "; moved it aside to " + aside;
        if (createStore(path, &why)) {
            Notes fresh;
            g_store = openFile(path, &check, &fresh);
            if (g_store) {
                Log::error(oneLine(line + " and started a fresh store"));
                return true;
            }
            why = check.why;
        }
        line += "; cannot create a fresh store (" + why + ")";
    }
    g_store = openMemory();
    line += std::string("; ") + kNotSaved +
            (g_store ? ": settings are kept in memory until the game exits"
                     : ": no settings are kept at all");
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

// A write to the file failed (the disk filled up, the file was made read-only, another
// program took a lock...): the rest of the run goes on with a copy of the settings in memory,
// so the game reads back what it writes, and one line says that changes are no longer saved.
// False, leaving the file store in place, when not even a copy can be made.
bool continueInMemory(const std::string& why, const char* what) {
    Store& file = *g_store;
    auto memory = std::make_unique<Store>();
    if (sqlite3_open_v2(":memory:", &memory->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(memory->db, "main", file.db, "main");
    if (!backup) return false;
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || memory->setUpMemory().outcome != Outcome::Ok) return false;
    Log::error(oneLine("prefs: " + file.path + ": cannot " + what + " (" + why +
                       "); the game goes on with its settings in memory, and changes from now on "
                       "will not be saved; the file keeps what was saved before"));
    g_store = std::move(memory);  // closes the file's connection
    return true;
}

// Runs the write statement `bind(store)` returns, bound; a failure on the file moves the run
// into memory and writes there.
template <typename Bind>
void writeWith(const char* what, Bind bind) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Store* store = g_store.get();
        if (!store) return;
        sqlite3_stmt* stmt = bind(*store);
        const int rc = sqlite3_step(stmt);
        const std::string why = rc == SQLITE_DONE ? std::string() : reason(store->db, rc);
        sqlite3_reset(stmt);
        if (rc == SQLITE_DONE) {
            store->failing = false;
            return;
        }
        if (attempt == 0 && !store->path.empty() && continueInMemory(why, what)) continue;
        store->reportFailure(what);
        return;
    }
}

template <typename Bind>
void writeValue(const std::string& key, Kind kind, Bind bindValue) {
    writeWith("write", [&](Store& store) {
        sqlite3_stmt* stmt = store.put;
        store.bindKey(stmt, key);
        sqlite3_bind_int(stmt, 2, static_cast<int>(kind));
        bindValue(stmt);
        return stmt;
    });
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
    writeWith("delete a key", [&](Store& store) {
        store.bindKey(store.remove, key);
        return store.remove;
    });
}

void Prefs::deleteAll() {
    writeWith("delete all keys", [](Store& store) { return store.removeAll; });
}

}  // namespace engine
