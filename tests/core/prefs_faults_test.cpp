// The preference store under faults that are not damage (full disk, read-only places, no
// permission, a lock, a newer release), under damage that SQLite would hide (a damaged -wal,
// an empty file), an older store, games racing on an empty folder and writers killed mid-write.
//
// Each fault runs in a process of its own, so that a mount namespace, a lowered file size
// limit or a switch to an unprivileged user ends with it. The opener reports what it saw on a
// pipe; the test process judges it.
#include "platform/log.h"
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::Prefs;

constexpr uid_t kNobody = 65534;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a database file with a connection of its own, outside the store.
bool execSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int userVersion(const fs::path& file) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return version;
}

std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

// The settings every healthy store in these tests holds.
const std::map<std::string, std::string> kSaved = {
    {"money", "50000"}, {"selectedCar", "Jeep Wrangler"}, {"Jeep Wrangler_bought_", "1"}};

void fillStore(const std::string& path) {
    Prefs::open(path);
    for (const auto& [key, value] : kSaved) Prefs::setString(key, value);
    Prefs::close();
}

// Runs `body` in a child process and returns what it wrote to `report`, one item a line.
// The child never returns into the test framework.
std::vector<std::string> inChild(const std::function<void(std::ostream& report)>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {"FAIL pipe"};
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(pipeFds[0]);
        std::ostringstream report;
        body(report);
        const std::string text = report.str();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(pipeFds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back("FAIL the child process died");
    return lines;
}

// What one game saw when it opened the store.
struct Seen {
    bool opened = false;
    std::string path;
    std::map<std::string, std::string> values;  // kSaved's keys as read ("" for absent)
    bool hadWritten = false;                    // found a setting of an earlier opener
    std::string writtenReadBack;                // a setting written this run, read back
    std::vector<std::string> log;
};

void reportSeen(const Seen& seen, std::ostream& out) {
    out << "opened " << seen.opened << "\npath " << seen.path << "\nwritten " << seen.writtenReadBack << "\n";
    for (const auto& [key, value] : seen.values) out << "value " << key << "=" << value << "\n";
    for (const std::string& line : seen.log) out << "log " << line << "\n";
}

Seen parseSeen(const std::vector<std::string>& lines, std::vector<std::string>* other) {
    Seen seen;
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "opened") seen.opened = rest == "1";
        else if (word == "path") seen.path = rest;
        else if (word == "written") seen.writtenReadBack = rest;
        else if (word == "value") seen.values[rest.substr(0, rest.find('='))] = rest.substr(rest.find('=') + 1);
        else if (word == "log") seen.log.push_back(rest);
        else other->push_back(line);
    }
    return seen;
}

// Opens the store as a game would, reads the saved settings, writes one more.
Seen openAsAGame(const std::string& path) {
    Log::clearRecent();
    Seen seen;
    seen.opened = Prefs::open(path);
    seen.path = Prefs::path();
    for (const auto& [key, value] : kSaved) seen.values[key] = Prefs::getString(key, "");
    seen.hadWritten = Prefs::hasKey("written");
    Prefs::setString("written", "this run");
    seen.writtenReadBack = Prefs::getString("written", "");
    seen.log = Log::recent();
    Prefs::close();
    return seen;
}

class PrefsFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::close();
        std::string pattern = (fs::path(::testing::TempDir()) / "prefs-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ / "data";
        fs::create_directories(dir_);
        path_ = (dir_ / "prefs.db").string();
        Log::clearRecent();
    }

    void TearDown() override {
        Prefs::close();
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    fs::path root_, dir_;
    std::string path_;
};

// ---- faults that are not damage ----

struct Fault {
    const char* name;
    // Run as the test's user on a healthy store, before and after the opener.
    std::function<void(const fs::path& dir, const fs::path& store)> make, lift;
    bool unprivileged = false;  // file permissions must apply to the opener
    bool smallDisk = false;     // the folder is a small file system of its own (needs root)
    bool limitFileSize = false; // the opener may not grow any file beyond the store's size
    bool loaded = true;         // the saved settings can still be read
    std::vector<const char*> words;  // the message says what happened
};

