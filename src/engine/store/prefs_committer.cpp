#include "engine/store/prefs_committer.h"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include <sqlite3.h>
#include <sys/statvfs.h>

namespace engine {

namespace {

// An ordinary try waits only a moment for another program holding the file:
// it is made again at the next frame's hand-over.
constexpr int kTryBusyMs = 10;
// Quitting may wait a while for the file.
constexpr int kPatientBusyMs = 1000;
// While commits keep failing, a reminder line about every ten seconds of frames.
constexpr int kFailureLogEvery = 600;
// Tries asked for and not yet made, at most: a thread that fell behind while
// the file was shut would otherwise make a long row of tries that fail alike.
constexpr std::uint64_t kMostTriesBehind = 8;
// The thread looks for frames handed over this often, so that a frame never
// wakes it (a wake-up is a system call, and on a busy machine it may hand
// the frame's core to the thread); after a second of finding none it sleeps
// until the next frame that writes wakes it.
constexpr auto kLookEvery = std::chrono::milliseconds(1);
constexpr int kLooksBeforeSleep = 1000;

constexpr std::string_view kKindInt = "int";
constexpr std::string_view kKindFloat = "float";
constexpr std::string_view kKindString = "string";

// Whether the folder's file system has no room left for an ordinary user:
// SQLite reports some writes that fail for want of room as I/O errors and
// does not always keep the system's error for them.
bool folder_is_full(const std::string& dir) {
  struct statvfs space {};
  if (::statvfs(dir.empty() ? "." : dir.c_str(), &space) != 0) return false;
  return space.f_bavail == 0;
}

int bind_string(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

}  // namespace

std::string describe_sqlite_error(sqlite3* db, int code) {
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

void PrefsChanges::merge(PrefsChanges&& later) {
  if (later.wipe) {
    writes.clear();
    wipe = true;
  }
  if (writes.empty()) {
    writes = std::move(later.writes);
  } else {
    for (auto& [key, value] : later.writes) writes[key] = std::move(value);
  }
  checkpoint = checkpoint || later.checkpoint;
  full_checkpoint = full_checkpoint || later.full_checkpoint;
  later = PrefsChanges{};
}

void PrefsCommitter::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

PrefsCommitter::PrefsCommitter(sqlite3* db, std::string path, std::string dir, double retry_seconds,
                               std::unique_ptr<PrefsCheckpointer> checkpointer)
    : db_(db),
      path_(std::move(path)),
      dir_(std::move(dir)),
      retry_seconds_(retry_seconds),
      checkpointer_(std::move(checkpointer)) {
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
    const int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (code != SQLITE_OK) {
      prepare_failure_ = describe_sqlite_error(db_, code);
      return;
    }
    slot->reset(raw);
  }
  sqlite3_busy_timeout(db_, kTryBusyMs);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: every hand-over is committed at once by its caller.
  }
}

PrefsCommitter::~PrefsCommitter() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // The copier's connection goes first: the file may be moved aside next.
  checkpointer_.reset();
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  upsert_.reset();
  remove_.reset();
  clear_.reset();
  sqlite3_close(db_);
}

bool PrefsCommitter::ready(std::string& why) const {
  why = prepare_failure_;
  return prepare_failure_.empty();
}

void PrefsCommitter::hand_over(PrefsChanges&& frame, bool patient) {
  std::unique_lock lock(mutex_);
  inbox_.merge(std::move(frame));
  if (inbox_.holds_writes()) unsaved_.store(true, std::memory_order_release);
  if (patient) {
    // Every try before it must be made for the patient one to be the last.
    patient_ = true;
    ++asked_;
  } else if (asked_ - tried_ < kMostTriesBehind) {
    ++asked_;
  }
  if (thread_.joinable()) {
    lock.unlock();
    if (patient || asleep_.load(std::memory_order_acquire)) changed_.notify_all();
    return;
  }
  while (tried_ != asked_) serve(lock);
}

void PrefsCommitter::drain() {
  std::unique_lock lock(mutex_);
  // The caller waits anyway: the thread need not wait for its next look.
  changed_.notify_all();
  changed_.wait(lock, [this] { return tried_ == asked_; });
}

PrefsCommitter::Report PrefsCommitter::take_report() {
  if (!has_report_.load(std::memory_order_acquire)) return {};
  const std::lock_guard lock(mutex_);
  has_report_.store(false, std::memory_order_relaxed);
  return std::exchange(report_, Report{});
}

void PrefsCommitter::run() {
  std::unique_lock lock(mutex_);
  const auto called = [this] { return stopping_ || tried_ != asked_; };
  int idle_looks = 0;
  for (;;) {
    if (tried_ != asked_) {
      serve(lock);
      idle_looks = 0;
      continue;
    }
    if (stopping_) break;
    if (idle_looks < kLooksBeforeSleep) {
      if (!changed_.wait_for(lock, kLookEvery, called)) ++idle_looks;
      continue;
    }
    asleep_.store(true, std::memory_order_release);
    changed_.wait(lock, called);
    asleep_.store(false, std::memory_order_release);
    idle_looks = 0;
  }
}

