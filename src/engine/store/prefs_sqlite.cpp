#include "engine/store/prefs_sqlite.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Opening and quitting may wait a moment for the file.
constexpr int kPatientBusyMs = 1000;
// A save that cannot be opened at start is tried again for a few seconds: a
// backup program's lock, a disk being freed or a folder being remounted.
constexpr double kDefaultOpenRetrySeconds = 5.0;
constexpr auto kOpenRetryPause = std::chrono::milliseconds(200);

constexpr std::string_view kKindInt = "int";
constexpr std::string_view kKindFloat = "float";
constexpr std::string_view kKindString = "string";

bool is_damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string describe(sqlite3* db, int code) { return describe_sqlite_error(db, code); }

// Makes a rename or a new file in `dir` last through a power cut.
void sync_folder(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool is_link(const std::string& path) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(path, error));
}

void remove_file(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
}

// Runs a fixed statement (no outside input in it) and returns the first
// column of every row.
int run_fixed(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  if (code != SQLITE_OK) return code;
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
    if (rows != nullptr) {
      const auto* text = sqlite3_column_text(raw, 0);
      rows->emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
  }
  sqlite3_finalize(raw);
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

std::string column_string(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  const int bytes = sqlite3_column_bytes(statement, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)};
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Floats compare by their bits: -0 and 0 differ, and NaN equals itself.
bool same_value(const std::variant<int, float, std::string, std::monostate>& a,
                const std::variant<int, float, std::string, std::monostate>& b) {
  if (a.index() != b.index()) return false;
  if (const auto* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    return std::memcmp(fa, &fb, sizeof fb) == 0;
  }
  return a == b;
}

}  // namespace

SqlitePreferences::SqlitePreferences(World& world, std::string data_dir)
    : Preferences(world), dir_(std::move(data_dir)) {
  path_ = dir_.empty() ? std::string("prefs.db") : (fs::path(dir_) / "prefs.db").string();
  double retry_seconds =
      world.settings().get_number("prefs.open_retry_seconds", kDefaultOpenRetrySeconds);
  if (!(retry_seconds >= 0.0)) retry_seconds = kDefaultOpenRetrySeconds;
  retry_seconds = std::min(retry_seconds, 3600.0);
  retry_seconds_ = retry_seconds;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(retry_seconds);
  std::string why;
  OpenResult result = open_store(why, kPatientBusyMs);
  if (result == OpenResult::unavailable && retry_seconds > 0.0) {
    log("the preference store cannot open " + path_ + " yet (" + why + "); it tries again for " +
        std::to_string(static_cast<int>(std::ceil(retry_seconds))) + " seconds");
  }
  while (result == OpenResult::unavailable && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(kOpenRetryPause);
    result = open_store(why, kPatientBusyMs);
  }
  if (result != OpenResult::opened) {
    failure_ = path_ + ": " + why;
    log("the preference store could not open " + failure_ + "; it writes nothing");
  }
}