// A program holding the store exclusively while the game opens it.
sqlite3* g_locker = nullptr;

void fillDisk(const fs::path& dir) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const std::string chunk(4096, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
}

const Fault kFaults[] = {
    {"DiskFull", [](const fs::path& dir, const fs::path&) { fillDisk(dir); },
     [](const fs::path& dir, const fs::path&) { fs::remove(dir / "filler"); }, false, true, false, true,
     {"the disk is full"}},
    {"FileSizeLimitReached", nullptr, nullptr, false, false, true, true, {"file size limit"}},
    {"ReadOnlyFile",
     [](const fs::path&, const fs::path& store) { fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); },
     [](const fs::path&, const fs::path& store) { fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write); },
     true, false, false, true, {"the file is read-only"}},
    {"ReadOnlyFolder",
     [](const fs::path& dir, const fs::path&) { fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); },
     [](const fs::path& dir, const fs::path&) { fs::permissions(dir, fs::perms::owner_all); },
     true, false, false, true, {"folder is read-only"}},
    {"ReadOnlyFileSystem",
     [](const fs::path& dir, const fs::path&) {
         mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
     },
     [](const fs::path& dir, const fs::path&) { mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT, nullptr); },
     false, true, false, true, {"read-only"}},
    {"PermissionDenied",
     [](const fs::path&, const fs::path& store) { fs::permissions(store, fs::perms::none); },
     [](const fs::path&, const fs::path& store) { fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write); },
     true, false, false, false, {"permission denied"}},
    {"LockedByAnotherProgram",
     [](const fs::path&, const fs::path& store) {
         sqlite3_open(store.c_str(), &g_locker);
         // The insert goes to its -wal; the lock stays until the connection closes.
         sqlite3_exec(g_locker,
                      "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                      "INSERT INTO prefs VALUES('other', 3, 'x'); COMMIT;",
                      nullptr, nullptr, nullptr);
     },
     [](const fs::path&, const fs::path&) {
         sqlite3_close(g_locker);
         g_locker = nullptr;
     },
     false, false, false, false, {"in use by another program"}},
    {"WrittenByANewerRelease",
     [](const fs::path&, const fs::path& store) { execSql(store, "PRAGMA user_version=9"); },
     [](const fs::path&, const fs::path& store) { execSql(store, "PRAGMA user_version=1"); },
     false, false, false, true, {"newer version of the game", "store version 9"}},
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class StoreFaultTest : public PrefsFaultTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(StoreFaultTest, KeepsTheStoreLoadsWhatItCanAndSaysChangesAreNotSaved) {
    const Fault& fault = GetParam();
    const bool root = geteuid() == 0;
    if (fault.smallDisk && !root) GTEST_SKIP() << "a small file system of its own needs root to mount";
    const std::string path = path_;
    const fs::path dir = dir_;

    // The whole case runs in a child: its mounts and its user go with it.
    const std::vector<std::string> lines = inChild([&](std::ostream& report) {
        if (fault.smallDisk) {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
                report << "SKIP cannot mount a small file system here: " << std::strerror(errno) << "\n";
                return;
            }
        }
        fillStore(path);
        if (fault.unprivileged && root) {
            fs::permissions(dir.parent_path(), fs::perms::owner_all | fs::perms::others_exec);
            // The game's files belong to the player; root would pass every permission check.
            for (const fs::path& p : {dir, fs::path(path)}) {
                if (chown(p.c_str(), kNobody, kNobody) != 0) report << "FAIL chown\n";
            }
        }
        if (fault.make) fault.make(dir, path);
        const std::string before = readBytes(path);

        const std::vector<std::string> opener = inChild([&](std::ostream& out) {
            if (fault.unprivileged && root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
                out << "SKIP cannot become an unprivileged user to apply file permissions: " << std::strerror(errno)
                    << "\n";
                return;
            }
            if (fault.limitFileSize) {
                signal(SIGXFSZ, SIG_IGN);
                const rlim_t size = static_cast<rlim_t>(fs::file_size(path));
                const rlimit limit{size, size};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            reportSeen(openAsAGame(path), out);
        });
        for (const std::string& line : opener) report << line << "\n";

        if (readBytes(path) != before) report << "FAIL the store's bytes changed under the fault\n";
        if (fault.lift) fault.lift(dir, path);
        for (const std::string& name : namesStartingWith(dir, "prefs.db.")) report << "aside " << name << "\n";
        // After the fault is gone, a plain start finds every saved setting.
        const Seen after = openAsAGame(path);
        report << "afterOpened " << after.opened << "\n";
        for (const auto& [key, value] : after.values) report << "after " << key << "=" << value << "\n";
        if (after.hadWritten) report << "FAIL a change the message called unsaved was saved\n";
    });

    std::vector<std::string> rest;
    const Seen seen = parseSeen(lines, &rest);
    for (const std::string& line : rest) {
        if (line.rfind("SKIP", 0) == 0) GTEST_SKIP() << line;
        EXPECT_EQ(line.rfind("FAIL", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("aside", 0), std::string::npos) << "nothing is moved aside: " << line;
    }
    // The game goes on in memory.
    EXPECT_FALSE(seen.opened);
    EXPECT_EQ(seen.path, "");
    EXPECT_EQ(seen.writtenReadBack, "this run");
    for (const auto& [key, value] : kSaved) {
        EXPECT_EQ(seen.values.at(key), fault.loaded ? value : "") << key;
    }
    // One line, naming the store, the fault and what it means for the player.
    const std::vector<std::string> about = linesWith(seen.log, path);
    ASSERT_EQ(about.size(), 1u) << ::testing::PrintToString(seen.log);
    for (const char* word : fault.words) EXPECT_NE(about[0].find(word), std::string::npos) << about[0];
    EXPECT_NE(about[0].find("will not be saved"), std::string::npos) << about[0];
    EXPECT_NE(about[0].find(fault.loaded ? "settings were loaded" : "starts from defaults"), std::string::npos)
        << about[0];
    EXPECT_EQ(about[0].find("damaged"), std::string::npos) << about[0];

    // Nothing saved was lost.
    std::map<std::string, std::string> after;
    bool afterOpened = false;
    for (const std::string& line : rest) {
        if (line.rfind("after ", 0) == 0) {
            const std::string kv = line.substr(6);
            after[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        }
        if (line == "afterOpened 1") afterOpened = true;
    }
    EXPECT_TRUE(afterOpened);
    for (const auto& [key, value] : kSaved) EXPECT_EQ(after[key], value) << key;
}

INSTANTIATE_TEST_SUITE_P(Prefs, StoreFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFaultTest, AWriteThatFailsMidRunGoesOnInMemoryAndSaysSo) {
    fillStore(path_);
    const std::string path = path_;
    const std::vector<std::string> lines = inChild([&](std::ostream& report) {
        Log::clearRecent();
        if (!Prefs::open(path)) report << "FAIL the healthy store did not open\n";
        Prefs::setString("early", "saved");
        // The disk fills up now: no file may grow any more.
        signal(SIGXFSZ, SIG_IGN);
        std::uintmax_t largest = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            largest = std::max(largest, fs::file_size(path + suffix, ec) + 0);
        }
        const rlimit limit{static_cast<rlim_t>(largest), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 20; ++i) Prefs::setString("late" + std::to_string(i), std::string(3000, 'x'));
        Prefs::setString("money", "60000");
        Prefs::deleteKey("selectedCar");
        report << "path " << Prefs::path() << "\n";
        report << "money " << Prefs::getString("money") << "\n";
        report << "late19 " << Prefs::getString("late19").size() << "\n";
        report << "selectedCar " << Prefs::hasKey("selectedCar") << "\n";
        for (const std::string& line : Log::recent()) report << "log " << line << "\n";
        Prefs::close();
    });
    std::vector<std::string> logLines;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("FAIL", 0), std::string::npos) << line;
        if (line.rfind("log ", 0) == 0) logLines.push_back(line.substr(4));
    }
    // In the run: what the game wrote, it reads back.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "path "), lines.end()) << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "money 60000"), lines.end()) << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "late19 3000"), lines.end()) << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "selectedCar 0"), lines.end()) << ::testing::PrintToString(lines);
    ASSERT_EQ(logLines.size(), 1u) << ::testing::PrintToString(logLines);
    EXPECT_NE(logLines[0].find(path_ + ": cannot write ("), std::string::npos) << logLines[0];
    EXPECT_NE(logLines[0].find("changes from now on will not be saved"), std::string::npos) << logLines[0];

    // The file has everything saved before the disk filled, and nothing moved aside.
    Log::clearRecent();
    ASSERT_TRUE(Prefs::open(path_));
    for (const auto& [key, value] : kSaved) EXPECT_EQ(Prefs::getString(key), value) << key;
    EXPECT_EQ(Prefs::getString("early"), "saved");
    EXPECT_TRUE(Log::recent().empty()) << ::testing::PrintToString(Log::recent());
    EXPECT_TRUE(namesStartingWith(dir_, "prefs.db.").empty());
}

