// The preference store against real files: restarts, a killed process, damaged files,
// hostile text.
#include "platform/log.h"
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::Prefs;

// Exercises Prefs, which keeps its state in static functions shared by the whole process, through
// real SQLite files below a temporary directory. The fixture closes that store before and after a
// test body and hands out a path whose directory is absent. Tests write values and call restart(),
// so that what they read next has come back from the file. The damage tests put something unusable
// at the path, snapshot its bytes, open the store, and compare the snapshot with what was moved
// aside. The log is cleared just before the step under test, because several tests check exactly
// how many lines that step wrote.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content and creates a missing file, but not a missing directory, so callers
// make the parent first. The stream closes on return, so an open that follows sees all the bytes.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives the time in the layout used in the names of moved stores. The fields have fixed width and
// run from year to second, so comparing two stamps as strings compares them in time: "-095959"
// sorts before "-100000".
std::string utcStampNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Counts lines, not occurrences: a line that holds the text twice still counts once.
int countContaining(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

// A final newline adds no empty line, so "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs SQL on a database file with a connection of its own, outside the store.
void execSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opening creates the database when the file is absent, which lets the WrongTable case start
    // from nothing. A failed ASSERT here leaves this helper only, not the calling test.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // EXPECT rather than ASSERT, so that the message is freed and the connection closed even when
    // the SQL fails. An open connection could still hold a lock when the store opens the file.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store outlives a single test, so one left open by an earlier test is closed before
        // this one starts.
        Prefs::close();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and dir_
        // can be taken from that buffer only after the call.
        std::string pattern = (fs::path(::testing::TempDir()) / "prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The parent does not exist yet: the store makes it.
        path_ = (dir_ / "data" / "prefs.db").string();
        Log::clearRecent();
    }

    void TearDown() override {
        // Closed before the directory goes, so that no connection is still using files that are
        // being removed. The error_code overload then keeps a failed removal from throwing out of
        // the teardown.
        Prefs::close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Drops the open store and opens the same file again, standing in for a new start of the
    // program within one process.
    void restart() {
        Prefs::close();
        ASSERT_TRUE(Prefs::open(path_));
    }

    // Files and directories beside the store named "prefs.db.damaged-...", sorted.
    std::vector<std::string> damagedNames() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With an error_code, a directory that does not exist gives an empty loop instead of an
        // exception, so the result is simply an empty list.
        for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (name.rfind("prefs.db.damaged-", 0) == 0) names.push_back(name);
        }
        // A name sorts before the same name with a suffix, so a moved store comes ahead of its
        // "-wal". DamagedStoreTest relies on this when it takes the first entry as the store.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(PrefsTest, MissingKeysAndKeysOfAnotherKindReadAsTheDefault) {
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getInt("absent"), 0);
    EXPECT_EQ(Prefs::getFloat("absent"), 0.0f);
    EXPECT_EQ(Prefs::getString("absent"), "");
    EXPECT_EQ(Prefs::getInt("absent", 42), 42);
    EXPECT_EQ(Prefs::getFloat("absent", 1.5f), 1.5f);
    EXPECT_EQ(Prefs::getString("absent", "Takashi"), "Takashi");
    EXPECT_FALSE(Prefs::hasKey("absent"));

    // Values chosen so that a lenient conversion would return something other than the default.
    Prefs::setInt("int", 7);
    Prefs::setFloat("float", 7.0f);
    Prefs::setString("string", "7");
    // The first pass reads in the session that wrote the values. The restart at the end of that
    // pass makes the second pass read them from the file, where the kind has to have been kept as
    // well.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after a restart");
        EXPECT_EQ(Prefs::getInt("int", -1), 7);
        EXPECT_EQ(Prefs::getFloat("int", -1.0f), -1.0f);
        EXPECT_EQ(Prefs::getString("int", "d"), "d");
        EXPECT_EQ(Prefs::getFloat("float", -1.0f), 7.0f);
        EXPECT_EQ(Prefs::getInt("float", -1), -1);
        EXPECT_EQ(Prefs::getString("float", "d"), "d");
        EXPECT_EQ(Prefs::getString("string", "d"), "7");
        EXPECT_EQ(Prefs::getInt("string", -1), -1);
        EXPECT_EQ(Prefs::getFloat("string", -1.0f), -1.0f);
        restart();
    }

    // A key written again with another kind takes the new kind only.
    Prefs::setInt("money", 50000);
    Prefs::setString("money", "lots");
    EXPECT_EQ(Prefs::getInt("money", -1), -1);
    EXPECT_EQ(Prefs::getString("money"), "lots");
    Prefs::setInt("money", 3);
    EXPECT_EQ(Prefs::getString("money", "d"), "d");
    EXPECT_EQ(Prefs::getInt("money"), 3);
}

