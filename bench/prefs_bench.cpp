// The preference store beside a bare SQLite connection doing the same work (same table, WAL,
// synchronous=NORMAL, prepared statements), so the figures show what the store adds on top.
// Each benchmark also reports percentiles of one call in nanoseconds (p50_ns, p99_ns, p999_ns)
// and the slowest call (max_ns): WAL checkpoints (every 1000 pages, with an fsync) make a
// write's cost uneven, and the mean hides that. Times are wall-clock, fsync included.
#include "platform/prefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Four benchmarks make the same integer write or read, two through engine::Prefs and two through a
// BareStore on plain SQLite. Each one makes its own scratch directory and key list, opens a store,
// and in the two read cases fills it before timing starts. Inside the loop Samples::time measures
// each call on its own, and report turns the samples into counters once the loop is over. The
// store has to be closed before the directory is removed: the Prefs cases call close, the bare
// ones rely on destruction order.
constexpr int kKeys = 100;  // rotating set of keys, about what the game's profile holds

std::vector<std::string> makeKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("CarName" + std::to_string(i) + "_engine");
    return keys;
}

// A fresh directory per benchmark run, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the six X characters in place, so the path has to sit in a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "prefs-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec rather than by throwing,
        // which matters inside a destructor.
        fs::remove_all(dir_, ec);
    }
    std::string file(const char* name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// Times every iteration on its own and turns the samples into p50/p99 counters.
class Samples {
public:
    explicit Samples(benchmark::State& state) : state_(state) {
        // Reserving for the planned iterations keeps push_back from reallocating in the middle of
        // the loop.
        samples_.reserve(static_cast<std::size_t>(state.max_iterations));
    }
    template <typename F>
    void time(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto end = std::chrono::steady_clock::now();
        // Stored after the end time is taken, so the push is not part of the sample, though it
        // still counts in the benchmark's own mean.
        samples_.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    void report() {
        // With no samples, size() - 1 would wrap round to a huge index.
        if (samples_.empty()) return;
        std::sort(samples_.begin(), samples_.end());
        auto at = [&](double q) {
            // The rank is rounded down: with 1000 samples p99 is index 989 (0.99 * 999 = 989.01)
            // and p999 is index 998, while the maximum is index 999.
            return samples_[static_cast<std::size_t>(q * static_cast<double>(samples_.size() - 1))];
        };
        state_.counters["p50_ns"] = at(0.50);
        state_.counters["p99_ns"] = at(0.99);
        state_.counters["p999_ns"] = at(0.999);
        state_.counters["max_ns"] = samples_.back();
    }

private:
    benchmark::State& state_;
    std::vector<double> samples_;
};

// Accepts the three codes that mean success for open, exec, prepare or step; anything else ends
// the whole process, since timings after a failed call would mean nothing.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

// The bare connection: what the store does, without the store.
struct BareStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;

    explicit BareStore(const std::string& path) {
        check(sqlite3_open(path.c_str(), &db), db, "open");
        // CREATE TABLE has no IF NOT EXISTS, so the path must name a new database. The table must
        // exist before the statements below are prepared, because preparing resolves its name.
        check(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
                           "value) WITHOUT ROWID;",
                           nullptr, nullptr, nullptr),
              db, "schema");
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                                 "value = excluded.value",
                                 -1, &upsert, nullptr),
              db, "prepare upsert");
        check(sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &select,
                                 nullptr),
              db, "prepare select");
    }
    ~BareStore() {
        // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while any is
        // left unfinalized.
        sqlite3_finalize(upsert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    void setInt(const std::string& key, int value) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so key must
        // stay unchanged until the step is done.
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, 1);
        sqlite3_bind_int(upsert, 3, value);
        // No transaction is open around it, so each upsert commits by itself and its sample
        // includes that commit.
        check(sqlite3_step(upsert), db, "upsert");
        sqlite3_reset(upsert);
    }
    int getInt(const std::string& key) {
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int value = 0;
        // Result columns count from 0, unlike parameters, so 1 is value; a missing key leaves 0.
        if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int(select, 1);
        // Ends the read, which would otherwise hold its snapshot open, and readies the statement
        // for the next key.
        sqlite3_reset(select);
        return value;
    }
};

void BM_PrefsSetInt(benchmark::State& state) {
    ScratchDir dir;
    const std::vector<std::string> keys = makeKeys();
    if (!engine::Prefs::open(dir.file("prefs.db"))) std::abort();
    Samples samples(state);
    int i = 0;
    for (auto _ : state) {
        // The first 100 calls insert and later ones update: call 105 returns to key 5 and replaces
        // 5 with 105, so a rewrite always changes the value.
        samples.time([&] { engine::Prefs::setInt(keys[static_cast<std::size_t>(i % kKeys)], i); });
        ++i;
    }
    samples.report();
    engine::Prefs::close();
    state.SetItemsProcessed(state.iterations());
}

void BM_BareSqliteUpsert(benchmark::State& state) {
    ScratchDir dir;
    const std::vector<std::string> keys = makeKeys();
    // Declared after dir and so destroyed first, closing the database before its directory is
    // deleted.
    BareStore bare(dir.file("bare.db"));
    Samples samples(state);
    int i = 0;
    for (auto _ : state) {
        samples.time([&] { bare.setInt(keys[static_cast<std::size_t>(i % kKeys)], i); });
        ++i;
    }
    samples.report();
    state.SetItemsProcessed(state.iterations());
}

void BM_PrefsGetInt(benchmark::State& state) {
    ScratchDir dir;
    const std::vector<std::string> keys = makeKeys();
    if (!engine::Prefs::open(dir.file("prefs.db"))) std::abort();
    // Every key is written beforehand, outside the samples, so the timed reads find their key and
    // do not fall back to -1.
    for (int k = 0; k < kKeys; ++k) engine::Prefs::setInt(keys[static_cast<std::size_t>(k)], k);
    Samples samples(state);
    int i = 0;
    for (auto _ : state) {
        samples.time([&] {
            // Keeps the compiler from discarding a read whose result is otherwise unused.
            benchmark::DoNotOptimize(
                engine::Prefs::getInt(keys[static_cast<std::size_t>(i % kKeys)], -1));
        });
        ++i;
    }
    samples.report();
    engine::Prefs::close();
    state.SetItemsProcessed(state.iterations());
}

void BM_BareSqliteSelect(benchmark::State& state) {
    ScratchDir dir;
    const std::vector<std::string> keys = makeKeys();
    BareStore bare(dir.file("bare.db"));
    for (int k = 0; k < kKeys; ++k) bare.setInt(keys[static_cast<std::size_t>(k)], k);
    Samples samples(state);
    int i = 0;
    for (auto _ : state) {
        samples.time([&] {
            benchmark::DoNotOptimize(bare.getInt(keys[static_cast<std::size_t>(i % kKeys)]));
        });
        ++i;
    }
    samples.report();
    state.SetItemsProcessed(state.iterations());
}

// Real time also drives the iteration count and the rates; CPU time would leave out waits on the
// disk.
BENCHMARK(BM_PrefsSetInt)->UseRealTime();
BENCHMARK(BM_BareSqliteUpsert)->UseRealTime();
BENCHMARK(BM_PrefsGetInt)->UseRealTime();
BENCHMARK(BM_BareSqliteSelect)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