// ---- damage SQLite would not mention ----

TEST_F(PrefsFaultTest, AnEmptyFileWhereAStoreWasIsReportedNotTakenAsAFirstStart) {
    // An earlier store was moved aside by hand or by a move that did not finish.
    writeBytes(dir_ / "prefs.db.damaged-20260101-120000", "earlier bytes");
    writeBytes(path_, "");

    ASSERT_TRUE(Prefs::open(path_));
    const std::vector<std::string> about = linesWith(Log::recent(), path_);
    ASSERT_EQ(about.size(), 1u) << ::testing::PrintToString(Log::recent());
    EXPECT_NE(about[0].find("empty file (0 bytes)"), std::string::npos) << about[0];
    EXPECT_NE(about[0].find("starting from defaults"), std::string::npos) << about[0];
    EXPECT_NE(about[0].find("prefs.db.damaged-20260101-120000"), std::string::npos) << about[0];

    // It is a working store from now on, and a restart is quiet.
    Prefs::setString("money", "10");
    Prefs::close();
    Log::clearRecent();
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getString("money"), "10");
    EXPECT_TRUE(Log::recent().empty()) << ::testing::PrintToString(Log::recent());
    EXPECT_EQ(readBytes(dir_ / "prefs.db.damaged-20260101-120000"), "earlier bytes");
}