void PrefsCommitter::serve(std::unique_lock<std::mutex>& lock) {
  const std::uint64_t serving = asked_;
  in_flight_.merge(std::move(inbox_));
  const bool patient = std::exchange(patient_, false);
  flight_unsaved_ = in_flight_.holds_writes();
  unsaved_.store(flight_unsaved_, std::memory_order_release);
  lock.unlock();

  Report report;
  bool saved = true;
  if (in_flight_.holds_writes()) {
    if (patient) sqlite3_busy_timeout(db_, kPatientBusyMs);
    std::string why;
    saved = write(in_flight_, why);
    if (patient) sqlite3_busy_timeout(db_, kTryBusyMs);
    if (saved) {
      note_recovery(report);
    } else {
      note_failure(why, report);
    }
  }
  if (saved) {
    copy_log(in_flight_, report);
    in_flight_ = PrefsChanges{};
  }

  lock.lock();
  const bool news =
      !report.lines.empty() || !report.gave_up.empty() || !report.checkpoint_failure.empty();
  for (auto& line : report.lines) report_.lines.push_back(std::move(line));
  if (!report.gave_up.empty()) report_.gave_up = std::move(report.gave_up);
  if (!report.checkpoint_failure.empty()) {
    report_.checkpoint_failure = std::move(report.checkpoint_failure);
  }
  if (news) has_report_.store(true, std::memory_order_release);
  flight_unsaved_ = !saved;
  unsaved_.store(flight_unsaved_ || inbox_.holds_writes(), std::memory_order_release);
  // A commit that lands holds every frame handed over before it was taken.
  tried_ = saved ? serving : tried_ + 1;
  // Frames handed over while the tries were at their most behind asked for
  // none of their own.
  if (tried_ == asked_ && !inbox_.empty()) ++asked_;
  changed_.notify_all();
}

bool PrefsCommitter::write(const PrefsChanges& changes, std::string& why) {
  int code = sqlite3_step(begin_.get());
  sqlite3_reset(begin_.get());
  if (code != SQLITE_DONE) {
    why = describe_sqlite_error(db_, code);
    return false;
  }
  auto run = [&](sqlite3_stmt* statement) {
    code = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return code == SQLITE_DONE;
  };
  bool written = !changes.wipe || run(clear_.get());
  for (auto entry = changes.writes.begin(); written && entry != changes.writes.end(); ++entry) {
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
    why = (code & 0xff) == SQLITE_IOERR && folder_is_full(dir_) ? "disk full"
                                                                : describe_sqlite_error(db_, code);
    if (sqlite3_get_autocommit(db_) == 0) run(rollback_.get());
    return false;
  }
  return true;
}

void PrefsCommitter::copy_log(const PrefsChanges& changes, Report& report) {
  if (changes.checkpoint && checkpointer_ && !changes.full_checkpoint) {
    checkpointer_->request();
    return;
  }
  if (!changes.checkpoint && !changes.full_checkpoint) return;
  // At once: after any copy still under way.
  if (checkpointer_) checkpointer_->wait();
  const int code =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  if (code != SQLITE_OK && code != SQLITE_BUSY) {
    report.checkpoint_failure = describe_sqlite_error(db_, code);
  }
}

void PrefsCommitter::note_failure(const std::string& why, Report& report) {
  const auto now = std::chrono::steady_clock::now();
  ++failed_attempts_;
  if (failed_attempts_ == 1) {
    first_failure_ = now;
    report.lines.push_back("the preference store could not save to " + path_ + " (" + why +
                           "); it keeps the values in memory and tries again next frame");
  } else if (failed_attempts_ % kFailureLogEvery == 0) {
    report.lines.push_back("the preference store still could not save after " +
                           std::to_string(failed_attempts_) + " tries (" + why + ")");
  }
  if (gave_up_ || now - first_failure_ < std::chrono::duration<double>(retry_seconds_)) return;
  gave_up_ = true;
  report.gave_up = path_ + ": " + why;
  report.lines.push_back(
      "the preference store gave up saving to " + report.gave_up + " after " +
      std::to_string(failed_attempts_) +
      " tries; the game stops, and what it saved before the first failed try is kept");
}

void PrefsCommitter::note_recovery(Report& report) {
  if (failed_attempts_ == 0) return;
  report.lines.push_back("the preference store saved again after " +
                         std::to_string(failed_attempts_) + " failed tries");
  failed_attempts_ = 0;
}

}  // namespace engine
