#include "engine/store/prefs_checkpointer.h"

#include <chrono>
#include <system_error>
#include <utility>

#include <sqlite3.h>

namespace engine {

namespace {

// A copy held up by another one (the store's own automatic copy) or cut
// short by a commit is made again this many times, a moment apart: the game
// commits once a frame, for well under a millisecond.
constexpr int kTries = 400;
constexpr auto kPause = std::chrono::milliseconds(1);

}  // namespace

PrefsCheckpointer::PrefsCheckpointer(std::string path) : path_(std::move(path)) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: running() says so and the store copies at once.
  }
}

PrefsCheckpointer::~PrefsCheckpointer() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PrefsCheckpointer::request() {
  {
    const std::lock_guard lock(mutex_);
    ++asked_;
  }
  changed_.notify_all();
}

void PrefsCheckpointer::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return made_ == asked_ || !thread_.joinable(); });
}

std::string PrefsCheckpointer::take_failure() {
  if (!failed_.load(std::memory_order_acquire)) return {};
  const std::lock_guard lock(mutex_);
  failed_.store(false, std::memory_order_relaxed);
  return std::exchange(failure_, std::string());
}

void PrefsCheckpointer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || made_ != asked_; });
    if (made_ == asked_) break;  // stopping, nothing left to copy
    const std::uint64_t serving = asked_;
    lock.unlock();
    copy_log();
    lock.lock();
    made_ = serving;
    changed_.notify_all();
  }
  lock.unlock();
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void PrefsCheckpointer::copy_log() {
  std::string failure;
  if (db_ == nullptr &&
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK) {
    failure = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
  } else {
    // Its own copy syncs the log and the file whatever the game's commits do.
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Passive: the game's commits go on while the log is copied. A copy
    // that meets a commit under way stops short of it, so it is made again
    // a moment later, until the whole log is in the file.
    int code = SQLITE_BUSY;
    int in_log = 0;
    int copied = 0;
    for (int i = 0; i < kTries && (code == SQLITE_BUSY || copied < in_log); ++i) {
      if (i > 0) std::this_thread::sleep_for(kPause);
      code = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &in_log, &copied);
      if (code != SQLITE_OK && code != SQLITE_BUSY) break;
    }
    if (code != SQLITE_OK) {
      failure = sqlite3_errmsg(db_);
    } else if (copied < in_log) {
      failure = "the game kept writing; the copy waits for the next checkpoint";
    }
  }
  if (failure.empty()) return;
  const std::lock_guard lock(mutex_);
  failure_ = failure;
  failed_.store(true, std::memory_order_release);
}

}  // namespace engine