TEST_F(PrefsTest, ValuesSurviveARestart) {
    ASSERT_TRUE(Prefs::open(path_));
    // SetUp leaves this directory out, so its presence shows that open() made it.
    EXPECT_TRUE(fs::is_directory(fs::path(path_).parent_path()));
    EXPECT_EQ(Prefs::path(), path_);

    Prefs::setInt("min", INT_MIN);
    Prefs::setInt("max", INT_MAX);
    Prefs::setInt("overwritten", 1);
    Prefs::setInt("overwritten", 2);
    Prefs::setString("selectedCar", "Jeep Wrangler");
    Prefs::setString("empty", "");
    // Much longer than one database page, so the value has to be put together from several pages
    // when it is read back.
    Prefs::setString("long", std::string(100000, 'x'));
    Prefs::setFloat("volume", 0.8f);
    restart();

    EXPECT_EQ(Prefs::getInt("min"), INT_MIN);
    EXPECT_EQ(Prefs::getInt("max"), INT_MAX);
    EXPECT_EQ(Prefs::getInt("overwritten"), 2);
    EXPECT_EQ(Prefs::getString("selectedCar"), "Jeep Wrangler");
    EXPECT_TRUE(Prefs::hasKey("empty"));
    // The default differs from the stored empty string, so this tells a key holding "" from a key
    // that is absent.
    EXPECT_EQ(Prefs::getString("empty", "d"), "");
    EXPECT_EQ(Prefs::getString("long"), std::string(100000, 'x'));
    EXPECT_EQ(Prefs::getFloat("volume"), 0.8f);
    // An ordinary restart must neither set the file aside nor write a log line.
    EXPECT_TRUE(damagedNames().empty());
    EXPECT_TRUE(Log::recent().empty());
}

TEST_F(PrefsTest, FloatsReadBackBitForBit) {
    // Values that a trip through decimal text or a careless conversion tends to change: the sign
    // of zero, fractions with no exact binary form, the smallest and largest magnitudes, and the
    // infinities.
    const float values[] = {
        0.1f,
        -0.0f,
        1.0f / 3.0f,
        3.14159274f,
        16777215.0f,
        FLT_MIN,
        std::numeric_limits<float>::denorm_min(),
        FLT_MAX,
        -FLT_MAX,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
    };
    ASSERT_TRUE(Prefs::open(path_));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        Prefs::setFloat("f" + std::to_string(i), values[i]);
    }
    // Kept out of the table because only being a NaN is required of it, not a particular bit
    // pattern.
    Prefs::setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    restart();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const float read = Prefs::getFloat("f" + std::to_string(i), 12345.0f);
        // Compared as bytes because == takes -0.0f and 0.0f as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&read, &values[i], sizeof read), 0)
            << "wrote " << values[i] << ", read " << read;
    }
    EXPECT_TRUE(std::isnan(Prefs::getFloat("nan", 1.0f)));
}

