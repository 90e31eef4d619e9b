#pragma once

#include <string>

#include <sys/types.h>

namespace testing_support {

// The game's content server (tools/, cadre-remote-server) started as its own
// process on a free port, serving `root` (the shipped assets/remote by
// default); stopped when the object goes.
class RemoteServerProcess {
 public:
  explicit RemoteServerProcess(const std::string& root = CADRE_SOURCE_DIR "/assets/remote");
  RemoteServerProcess(const RemoteServerProcess&) = delete;
  RemoteServerProcess& operator=(const RemoteServerProcess&) = delete;
  ~RemoteServerProcess();

  // 0 when the server did not come up.
  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string url(const std::string& path = "") const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