SqlitePreferences::~SqlitePreferences() {
  if (has_unsaved_writes()) {
    hand_over(true, true);
    if (has_unsaved_writes()) {
      log("the preference store closed with changes it could not save to " + path_);
    }
  }
  close_database();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

// --- reads and writes on the copy in memory ---------------------------------

int SqlitePreferences::get_int(const std::string& key, int fallback) {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  const auto* value = std::get_if<int>(&found->second);
  return value != nullptr ? *value : fallback;
}

void SqlitePreferences::set_int(const std::string& key, int value) { queue(key, value); }

float SqlitePreferences::get_float(const std::string& key, float fallback) {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  const auto* value = std::get_if<float>(&found->second);
  return value != nullptr ? *value : fallback;
}

void SqlitePreferences::set_float(const std::string& key, float value) { queue(key, value); }

std::string SqlitePreferences::get_string(const std::string& key, const std::string& fallback) {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  const auto* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : fallback;
}

void SqlitePreferences::set_string(const std::string& key, const std::string& value) {
  queue(key, value);
}

bool SqlitePreferences::has_key(const std::string& key) { return values_.contains(key); }

void SqlitePreferences::delete_key(const std::string& key) {
  if (!values_.contains(key)) return;
  values_.erase(key);
  queue_.writes[key] = std::nullopt;
  changed();
}

void SqlitePreferences::delete_all() {
  values_.clear();
  queue_.writes.clear();
  queue_.wipe = true;
  changed();
}

void SqlitePreferences::queue(const std::string& key, Value value) {
  // The copy always equals the file plus the queue, so a write that leaves
  // the copy as it is leaves the final file as it is too.
  const auto found = values_.find(key);
  if (found != values_.end() && same_value(found->second, value)) return;
  values_[key] = value;
  queue_.writes[key] = std::move(value);
  changed();
}

// --- commits ----------------------------------------------------------------

namespace {

// Adds the time from its making to its end to `total` when `on`.
class FrameTimer {
 public:
  FrameTimer(bool on, std::chrono::steady_clock::duration& total) : total_(on ? &total : nullptr) {
    if (total_ != nullptr) began_ = std::chrono::steady_clock::now();
  }
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;
  ~FrameTimer() {
    if (total_ != nullptr) *total_ += std::chrono::steady_clock::now() - began_;
  }

 private:
  std::chrono::steady_clock::duration* total_;
  std::chrono::steady_clock::time_point began_{};
};

}  // namespace

void SqlitePreferences::time_frames(bool on) {
  timing_ = on;
  frame_time_ = {};
}

double SqlitePreferences::frame_seconds() const {
  return std::chrono::duration<double>(frame_time_).count();
}

bool SqlitePreferences::has_unsaved_writes() const {
  return queue_.holds_writes() || (writer_ && writer_->unsaved());
}

void SqlitePreferences::save() {
  const bool in_frame = world().in_frame();
  const FrameTimer timer(timing_ && in_frame, frame_time_);
  hand_over(!in_frame);
}

void SqlitePreferences::on_end_of_frame() {
  const FrameTimer timer(timing_, frame_time_);
  if (!writer_) return;
  // Only the frame's end hands a checkpoint over, so that it follows the
  // whole frame's commit.
  queue_.checkpoint = queue_.checkpoint || std::exchange(checkpoint_due_, false);
  // A frame that wrote nothing still asks for a try while anything is unsaved.
  if (!queue_.empty() || writer_->unsaved()) writer_->hand_over(std::exchange(queue_, {}));
  take_report();
  if (PrefsCheckpointer* copier = writer_->checkpointer()) {
    log_checkpoint_failure(copier->take_failure());
  }
}

void SqlitePreferences::checkpoint() {
  if (world().in_frame()) {
    checkpoint_due_ = true;
    return;
  }
  if (!writer_) return;
  checkpoint_due_ = false;
  queue_.full_checkpoint = true;
  hand_over(true);
  if (PrefsCheckpointer* copier = writer_->checkpointer()) {
    log_checkpoint_failure(copier->take_failure());
  }
}

void SqlitePreferences::wait_for_writes() {
  if (!writer_) return;
  writer_->drain();
  take_report();
}

void SqlitePreferences::wait_for_checkpoints() {
  if (!writer_) return;
  // The copies are asked for by the commits still under way.
  wait_for_writes();
  if (PrefsCheckpointer* copier = writer_->checkpointer()) {
    copier->wait();
    log_checkpoint_failure(copier->take_failure());
  }
}

void SqlitePreferences::hand_over(bool wait, bool patient) {
  // A store that never opened writes nothing: the file may hold a save that
  // its values in memory know nothing of.
  if (!writer_) return;
  if (!queue_.empty() || writer_->unsaved()) {
    writer_->hand_over(std::exchange(queue_, {}), patient);
  }
  if (wait) writer_->drain();
  take_report();
}

void SqlitePreferences::take_report() {
  PrefsCommitter::Report report = writer_->take_report();
  for (const auto& line : report.lines) log(line);
  log_checkpoint_failure(report.checkpoint_failure);
  if (report.gave_up.empty() || !save_failure_.empty()) return;
  save_failure_ = std::move(report.gave_up);
  world().request_quit();
}

void SqlitePreferences::log_checkpoint_failure(const std::string& why) {
  if (why.empty()) return;
  log("the preference store could not copy its log into " + path_ + " (" + why +
      "); what it saved stays in the log");
}

void SqlitePreferences::on_shutdown() { hand_over(true, true); }

// --- opening ------------------------------------------------------------------

SqlitePreferences::OpenResult SqlitePreferences::open_store(std::string& why, int busy_ms) {
  std::optional<Values> loaded;
  OpenResult result = try_open(why, loaded, busy_ms);
  if (result == OpenResult::damaged) {
    std::string aside;
    std::string move_why;
    if (!move_aside(aside, move_why)) {
      why = "it cannot be read (" + why + ") and could not be moved aside (" + move_why + ")";
      return OpenResult::unavailable;
    }
    log("the preference store " + path_ + " could not be read (" + why + "); it was moved to " +
        aside + " and the game starts with an empty store");
    loaded.reset();
    result = try_open(why, loaded, busy_ms);
    if (result == OpenResult::damaged) result = OpenResult::unavailable;
  }
  if (result == OpenResult::opened && loaded) {
    values_ = std::move(*loaded);
    changed();
  }
  return result;
}

SqlitePreferences::OpenResult SqlitePreferences::take_folder_lock(std::string& why) {
  if (lock_fd_ >= 0) return OpenResult::opened;
  const std::string lock_path =
      dir_.empty() ? std::string("prefs.lock") : (fs::path(dir_) / "prefs.lock").string();
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) {
      why = "the lock file " + lock_path +
            " is a symbolic link; the game keeps its save only in its own data folder";
      return OpenResult::refused;
    }
    why = "cannot open the lock file " + lock_path + ": " + std::strerror(error);
    return OpenResult::unavailable;
  }
  // flock belongs to this open file, so a second store in the same process
  // is refused as well, and the kernel lets go when the game ends, however.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      why = "another copy of the game is using the data folder " + dir_ + " (it holds " +
            lock_path + ")";
      return OpenResult::in_use;
    }
    why = "cannot lock " + lock_path + ": " + std::strerror(error);
    return OpenResult::unavailable;
  }
  lock_fd_ = fd;
  return OpenResult::opened;
}