TEST_F(PrefsTest, HostileKeysAndValuesRoundTrip) {
    const std::string texts[] = {
        "'",
        "\"",
        "'; DROP TABLE prefs; --",
        "\"); DELETE FROM prefs; --",
        "a;b;c",
        "?1",
        "%s %n",
        "",
        "with\nnewline\tand tab",
        std::string("nul\0inside", 10),
        "nul",  // must stay apart from the key above
        "名前 ✓ émoji 🚗",
        "\\'\\\"",
    };
    ASSERT_TRUE(Prefs::open(path_));
    Prefs::setString("bystander", "still here");
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // The index makes each value unique, so two keys that fall together are noticed. If keys
        // were cut at the NUL, entry 10 ("nul") would overwrite entry 9, and reading entry 9 would
        // give "nul#10".
        Prefs::setString(texts[i], texts[i] + "#" + std::to_string(i));
        // The same text goes in as a value under a plain key, so a failure shows whether keys or
        // values are mishandled.
        Prefs::setString("value" + std::to_string(i), texts[i]);
    }
    restart();
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Prefs::hasKey(texts[i]));
        EXPECT_EQ(Prefs::getString(texts[i]), texts[i] + "#" + std::to_string(i));
        EXPECT_EQ(Prefs::getString("value" + std::to_string(i), "d"), texts[i]);
    }
    EXPECT_EQ(Prefs::getString("bystander"), "still here");

    // The key has to be matched as plain text: just this entry goes, while the table, the similar
    // key "'" and the bystander stay.
    Prefs::deleteKey("'; DROP TABLE prefs; --");
    EXPECT_FALSE(Prefs::hasKey("'; DROP TABLE prefs; --"));
    EXPECT_TRUE(Prefs::hasKey("'"));
    EXPECT_EQ(Prefs::getString("bystander"), "still here");
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllLastAcrossARestart) {
    ASSERT_TRUE(Prefs::open(path_));
    Prefs::setInt("a", 1);
    Prefs::setFloat("b", 2.0f);
    Prefs::setString("c", "3");
    Prefs::deleteKey("a");
    // Deleting a key that was never written has to pass quietly and leave the others alone.
    Prefs::deleteKey("never written");
    EXPECT_FALSE(Prefs::hasKey("a"));
    EXPECT_EQ(Prefs::getInt("a", -1), -1);
    restart();
    EXPECT_FALSE(Prefs::hasKey("a"));
    EXPECT_TRUE(Prefs::hasKey("b"));
    EXPECT_TRUE(Prefs::hasKey("c"));

    Prefs::deleteAll();
    EXPECT_FALSE(Prefs::hasKey("b"));
    EXPECT_FALSE(Prefs::hasKey("c"));
    restart();
    EXPECT_FALSE(Prefs::hasKey("b"));
    EXPECT_FALSE(Prefs::hasKey("c"));
    // After everything was deleted and the store reopened, it must still take new values and keep
    // them.
    Prefs::setInt("a", 4);
    restart();
    EXPECT_EQ(Prefs::getInt("a"), 4);
}

TEST_F(PrefsTest, ClosedStoreReadsDefaultsAndKeepsNothingAcrossOpens) {
    EXPECT_FALSE(Prefs::isOpen());
    EXPECT_EQ(Prefs::path(), "");
    // Writes to a closed store are dropped, not queued: the key is absent now and also after the
    // open below.
    Prefs::setInt("early", 1);
    EXPECT_EQ(Prefs::getInt("early", -1), -1);
    EXPECT_FALSE(Prefs::hasKey("early"));
    Prefs::deleteAll();

    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_TRUE(Prefs::isOpen());
    EXPECT_FALSE(Prefs::hasKey("early"));
    Prefs::setInt("first", 1);
    Prefs::close();
    EXPECT_FALSE(Prefs::isOpen());
    EXPECT_EQ(Prefs::path(), "");
    EXPECT_EQ(Prefs::getInt("first", -1), -1);
    // Written after close(), so it must reach neither the file just closed nor the store opened
    // next.
    Prefs::setInt("late", 1);

    // open() on another path replaces the store without a close() in between.
    const std::string other = (dir_ / "other" / "prefs.db").string();
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_FALSE(Prefs::hasKey("late"));
    ASSERT_TRUE(Prefs::open(other));
    EXPECT_EQ(Prefs::path(), other);
    EXPECT_FALSE(Prefs::hasKey("first"));
    Prefs::setInt("second", 2);
    // Switching back shows that each path keeps its own values: "first" was in this file all
    // along, and "second" went to the other one.
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getInt("first"), 1);
    EXPECT_FALSE(Prefs::hasKey("second"));
}