// A store whose last run ended without closing it: its changes are in the -wal, one commit
// per setting.
void leaveAWal(const std::string& path, int settings) {
    inChild([&](std::ostream&) {
        Prefs::open(path);
        for (int i = 0; i < settings; ++i) Prefs::setString("late" + std::to_string(i), "value " + std::to_string(i));
        _exit(0);  // as a killed game: no close, no checkpoint
    });
}

struct WalDamage {
    const char* name;
    std::function<void(std::string& wal)> make;
    bool reported;
};

const WalDamage kWalDamages[] = {
    // A bit flipped in the page of the first frame; the commits after it still chain on.
    {"FrameInTheMiddle", [](std::string& wal) { wal[32 + 24 + 200] ^= 0x10; }, true},
    {"HeaderChecksum", [](std::string& wal) { wal[25] ^= 0x01; }, true},
    // What a kill between a frame's header and its page leaves: nothing committed after it.
    {"TornLastFrame",
     [](std::string& wal) {
         const std::size_t frame = 24 + 4096;
         const std::size_t last = 32 + ((wal.size() - 32) / frame - 1) * frame;
         wal[last + 24 + 100] ^= 0x10;
     },
     false},
};

void PrintTo(const WalDamage& damage, std::ostream* out) { *out << damage.name; }