SqlitePreferences::OpenResult SqlitePreferences::check_integrity(std::string& why) {
  std::vector<std::string> rows;
  int code = run_fixed(db_, "PRAGMA integrity_check", &rows);
  if (code != SQLITE_OK) {
    why = describe(db_, code);
    return is_damage(code) ? OpenResult::damaged : OpenResult::unavailable;
  }
  if (rows == std::vector<std::string>{"ok"}) return OpenResult::opened;
  const std::string problem = rows.empty() ? std::string("no check result") : rows.front();
  why = "damaged: " + problem;
  // Only the key index is wrong (an entry lost or doubled) while every row is
  // readable: without a rebuild, a write could add a second row for a key.
  const bool index_only = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) {
    return r.find("index sqlite_autoindex_prefs_") != std::string::npos;
  });
  if (!index_only) return OpenResult::damaged;
  // Of two rows for one key the later one holds the last value written.
  code = sqlite3_exec(db_,
                      "BEGIN IMMEDIATE;"
                      "CREATE TABLE prefs_rebuilt(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                      "INSERT INTO prefs_rebuilt SELECT key, kind, value FROM prefs NOT INDEXED "
                      "WHERE rowid IN (SELECT max(rowid) FROM prefs NOT INDEXED GROUP BY key);"
                      "DROP TABLE prefs;"
                      "ALTER TABLE prefs_rebuilt RENAME TO prefs;"
                      "COMMIT",
                      nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    why += "; its rebuild failed: " + describe(db_, code);
    if (sqlite3_get_autocommit(db_) == 0) run_fixed(db_, "ROLLBACK");
    return is_damage(code) ? OpenResult::damaged : OpenResult::unavailable;
  }
  rows.clear();
  if (run_fixed(db_, "PRAGMA integrity_check", &rows) != SQLITE_OK ||
      rows != std::vector<std::string>{"ok"}) {
    return OpenResult::damaged;
  }
  log("the preference store " + path_ + " had a damaged index (" + problem +
      "); the table was rebuilt with its rows");
  return OpenResult::opened;
}