// In each round a child process writes and reports through a pipe, and the parent kills it and
// checks the file. The parent's store is closed at every fork, since an SQLite connection must not
// be carried into a child; the close() at the end of the round keeps that true for the next one.
TEST_F(PrefsTest, WriteSurvivesAKillRightAfterSetReturns) {
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ends the child if the parent dies first, because the write loop below never stops by
            // itself.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            Prefs::open(path_);
            // The value depends on the round, for example 2007 in round 2, so a value left from
            // another round cannot pass for it.
            Prefs::setInt("round" + std::to_string(round), round * 1000 + 7);
            Prefs::setFloat("speed", static_cast<float>(round) + 0.25f);
            Prefs::setString("last", "round " + std::to_string(round));
            // One noise write is committed before the kill can land, so the key always exists.
            Prefs::setInt("noise", -1);
            const char byte = 1;
            // The byte goes out only after the set calls have returned, so whatever the parent
            // checks was already promised to be stored. On failure _exit leaves without running
            // the test program's cleanup in the child.
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            // Keep writing, so the kill can land in the middle of a commit.
            for (int i = 0;; ++i) Prefs::setInt("noise", i);
        }
        ::close(ready[1]);
        char byte = 0;
        // Blocks until the child has reported. The parent has closed its own writing end, so a
        // child that dies early gives a result of 0 here instead of a wait without end.
        const ssize_t got = read(ready[0], &byte, 1);
        // The child is killed and reaped before any check, so a failing ASSERT leaves no process
        // writing to the store.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ::close(ready[0]);
        ASSERT_EQ(got, 1);
        // Makes sure the child was still running when the signal came and had not exited by
        // itself.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        ASSERT_TRUE(Prefs::open(path_));
        // Earlier rounds are checked again, because recovering from a later kill must not lose
        // what was stored before.
        for (int r = 0; r <= round; ++r) {
            EXPECT_EQ(Prefs::getInt("round" + std::to_string(r), -1), r * 1000 + 7) << r;
        }
        EXPECT_EQ(Prefs::getFloat("speed"), static_cast<float>(round) + 0.25f);
        EXPECT_EQ(Prefs::getString("last"), "round " + std::to_string(round));
        // Which noise value was committed last depends on when the kill landed, so only the
        // presence of the key is checked.
        EXPECT_TRUE(Prefs::hasKey("noise"));
        EXPECT_TRUE(damagedNames().empty());
        Prefs::close();
    }
}

// A store that cannot be used as found: how to make it, and whether it leaves a -wal.
struct Damage {
    // Also serves as the last part of the test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::function<void(const fs::path& store)> make;
    bool withWal = false;
};

// Builds the file through Prefs itself, so that it has the store's real layout, and closes it so
// that nobody holds it while the caller damages it. The values of "key1" and the rest end in their
// own index.
void fillStore(const fs::path& store, int keys) {
    ASSERT_TRUE(Prefs::open(store.string()));
    for (int i = 0; i < keys; ++i) {
        Prefs::setString("key" + std::to_string(i), std::string(100, 'x') + std::to_string(i));
    }
    Prefs::close();
}

