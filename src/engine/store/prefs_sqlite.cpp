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
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Commits run at the end of a frame: waiting long for another program holding
// the file would stall the game, and a failed commit is retried next frame.
constexpr int kFrameBusyMs = 10;
// Opening and quitting may wait a moment for the file.
constexpr int kPatientBusyMs = 1000;
// While commits keep failing, a reminder line about every ten seconds of frames.
constexpr int kFailureLogEvery = 600;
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

std::string describe(sqlite3* db, int code) {
  // SQLite calls a full disk "database or disk is full", or, when growing
  // its shared memory fails, an I/O error; the player needs to hear which.
  const int primary = code & 0xff;
  const int system_error = db != nullptr ? sqlite3_system_errno(db) : 0;
  if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && system_error == ENOSPC)) {
    return "disk full";
  }
  if (primary == SQLITE_IOERR && system_error == EDQUOT) return "disk quota full";
  if (db != nullptr && sqlite3_errcode(db) == code) return sqlite3_errmsg(db);
  return sqlite3_errstr(code);
}

// Makes a rename or a new file in `dir` last through a power cut.
void sync_folder(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether the folder's file system has no room left for an ordinary user:
// SQLite reports some writes that fail for want of room as I/O errors and
// does not always keep the system's error for them.
bool folder_is_full(const std::string& dir) {
  struct statvfs space {};
  if (::statvfs(dir.empty() ? "." : dir.c_str(), &space) != 0) return false;
  return space.f_bavail == 0;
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

int bind_string(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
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

void SqlitePreferences::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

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
  if (has_unsaved_writes() && db_ != nullptr) {
    sqlite3_busy_timeout(db_, kPatientBusyMs);
    commit();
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
  pending_[key] = std::nullopt;
}

void SqlitePreferences::delete_all() {
  values_.clear();
  pending_.clear();
  wipe_pending_ = true;
}

void SqlitePreferences::queue(const std::string& key, Value value) {
  // The copy always equals the file plus the queue, so a write that leaves
  // the copy as it is leaves the final file as it is too.
  const auto found = values_.find(key);
  if (found != values_.end() && same_value(found->second, value)) return;
  values_[key] = value;
  pending_[key] = std::move(value);
}

// --- commits ----------------------------------------------------------------

void SqlitePreferences::save() { commit(); }

void SqlitePreferences::on_end_of_frame() {
  commit();
  if (checkpoint_due_) write_checkpoint();
  if (checkpointer_) log_checkpoint_failure(checkpointer_->take_failure());
}

void SqlitePreferences::checkpoint() {
  checkpoint_due_ = true;
  if (world().in_frame()) return;
  commit();
  write_checkpoint();
}

void SqlitePreferences::wait_for_checkpoints() {
  if (!checkpointer_) return;
  checkpointer_->wait();
  log_checkpoint_failure(checkpointer_->take_failure());
}

void SqlitePreferences::write_checkpoint() {
  // Only what is committed is copied; unsaved writes wait for their frame.
  if (db_ == nullptr || has_unsaved_writes()) return;
  checkpoint_due_ = false;
  if (checkpointer_ && world().in_frame()) {
    checkpointer_->request();
    return;
  }
  // Between frames (a quit): at once, after any copy still under way.
  wait_for_checkpoints();
  const int code =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  if (code != SQLITE_OK && code != SQLITE_BUSY) log_checkpoint_failure(describe(db_, code));
}

void SqlitePreferences::log_checkpoint_failure(const std::string& why) {
  if (why.empty()) return;
  log("the preference store could not copy its log into " + path_ + " (" + why +
      "); what it saved stays in the log");
}

void SqlitePreferences::on_shutdown() {
  if (db_ != nullptr) sqlite3_busy_timeout(db_, kPatientBusyMs);
  commit();
  if (db_ != nullptr) sqlite3_busy_timeout(db_, kFrameBusyMs);
}

void SqlitePreferences::commit() {
  // A store that never opened writes nothing: the file may hold a save that
  // its values in memory know nothing of.
  if (db_ == nullptr || !has_unsaved_writes()) return;
  std::string why;
  if (!write_queue(why)) {
    note_failure(why);
    return;
  }
  pending_.clear();
  wipe_pending_ = false;
  note_recovery();
}

bool SqlitePreferences::write_queue(std::string& why) {
  int code = sqlite3_step(begin_.get());
  sqlite3_reset(begin_.get());
  if (code != SQLITE_DONE) {
    why = describe(db_, code);
    return false;
  }
  auto run = [&](sqlite3_stmt* statement) {
    code = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return code == SQLITE_DONE;
  };
  bool written = !wipe_pending_ || run(clear_.get());
  for (auto entry = pending_.begin(); written && entry != pending_.end(); ++entry) {
    const auto& [key, value] = *entry;
    if (!value) {
      bind_string(remove_.get(), 1, key);
      written = run(remove_.get());
      continue;
    }
    sqlite3_stmt* upsert = upsert_.get();
    bind_string(upsert, 1, key);
    if (const auto* number = std::get_if<int>(&*value)) {
      sqlite3_bind_text(upsert, 2, kKindInt.data(), static_cast<int>(kKindInt.size()),
                        SQLITE_STATIC);
      sqlite3_bind_int(upsert, 3, *number);
    } else if (const auto* real = std::get_if<float>(&*value)) {
      sqlite3_bind_text(upsert, 2, kKindFloat.data(), static_cast<int>(kKindFloat.size()),
                        SQLITE_STATIC);
      // SQLite keeps NaN as NULL; a float row holding NULL reads back as NaN.
      sqlite3_bind_double(upsert, 3, static_cast<double>(*real));
    } else {
      sqlite3_bind_text(upsert, 2, kKindString.data(), static_cast<int>(kKindString.size()),
                        SQLITE_STATIC);
      bind_string(upsert, 3, std::get<std::string>(*value));
    }
    written = run(upsert);
  }
  if (written) written = run(commit_.get());
  if (!written) {
    why = (code & 0xff) == SQLITE_IOERR && folder_is_full(dir_) ? "disk full" : describe(db_, code);
    if (sqlite3_get_autocommit(db_) == 0) run(rollback_.get());
    return false;
  }
  return true;
}

void SqlitePreferences::note_failure(const std::string& why) {
  const auto now = std::chrono::steady_clock::now();
  ++failed_attempts_;
  if (failed_attempts_ == 1) {
    first_failure_ = now;
    log("the preference store could not save to " + path_ + " (" + why +
        "); it keeps the values in memory and tries again next frame");
  } else if (failed_attempts_ % kFailureLogEvery == 0) {
    log("the preference store still could not save after " + std::to_string(failed_attempts_) +
        " tries (" + why + ")");
  }
  if (!save_failure_.empty() ||
      now - first_failure_ < std::chrono::duration<double>(retry_seconds_)) {
    return;
  }
  save_failure_ = path_ + ": " + why;
  log("the preference store gave up saving to " + save_failure_ + " after " +
      std::to_string(failed_attempts_) +
      " tries; the game stops, and what it saved before the first failed try is kept");
  world().request_quit();
}

void SqlitePreferences::note_recovery() {
  if (failed_attempts_ == 0) return;
  log("the preference store saved again after " + std::to_string(failed_attempts_) +
      " failed tries");
  failed_attempts_ = 0;
}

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
  if (result == OpenResult::opened && loaded) values_ = std::move(*loaded);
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
  if (!prepare_statements(why, code)) {
    close_database();
    return OpenResult::unavailable;
  }
  sqlite3_busy_timeout(db_, kFrameBusyMs);
  if (wal) {
    checkpointer_ = std::make_unique<PrefsCheckpointer>(path_);
    if (!checkpointer_->running()) checkpointer_.reset();
  }
  return OpenResult::opened;
}

bool SqlitePreferences::load_rows(Values& loaded, int& skipped, std::string& why, int& code) {
  sqlite3_stmt* raw = nullptr;
  code = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
  if (code != SQLITE_OK) {
    why = describe(db_, code);
    return false;
  }
  const Statement select(raw);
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

bool SqlitePreferences::prepare_statements(std::string& why, int& code) {
  const std::pair<Statement*, const char*> statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&remove_, "DELETE FROM prefs WHERE key = ?1"},
      {&clear_, "DELETE FROM prefs"},
  };
  for (const auto& [slot, sql] : statements) {
    sqlite3_stmt* raw = nullptr;
    code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (code != SQLITE_OK) {
      why = describe(db_, code);
      return false;
    }
    slot->reset(raw);
  }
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
  // The copier's connection goes first: the file may be moved aside next.
  checkpointer_.reset();
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  upsert_.reset();
  remove_.reset();
  clear_.reset();
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

std::unique_ptr<Preferences> make_sqlite_preferences(World& world, const std::string& data_dir) {
  return std::make_unique<SqlitePreferences>(world, data_dir);
}

}  // namespace engine
