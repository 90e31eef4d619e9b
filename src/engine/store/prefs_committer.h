#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/store/prefs_checkpointer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// What SQLite's `code` means for the player ("disk full" rather than an I/O
// error), from `db`'s last error where it is that one.
std::string describe_sqlite_error(sqlite3* db, int code);

// The writes of one or more whole frames, in key order; an empty optional
// deletes the key. `wipe`: the file is emptied before the writes.
struct PrefsChanges {
  // std::monostate: a row whose value cannot be read (never written).
  using Value = std::variant<int, float, std::string, std::monostate>;
  std::map<std::string, std::optional<Value>> writes;
  bool wipe = false;
  // Copy the log into the file once these are committed: in the background,
  // or (full) at once on the writer's connection, after any copy under way.
  bool checkpoint = false;
  bool full_checkpoint = false;

  [[nodiscard]] bool holds_writes() const { return wipe || !writes.empty(); }
  [[nodiscard]] bool empty() const { return !holds_writes() && !checkpoint && !full_checkpoint; }
  // Lays `later` over these, as committing both in turn would.
  void merge(PrefsChanges&& later);
};

// Commits the store's frames on a thread and a connection of its own, in the
// order they were handed over, so that no frame waits for SQLite. Frames
// waiting their turn are merged into one transaction: a commit always ends
// at a frame's end, so a killed game still leaves a state some frame ended
// with. A commit that fails keeps its frames and is tried again once for
// every later hand-over (a frame that finds anything unsaved asks for one),
// with the frames handed over since laid over it; commits that keep failing
// for `retry_seconds` give up, which the store learns from take_report().
// The thread looks for frames by itself, so a frame's hand-over makes no
// system call.
class PrefsCommitter {
 public:
  struct Report {
    std::vector<std::string> lines;  // for the store to log, in order
    std::string gave_up;             // why, once commits stopped for good
    std::string checkpoint_failure;  // why a copy made at once failed
  };

  // Takes `db`, open and on its journal, for its own use from now on.
  PrefsCommitter(sqlite3* db, std::string path, std::string dir, double retry_seconds,
                 std::unique_ptr<PrefsCheckpointer> checkpointer);
  PrefsCommitter(const PrefsCommitter&) = delete;
  PrefsCommitter& operator=(const PrefsCommitter&) = delete;
  // Stops the thread and closes the connection; what is still unsaved stays
  // so (the store drains first).
  ~PrefsCommitter();

  // False when the statements could not be made; `why` says why.
  [[nodiscard]] bool ready(std::string& why) const;

  // Hands over `frame` (possibly nothing, to try a failed commit again) and
  // asks for one try. Never waits for SQLite: only for the short moments the
  // thread takes the queue. `patient`: this try may wait a while for another
  // program holding the file (quitting).
  void hand_over(PrefsChanges&& frame, bool patient = false);
  // Waits until every try asked for has been made.
  void drain();
  // Whether frames were handed over that the file does not hold yet.
  [[nodiscard]] bool unsaved() const { return unsaved_.load(std::memory_order_acquire); }
  // Free when there is nothing to report, as on almost every frame.
  [[nodiscard]] Report take_report();
  // Copies the log into the file for checkpoints asked for within a frame;
  // null where the store is not on a write-ahead log.
  [[nodiscard]] PrefsCheckpointer* checkpointer() { return checkpointer_.get(); }

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  void run();
  // One try with the lock held on entry and exit (released while writing).
  void serve(std::unique_lock<std::mutex>& lock);
  bool write(const PrefsChanges& changes, std::string& why);
  void copy_log(const PrefsChanges& changes, Report& report);
  void note_failure(const std::string& why, Report& report);
  void note_recovery(Report& report);

  // Touched only by the one serving a try (the thread, or the caller where
  // no thread could start).
  sqlite3* db_ = nullptr;
  const std::string path_;
  const std::string dir_;
  const double retry_seconds_;
  std::unique_ptr<PrefsCheckpointer> checkpointer_;
  std::string prepare_failure_;
  Statement begin_;
  Statement commit_;
  Statement rollback_;
  Statement upsert_;
  Statement remove_;
  Statement clear_;
  PrefsChanges in_flight_;  // taken, not yet committed
  int failed_attempts_ = 0;
  std::chrono::steady_clock::time_point first_failure_{};
  bool gave_up_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  PrefsChanges inbox_;  // handed over, not yet taken
  std::uint64_t asked_ = 0;
  std::uint64_t tried_ = 0;
  bool patient_ = false;
  bool stopping_ = false;
  // Frames taken by the try under way, or kept by the last one that failed.
  bool flight_unsaved_ = false;
  Report report_;
  // Read without the lock by every frame; written with it held.
  std::atomic<bool> unsaved_{false};
  std::atomic<bool> has_report_{false};
  // The thread waits to be woken rather than looking every moment.
  std::atomic<bool> asleep_{false};
  std::thread thread_;
};

}  // namespace engine