// The cases run from bytes that are no database, through a database cut in half, to sound
// databases with a foreign layout and a directory. They leave either "key1" or "money" behind
// where they can, which the test later expects not to find.
const Damage kDamages[] = {
    {"GarbageBytes",
     [](const fs::path& store) {
         writeBytes(store, "these bytes are not a database; they never were\n" +
                               std::string(5000, '\x5a'));
     }},
    {"GarbageWithWal",
     [](const fs::path& store) {
         writeBytes(store, std::string(4096, '\x01'));
         writeBytes(store.string() + "-wal", std::string(3000, '\x02'));
     },
     true},
    {"TruncatedDatabase",
     [](const fs::path& store) {
         fillStore(store, 500);  // about 18 pages of 4 KiB
         // The first half stays as it was, header included, so the file still begins like a proper
         // database and the loss shows only further in.
         fs::resize_file(store, fs::file_size(store) / 2);
     }},
    {"WrongTable",
     [](const fs::path& store) {
         execSql(store, "CREATE TABLE settings(name TEXT, setting TEXT);"
                        "INSERT INTO settings VALUES('money', '50000');");
     }},
    {"PrefsTableWithOtherColumns",
     [](const fs::path& store) {
         // The table name is right but the columns are not, so checking for the name alone would
         // accept this file.
         execSql(store, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                        "INSERT INTO prefs VALUES('money', '50000');");
     }},
    {"ForeignTriggerOnPrefs",
     [](const fs::path& store) {
         fillStore(store, 3);
         // The prefs table itself is intact here. What makes the file foreign is the added
         // trigger, which would run its own statement on every insert.
         execSql(store, "CREATE TABLE log(x); CREATE TRIGGER spy AFTER INSERT ON prefs "
                        "BEGIN INSERT INTO log VALUES(new.value); END;");
     }},
    {"DirectoryInItsPlace",
     [](const fs::path& store) {
         fs::create_directories(store);
         writeBytes(store / "inside", "kept");
     }},
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedStoreTest : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStoreTest, IsMovedAsideWithADatedNameAndAFreshStoreStarts) {
    const Damage& damage = GetParam();
    fs::create_directories(fs::path(path_).parent_path());
    damage.make(path_);
    // Noted before open(), because afterwards the path holds the fresh store, which is a file in
    // every case.
    const bool wasDirectory = fs::is_directory(path_);
    const std::string before = wasDirectory ? "" : readBytes(path_);
    const std::string walBefore = damage.withWal ? readBytes(path_ + "-wal") : "";
    Log::clearRecent();

    // The stamp counts whole seconds, so the times before and after open() enclose it even when
    // the clock ticks over during the call.
    const std::string earliest = utcStampNow();
    ::testing::internal::CaptureStderr();
    const bool opened = Prefs::open(path_);
    // The capture ends before the first ASSERT, since an early return would otherwise leave
    // standard error redirected for the tests that follow.
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    const std::string latest = utcStampNow();

    ASSERT_TRUE(opened);
    EXPECT_EQ(Prefs::path(), path_);

    // The store and, when it had one, its -wal; no -shm made while checking it.
    const std::vector<std::string> aside = damagedNames();
    ASSERT_EQ(aside.size(), damage.withWal ? 2u : 1u);
    const std::regex dated(R"(prefs\.db\.damaged-(\d{8}-\d{6}))");
    std::smatch match;
    // The whole name has to match, so any extra ending on the store's own name fails here.
    ASSERT_TRUE(std::regex_match(aside[0], match, dated)) << aside[0];
    EXPECT_GE(match[1].str(), earliest);
    EXPECT_LE(match[1].str(), latest);
    const fs::path moved = fs::path(path_).parent_path() / aside[0];
    if (wasDirectory) {
        EXPECT_EQ(readBytes(moved / "inside"), "kept");
    } else {
        EXPECT_EQ(readBytes(moved), before) << "the damaged file must be kept as it was";
    }
    if (damage.withWal) {
        // The log file keeps the same stamp, so the pair still belongs together under SQLite's
        // naming.
        EXPECT_EQ(aside[1], aside[0] + "-wal");
        EXPECT_EQ(readBytes(moved.string() + "-wal"), walBefore);
    }

    // One line, naming the new place, in the log and on standard error.
    EXPECT_EQ(countContaining(Log::recent(), moved.string()), 1);
    // The new place contains "prefs" itself, so a count of one means that no other line mentions
    // the store.
    EXPECT_EQ(countContaining(Log::recent(), "prefs"), 1);
    EXPECT_EQ(countContaining(splitLines(stderrText), moved.string()), 1) << stderrText;

    // The fresh store holds nothing of the old one, works, and is kept on the next start.
    EXPECT_FALSE(Prefs::hasKey("key1"));
    EXPECT_FALSE(Prefs::hasKey("money"));
    Prefs::setInt("money", 123);
    Prefs::setString("key1", "fresh");
    Log::clearRecent();
    restart();
    EXPECT_EQ(Prefs::getInt("money"), 123);
    EXPECT_EQ(Prefs::getString("key1"), "fresh");
    // The same list as before shows that the fresh store was accepted and not moved aside in turn.
    EXPECT_EQ(damagedNames(), aside);
    EXPECT_TRUE(Log::recent().empty());
}