class WalDamageTest : public PrefsFaultTest, public ::testing::WithParamInterface<WalDamage> {};

TEST_P(WalDamageTest, ADamagedLogIsKeptAsideWithAMessage) {
    const WalDamage& damage = GetParam();
    fillStore(path_);
    leaveAWal(path_, 6);
    const std::string walPath = path_ + "-wal";
    ASSERT_TRUE(fs::exists(walPath));
    std::string wal = readBytes(walPath);
    ASSERT_GE(wal.size(), 32u + 6 * (24 + 4096));
    damage.make(wal);
    writeBytes(walPath, wal);
    const std::string mainBefore = readBytes(path_);
    fs::remove(path_ + "-shm");  // as after a reboot: the log is read afresh

    Log::clearRecent();
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::path(), path_);
    // What was saved before that run is untouched.
    for (const auto& [key, value] : kSaved) EXPECT_EQ(Prefs::getString(key), value) << key;
    const std::vector<std::string> aside = namesStartingWith(dir_, "prefs.db.damaged-");
    const std::vector<std::string> about = linesWith(Log::recent(), path_);
    if (!damage.reported) {
        EXPECT_TRUE(aside.empty()) << ::testing::PrintToString(aside);
        EXPECT_TRUE(about.empty()) << ::testing::PrintToString(about);
        // The commits before the torn frame are there.
        EXPECT_EQ(Prefs::getString("late4"), "value 4");
        return;
    }
    // The store and its log as found, side by side, so the pair still opens as one.
    ASSERT_EQ(aside.size(), 2u) << ::testing::PrintToString(aside);
    EXPECT_EQ(aside[1], aside[0] + "-wal");
    EXPECT_EQ(readBytes(dir_ / aside[1]), wal);
    EXPECT_EQ(readBytes(dir_ / aside[0]), mainBefore);
    ASSERT_EQ(about.size(), 1u) << ::testing::PrintToString(Log::recent());
    EXPECT_NE(about[0].find("-wal is damaged"), std::string::npos) << about[0];
    EXPECT_NE(about[0].find((dir_ / aside[1]).string()), std::string::npos) << about[0];

    // The store goes on and keeps what is written now.
    Prefs::setString("after", "kept");
    Prefs::close();
    Log::clearRecent();
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getString("after"), "kept");
    EXPECT_TRUE(Log::recent().empty()) << ::testing::PrintToString(Log::recent());
}