SqlitePreferences::OpenResult SqlitePreferences::failed(int code, std::string& why) {
  why = describe(db_, code);
  close_database();
  return is_damage(code) ? OpenResult::damaged : OpenResult::unavailable;
}

SqlitePreferences::OpenResult SqlitePreferences::try_open(std::string& why,
                                                          std::optional<Values>& loaded,
                                                          int busy_ms) {
  if (const OpenResult found = check_file(why); found != OpenResult::opened) return found;
  // Never made here: a new store is made whole by check_file, so a file
  // gone by now is one to wait for, not to start afresh.
  const int code =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) return failed(code, why);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busy_ms);
  // SQLite opens a file it may not write for reading only, and every commit
  // of the game would then fail.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    why = "it is read-only";
    close_database();
    return OpenResult::unavailable;
  }

  // The store is small, so the full check costs little; the quick one misses
  // a damaged index.
  if (const OpenResult checked = check_integrity(why); checked != OpenResult::opened) {
    close_database();
    return checked;
  }
  bool has_table = false;
  if (const OpenResult layout = check_layout(why, has_table); layout != OpenResult::opened) {
    return layout;
  }
  if (has_table) {
    if (const OpenResult read = read_values(why, loaded); read != OpenResult::opened) return read;
  } else {
    loaded = Values{};
  }
  return start_writing(why, has_table);
}

SqlitePreferences::OpenResult SqlitePreferences::check_file(std::string& why) {
  std::error_code error;
  if (!dir_.empty()) {
    fs::create_directories(dir_, error);
    if (error) {
      why = "cannot create the folder " + dir_ + ": " + error.message();
      return OpenResult::unavailable;
    }
  }
  if (const OpenResult locked = take_folder_lock(why); locked != OpenResult::opened) {
    return locked;
  }
  if (const OpenResult links = refuse_links(why); links != OpenResult::opened) return links;
  // What a build cut short left; the folder lock keeps any other copy out.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    remove_file(path_ + ".new" + suffix);
  }
  clear_unmade_store();
  if (!fs::exists(fs::symlink_status(path_, error))) {
    if (const OpenResult made = create_store(why); made != OpenResult::opened) return made;
  }
  const auto status = fs::status(path_, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    why = "it is not a file";
    return OpenResult::damaged;
  }
  // SQLite would take an empty file for a new store. The game never leaves
  // one whose write-ahead log is empty too, so something else emptied it.
  if (fs::is_regular_file(status) && fs::file_size(path_, error) == 0 && !error) {
    const auto wal_size = fs::file_size(path_ + "-wal", error);
    if (error || wal_size == 0) {
      why = "it is empty";
      return OpenResult::damaged;
    }
  }
  return OpenResult::opened;
}

SqlitePreferences::OpenResult SqlitePreferences::refuse_links(std::string& why) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path_ + suffix;
    if (!is_link(file)) continue;
    std::error_code error;
    const fs::path target = fs::read_symlink(file, error);
    why = (*suffix == '\0' ? std::string("it") : "its companion " + file) + " is a symbolic link" +
          (error ? std::string() : " to " + target.string()) +
          "; the game keeps its save only in its own data folder";
    return OpenResult::refused;
  }
  return OpenResult::opened;
}

void SqlitePreferences::clear_unmade_store() {
  // An empty file beside a rollback journal is a store whose first write
  // never finished: the journal can only roll it back to nothing.
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(path_, error)) || fs::file_size(path_, error) != 0 ||
      error || !fs::exists(fs::symlink_status(path_ + "-journal", error))) {
    return;
  }
  const auto wal_size = fs::file_size(path_ + "-wal", error);
  if (!error && wal_size > 0) return;
  for (const char* suffix : {"-journal", "-wal", "-shm", ""}) remove_file(path_ + suffix);
  log("the preference store " + path_ +
      " was an empty file left by a first start cut short; a new store is made in its place");
}

