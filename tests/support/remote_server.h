#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// The game's content server (tools/, cadre-remote-server) started as its own
// process on a free port, serving `root` (the shipped assets/remote by
// default), with `more_args` after the root and port (--cert and --key);
// stopped when the object goes.
class RemoteServerProcess {
 public:
  explicit RemoteServerProcess(const std::string& root = CADRE_SOURCE_DIR "/assets/remote",
                               const std::vector<std::string>& more_args = {});
  RemoteServerProcess(const RemoteServerProcess&) = delete;
  RemoteServerProcess& operator=(const RemoteServerProcess&) = delete;
  ~RemoteServerProcess();

  // 0 when the server did not come up.
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // "http://127.0.0.1:<port>" (https when it serves TLS) followed by `path`.
  [[nodiscard]] std::string url(const std::string& path = "") const;

  // The server's request log (the lines after its first), once a line
  // holds `text` or `limit` has passed: the log line of a request is
  // written after its answer.
  [[nodiscard]] std::vector<std::string> log_once(
      const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  void read_log(int fd);

  pid_t pid_ = -1;
  int port_ = 0;
  std::string scheme_ = "http";
  std::mutex mutex_;
  std::condition_variable grown_;
  std::string output_;  // everything after the first line
  std::thread reader_;
};

}  // namespace testing_support