INSTANTIATE_TEST_SUITE_P(Prefs, WalDamageTest, ::testing::ValuesIn(kWalDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- versions ----

TEST_F(PrefsFaultTest, AStoreOfTheFirstReleaseOpensWithEverySettingAndIsUpgraded) {
    // As the first releases made it: the same table, no version number.
    ASSERT_TRUE(execSql(path_,
                        "PRAGMA journal_mode=WAL;"
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
                        "INSERT INTO prefs VALUES('money', 1, 50000), ('volume', 2, 0.5),"
                        " ('selectedCar', 3, 'Jeep Wrangler');"));
    ASSERT_EQ(userVersion(path_), 0);

    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getInt("money"), 50000);
    EXPECT_EQ(Prefs::getFloat("volume"), 0.5f);
    EXPECT_EQ(Prefs::getString("selectedCar"), "Jeep Wrangler");
    EXPECT_TRUE(namesStartingWith(dir_, "prefs.db.").empty());
    EXPECT_TRUE(Log::contains("upgraded " + path_ + " from store version 0 to 1"));
    Prefs::close();
    EXPECT_EQ(userVersion(path_), 1);

    Log::clearRecent();
    ASSERT_TRUE(Prefs::open(path_));
    EXPECT_EQ(Prefs::getInt("money"), 50000);
    EXPECT_TRUE(Log::recent().empty()) << ::testing::PrintToString(Log::recent());
}

// ---- several games ----

TEST_F(PrefsFaultTest, GamesStartingAtOnceOnAnEmptyFolderKeepEachOthersSettings) {
    constexpr int kRounds = 12;
    constexpr int kGames = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const fs::path dir = root_ / ("race" + std::to_string(round));
        const std::string path = (dir / "prefs.db").string();
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> games;
        std::vector<int> reports;
        for (int g = 0; g < kGames; ++g) {
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::close(go[1]);
                ::close(out[0]);
                char byte;
                if (read(go[0], &byte, 1) < 0) _exit(3);  // all start together
                Log::clearRecent();
                const bool opened = Prefs::open(path);
                Prefs::setInt("game" + std::to_string(g), 100 + g);
                Prefs::setInt("shared", g);
                std::string text = std::string(opened ? "opened\n" : "memory\n");
                for (const std::string& line : Log::recent()) text += line + "\n";
                Prefs::close();
                if (write(out[1], text.data(), text.size()) < 0) _exit(3);
                _exit(0);
            }
            ::close(out[1]);
            games.push_back(child);
            reports.push_back(out[0]);
        }
        ::close(go[0]);
        ::close(go[1]);  // the end of file starts every game at once

        std::vector<bool> opened;
        for (int g = 0; g < kGames; ++g) {
            std::string text;
            char buffer[4096];
            for (ssize_t n; (n = read(reports[g], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
            ::close(reports[g]);
            int status = 0;
            waitpid(games[g], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << g;
            opened.push_back(text.rfind("opened\n", 0) == 0);
            // A game that could not share the store said so; one that could said nothing.
            if (opened.back()) {
                EXPECT_EQ(text, "opened\n") << g;
            } else {
                EXPECT_NE(text.find("will not be saved"), std::string::npos) << g << ": " << text;
            }
        }
        ASSERT_TRUE(Prefs::open(path));
        for (int g = 0; g < kGames; ++g) {
            if (opened[g]) {
                EXPECT_EQ(Prefs::getInt("game" + std::to_string(g), -1), 100 + g) << g;
            }
        }
        EXPECT_EQ(std::count(opened.begin(), opened.end(), true), kGames);
        Prefs::close();
        EXPECT_EQ(namesStartingWith(dir, "prefs.db.").size(), 0u)
            << ::testing::PrintToString(namesStartingWith(dir, "prefs.db."));
    }
}

// ---- kills ----

TEST_F(PrefsFaultTest, AWriterKilledAtRandomMomentsLosesNoAcknowledgedSetting) {
    constexpr int kTrials = 40;
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delayMicros(0, 15000);
    // Settings first .. last acknowledged by each trial's writer.
    std::vector<std::pair<int, int>> acknowledged;
    int next = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        const int first = next;
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(acks[0]);
            Prefs::open(path_);
            // Each setting is acknowledged only after setInt has returned.
            for (int i = first;; ++i) {
                Prefs::setInt("k" + std::to_string(i), i);
                Prefs::setString("last", std::to_string(i));
                if (write(acks[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        ::close(acks[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        int last = first - 1;
        for (int i; read(acks[0], &i, sizeof i) == sizeof i;) last = i;
        ::close(acks[0]);
        if (last >= first) acknowledged.emplace_back(first, last);
        next = last + 2;  // the setting after the last acknowledged one may or may not be there

        Log::clearRecent();
        ASSERT_TRUE(Prefs::open(path_));
        EXPECT_TRUE(Log::recent().empty()) << ::testing::PrintToString(Log::recent());
        for (const auto& [from, to] : acknowledged) {
            for (int i = from; i <= to; ++i) ASSERT_EQ(Prefs::getInt("k" + std::to_string(i), -1), i) << i;
        }
        if (last >= first) {
            EXPECT_GE(std::stoi(Prefs::getString("last", "-1")), last);
        }
        Prefs::close();
        EXPECT_TRUE(namesStartingWith(dir_, "prefs.db.").empty())
            << ::testing::PrintToString(namesStartingWith(dir_, "prefs.db."));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}

}  // namespace