INSTANTIATE_TEST_SUITE_P(Prefs, DamagedStoreTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Both opens normally fall within one second, so both copies would get the same dated name. The
// second must not replace the first.
TEST_F(PrefsTest, DamagedTwiceWithinASecondKeepsBothCopies) {
    fs::create_directories(fs::path(path_).parent_path());
    writeBytes(path_, std::string(2000, 'A'));
    ASSERT_TRUE(Prefs::open(path_));
    Prefs::close();
    writeBytes(path_, std::string(2000, 'B'));
    ASSERT_TRUE(Prefs::open(path_));
    Prefs::close();

    const std::vector<std::string> aside = damagedNames();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents;
    for (const std::string& name : aside) {
        contents.push_back(readBytes(fs::path(path_).parent_path() / name));
    }
    // Sorted by content, so the test does not depend on how the two names are told apart.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], std::string(2000, 'A'));
    EXPECT_EQ(contents[1], std::string(2000, 'B'));
}

TEST_F(PrefsTest, StoreThatCannotBeCreatedLivesInMemoryAndSaysSoOnce) {
    // A regular file cannot contain anything, so making the directory fails whatever rights the
    // test runs with.
    writeBytes(dir_ / "file", "a file where a directory should be");
    const std::string impossible = (dir_ / "file" / "prefs.db").string();

    ::testing::internal::CaptureStderr();
    const bool opened = Prefs::open(impossible);
    // Used while the capture is still on, so a warning repeated by a later read or write would be
    // counted too.
    Prefs::setInt("money", 5);
    Prefs::setString("selectedCar", "Jeep Wrangler");
    const int money = Prefs::getInt("money");
    const std::string car = Prefs::getString("selectedCar");
    const std::string stderrText = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_TRUE(Prefs::isOpen());
    // The empty path, together with isOpen() being true, marks a store that works but has no file
    // behind it.
    EXPECT_EQ(Prefs::path(), "");
    EXPECT_EQ(money, 5);
    EXPECT_EQ(car, "Jeep Wrangler");
    ASSERT_EQ(Log::recent().size(), 1u);
    EXPECT_NE(Log::recent()[0].find(impossible), std::string::npos) << Log::recent()[0];
    EXPECT_NE(Log::recent()[0].find("memory"), std::string::npos) << Log::recent()[0];
    EXPECT_EQ(countContaining(splitLines(stderrText), impossible), 1) << stderrText;
    EXPECT_EQ(readBytes(dir_ / "file"), "a file where a directory should be");

    // The next open on a usable path starts clean.
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::path(), path_);
    EXPECT_FALSE(Prefs::hasKey("money"));
}

TEST_F(PrefsTest, StoreLockedByAnotherProgramIsLeftAlone) {
    fillStore(path_, 3);
    // Another program holding the store exclusively (not something the game itself does).
    sqlite3* other = nullptr;
    // In this locking mode the connection keeps its lock after COMMIT, so the file stays blocked
    // until sqlite3_close() below.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                           "INSERT INTO prefs VALUES('other', 3, 'x'); COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Log::clearRecent();

    EXPECT_FALSE(Prefs::open(path_));
    EXPECT_TRUE(Prefs::isOpen());
    EXPECT_EQ(Prefs::path(), "");
    // A file in use is not a damaged one: renaming it would take it away from the program that
    // holds it.
    EXPECT_TRUE(damagedNames().empty());
    EXPECT_EQ(countContaining(Log::recent(), "in use"), 1);
    sqlite3_close(other);

    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getString("key1"), std::string(100, 'x') + "1");
    // The row written by the other connection is there as well, so the original file was reopened
    // and not a fresh one.
    EXPECT_EQ(Prefs::getString("other"), "x");
}

}  // namespace