SqlitePreferences::OpenResult SqlitePreferences::create_store(std::string& why) {
  // A log or journal without its file belongs to no store this one could
  // use; SQLite would lay it over the new file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) remove_file(path_ + suffix);
  const std::string building = path_ + ".new";
  auto give_up = [&](std::string reason) {
    why = "cannot make a new store: " + std::move(reason);
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) remove_file(building + suffix);
    return OpenResult::unavailable;
  };
  const int fd = ::open(building.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return give_up(building + ": " + std::strerror(errno));
  ::close(fd);

  sqlite3* db = nullptr;
  int code =
      sqlite3_open_v2(building.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    // Where the write-ahead log is not available the store keeps the
    // rollback journal; start_writing sets its sync level either way.
    code = run_fixed(db, "PRAGMA journal_mode=WAL");
  }
  if (code == SQLITE_OK) {
    code = run_fixed(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
  }
  // Everything into the file itself, synced, so that only the file is renamed.
  std::vector<std::string> busy;
  if (code == SQLITE_OK) code = run_fixed(db, "PRAGMA wal_checkpoint(TRUNCATE)", &busy);
  if (code == SQLITE_OK && !busy.empty() && busy.front() != "0") code = SQLITE_BUSY;
  const std::string reason = code == SQLITE_OK ? std::string() : describe(db, code);
  if (db != nullptr && sqlite3_close(db) != SQLITE_OK && code == SQLITE_OK) {
    return give_up(building + ": it could not be closed");
  }
  if (code != SQLITE_OK) return give_up(building + ": " + reason);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) remove_file(building + suffix);
  const int sync_fd = ::open(building.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (sync_fd < 0 || ::fsync(sync_fd) != 0) {
    const int error = errno;
    if (sync_fd >= 0) ::close(sync_fd);
    return give_up(building + ": " + std::strerror(error));
  }
  ::close(sync_fd);
  if (::rename(building.c_str(), path_.c_str()) != 0) {
    return give_up("cannot rename " + building + ": " + std::strerror(errno));
  }
  sync_folder(dir_);
  return OpenResult::opened;
}

SqlitePreferences::OpenResult SqlitePreferences::check_layout(std::string& why, bool& has_table) {
  // The layout must be exactly ours; an empty database becomes a new store.
  std::vector<std::string> rows;
  int code = run_fixed(db_, "SELECT name || ':' || pk FROM pragma_table_info('prefs')", &rows);
  if (code != SQLITE_OK) return failed(code, why);
  has_table = !rows.empty();
  if (has_table) {
    if (rows != std::vector<std::string>{"key:1", "kind:0", "value:0"}) {
      why = "its prefs table has another layout";
      close_database();
      return OpenResult::damaged;
    }
    return OpenResult::opened;
  }
  rows.clear();
  if ((code = run_fixed(db_, "SELECT name FROM sqlite_master", &rows)) != SQLITE_OK) {
    return failed(code, why);
  }
  if (!rows.empty()) {
    why = "it holds other tables and no prefs table";
    close_database();
    return OpenResult::damaged;
  }
  return OpenResult::opened;
}

SqlitePreferences::OpenResult SqlitePreferences::read_values(std::string& why,
                                                             std::optional<Values>& loaded) {
  Values values;
  int skipped = 0;
  int code = SQLITE_OK;
  if (!load_rows(values, skipped, why, code)) {
    close_database();
    return is_damage(code) ? OpenResult::damaged : OpenResult::unavailable;
  }
  if (skipped > 0) {
    log("the preference store skipped " + std::to_string(skipped) + " entries of " + path_ +
        " that hold no valid value; they stay in the file");
  }
  loaded = std::move(values);
  return OpenResult::opened;
}

SqlitePreferences::OpenResult SqlitePreferences::start_writing(std::string& why, bool has_table) {
  // Write-ahead log with synchronous=NORMAL. A commit appends the frame's
  // writes to the log and only the final commit record makes them count, so
  // a process killed in the middle leaves the file as it was after the last
  // whole frame; the log is replayed or dropped on the next open. NORMAL
  // does not wait for the disk at each commit (in a battle every paid blow
  // writes the balance, and a sync per frame cost most of a battle's time):
  // a power cut may lose the last frames, never the file. checkpoint() copies
  // the log into the file with a sync at the moments that matter. Where the
  // write-ahead log is not available, the rollback journal keeps FULL, which
  // it needs for the same all-or-nothing commit.
  std::vector<std::string> rows;
  int code = run_fixed(db_, "PRAGMA journal_mode=WAL", &rows);
  if (code != SQLITE_OK) return failed(code, why);
  const bool wal = !rows.empty() && rows.front() == "wal";
  code = run_fixed(db_, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
  if (code != SQLITE_OK) return failed(code, why);
  if (!has_table) {
    code = run_fixed(db_, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
    if (code != SQLITE_OK) return failed(code, why);
  }
  std::unique_ptr<PrefsCheckpointer> copier;
  if (wal) {
    copier = std::make_unique<PrefsCheckpointer>(path_);
    if (!copier->running()) copier.reset();
  }
  // From here on only the writer uses the connection.
  auto writer = std::make_unique<PrefsCommitter>(std::exchange(db_, nullptr), path_, dir_,
                                                 retry_seconds_, std::move(copier));
  if (!writer->ready(why)) return OpenResult::unavailable;
  writer_ = std::move(writer);
  return OpenResult::opened;
}

bool SqlitePreferences::load_rows(Values& loaded, int& skipped, std::string& why, int& code) {
  sqlite3_stmt* raw = nullptr;
  code = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
  if (code != SQLITE_OK) {
    why = describe(db_, code);
    return false;
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> select(raw, sqlite3_finalize);
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
    if (sqlite3_column_type(raw, 0) == SQLITE_NULL) {
      ++skipped;
      continue;
    }
    std::string key = column_string(raw, 0);
    const std::string kind = column_string(raw, 1);
    const int type = sqlite3_column_type(raw, 2);
    if (kind == kKindInt && type == SQLITE_INTEGER) {
      const sqlite3_int64 number = sqlite3_column_int64(raw, 2);
      if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
        loaded[std::move(key)] = static_cast<int>(number);
        continue;
      }
    } else if (kind == kKindFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      loaded[std::move(key)] = static_cast<float>(sqlite3_column_double(raw, 2));
      continue;
    } else if (kind == kKindFloat && type == SQLITE_NULL) {
      loaded[std::move(key)] = std::numeric_limits<float>::quiet_NaN();
      continue;
    } else if (kind == kKindString && type == SQLITE_TEXT) {
      loaded[std::move(key)] = column_string(raw, 2);
      continue;
    }
    ++skipped;
    loaded[std::move(key)] = std::monostate{};
  }
  if (code != SQLITE_DONE) {
    why = describe(db_, code);
    return false;
  }
  code = SQLITE_OK;
  return true;
}

bool SqlitePreferences::move_aside(std::string& aside, std::string& why) {
  close_database();
  const std::string base = path_ + ".damaged-" + utc_stamp();
  aside = base;
  std::error_code error;
  for (int n = 2; fs::exists(fs::symlink_status(aside, error)); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  fs::rename(path_, aside, error);
  if (error) {
    why = error.message();
    return false;
  }
  // Its log and journal go with it, so the new store never replays them and
  // the kept copy opens as it was.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string companion = path_ + suffix;
    if (fs::exists(fs::symlink_status(companion, error))) {
      fs::rename(companion, aside + suffix, error);
      if (error) {
        why = "could not move " + companion + ": " + error.message();
        return false;
      }
    }
  }
  return true;
}

void SqlitePreferences::close_database() {
  writer_.reset();
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

std::unique_ptr<Preferences> make_sqlite_preferences(World& world, const std::string& data_dir) {
  return std::make_unique<SqlitePreferences>(world, data_dir);
}

}  // namespace engine
