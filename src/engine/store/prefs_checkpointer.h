#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace engine {

// Copies the preference store's write-ahead log into its file, with a sync,
// on a thread and a connection of its own, so that the frame which wins a
// level does not wait for the disk. The copy takes what was committed before
// it was asked for and never holds up the game's commits: frames committed
// while it runs stay in the log for the next one.
class PrefsCheckpointer {
 public:
  explicit PrefsCheckpointer(std::string path);
  PrefsCheckpointer(const PrefsCheckpointer&) = delete;
  PrefsCheckpointer& operator=(const PrefsCheckpointer&) = delete;
  // Finishes the copy asked for, then stops.
  ~PrefsCheckpointer();

  // False when no thread could be started: the caller copies the log itself.
  [[nodiscard]] bool running() const { return thread_.joinable(); }
  // Asks for a copy of everything committed so far.
  void request();
  // Waits until every copy asked for has been made.
  void wait();
  // What went wrong since the last call (empty when nothing did), for the
  // caller to log on its own thread.
  [[nodiscard]] std::string take_failure();

 private:
  void run();
  void copy_log();

  const std::string path_;
  sqlite3* db_ = nullptr;  // the thread's own connection
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t asked_ = 0;  // copies asked for
  std::uint64_t made_ = 0;   // copies finished
  bool stopping_ = false;
  std::string failure_;
  // Whether failure_ holds anything: read without the lock every frame.
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace engine
