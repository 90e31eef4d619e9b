/*
 * Compares saving a 30-key board through the game's preference store with the same 30 rows written
 * straight to SQLite. Each side has a class whose save(value) performs one complete save, and both
 * take their keys from the same function, so the work matches. Two benchmarks time the sides
 * separately, and a third alternates them and reports the ratio. Each benchmark works in its own
 * scratch directory, which has to exist before either side opens its files and outlive them both.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("cadre-bench-" + name + "-" + std::to_string(::getpid()))) {
    // The process id keeps concurrent runs apart, but ids get reused, so leftovers under the same
    // name are cleared first.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Two keys for each of 15 cells, 30 in all; the item counts passed to SetItemsProcessed rely on
// that total.
std::vector<std::string> board_keys() {
  std::vector<std::string> keys;
  for (int cell = 0; cell < 15; ++cell) {
    keys.push_back("monster_type" + std::to_string(cell));
    keys.push_back("warrior_type" + std::to_string(cell));
  }
  return keys;
}

// The game's way: 30 writes to the store and the end of the frame commits them.
class StoreBoardSave {
 public:
  explicit StoreBoardSave(const fs::path& dir) {
    engine::Settings settings;
    settings.headless = true;
    settings.data_dir = dir.string();
    world_ = std::make_unique<engine::World>(settings);
    prefs_ = &world_->prefs();
  }
  void save(int value) {
    for (const auto& key : keys_) prefs_->set_int(key, value);
    world_->step();
    // The commit itself, which the store's writer makes off the frame.
    prefs_->wait_for_writes();
  }

 private:
  std::vector<std::string> keys_ = board_keys();
  std::unique_ptr<engine::World> world_;
  engine::Preferences* prefs_ = nullptr;
};

// The floor: one SQLite transaction of 30 prepared upserts on the same table,
// with the same journal settings as the store.
class BareTransaction {
 public:
  explicit BareTransaction(const fs::path& dir) {
    sqlite3_open((dir / "bare.db").string().c_str(), &db_);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr);
    sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr);
    // SQLite resolves table names while preparing, so this has to come after CREATE TABLE.
    sqlite3_prepare_v2(
        db_,
        "INSERT INTO prefs(key, kind, value) VALUES(?1, 'int', ?2) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
        -1, &upsert_, nullptr);
  }
  BareTransaction(const BareTransaction&) = delete;
  BareTransaction& operator=(const BareTransaction&) = delete;
  ~BareTransaction() {
    // Statements go before the connection, since sqlite3_close refuses to close while any is
    // unfinalized.
    sqlite3_finalize(begin_);
    sqlite3_finalize(commit_);
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }
  void save(int value) {
    sqlite3_step(begin_);
    sqlite3_reset(begin_);
    for (const auto& key : keys_) {
      // SQLITE_STATIC makes SQLite read the key in place without copying; keys_ stays unchanged,
      // so the pointer holds through the step.
      sqlite3_bind_text(upsert_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 2, value);
      sqlite3_step(upsert_);
      // A stepped statement must be reset before new values can be bound to it for the next key.
      sqlite3_reset(upsert_);
    }
    sqlite3_step(commit_);
    sqlite3_reset(commit_);
  }

 private:
  std::vector<std::string> keys_ = board_keys();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

void BM_prefs_board_save(benchmark::State& state) {
  // Declared before the store so that it is destroyed after it, once the world using the directory
  // is gone.
  const ScratchDir dir("store");
  StoreBoardSave store(dir.path());
  int value = 0;
  // The value grows each time, so every save changes all 30 entries.
  for (auto _ : state) store.save(++value);
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_prefs_board_save);

void BM_prefs_bare_sqlite_30_upserts(benchmark::State& state) {
  const ScratchDir dir("bare");
  BareTransaction bare(dir.path());
  int value = 0;
  for (auto _ : state) bare.save(++value);
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_prefs_bare_sqlite_30_upserts);

// Both, interleaved in one run so that they see the same disk, and their
// ratio (store time over bare time; 1 means the store adds nothing).
void BM_prefs_board_save_vs_bare(benchmark::State& state) {
  const ScratchDir dir("ratio");
  StoreBoardSave store(dir.path());
  BareTransaction bare(dir.path());
  using Clock = std::chrono::steady_clock;
  Clock::duration store_time{};
  Clock::duration bare_time{};
  int value = 0;
  for (auto _ : state) {
    ++value;
    // The middle timestamp ends one span and starts the other, so nothing between the two saves
    // goes uncounted.
    const auto t0 = Clock::now();
    store.save(value);
    const auto t1 = Clock::now();
    bare.save(value);
    const auto t2 = Clock::now();
    store_time += t1 - t0;
    bare_time += t2 - t1;
  }
  const auto n = static_cast<double>(state.iterations());
  const double store_us = std::chrono::duration<double, std::micro>(store_time).count() / n;
  const double bare_us = std::chrono::duration<double, std::micro>(bare_time).count() / n;
  state.counters["store_us"] = store_us;
  state.counters["bare_us"] = bare_us;
  // With 600 us for the store and 400 us for bare SQLite the ratio is 1.5; a zero bare time
  // reports 0 to avoid the division.
  state.counters["ratio"] = bare_us > 0.0 ? store_us / bare_us : 0.0;
}
BENCHMARK(BM_prefs_board_save_vs_bare);

}  // namespace
