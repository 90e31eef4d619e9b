#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

#include "support/test_world.h"

namespace testing_support {

// Debian's nginx serving `root` (the shipped assets/remote by default) as a
// studio would serve the game's content: a plain static site with the store
// pages' rule of packaging/nginx-store-pages.conf, on a free loopback port.
// It runs in the foreground with its configuration, logs and temporary files
// in a temporary folder, and stops when the object goes.
class NginxProcess {
 public:
  explicit NginxProcess(const std::string& root = CADRE_SOURCE_DIR "/assets/remote");
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;
  ~NginxProcess();

  // Where nginx is installed; nothing when it is not.
  [[nodiscard]] static std::optional<std::string> program();

  // 0 when nginx did not come up; `problem()` then says why.
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] const std::string& problem() const { return problem_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string url(const std::string& path = "") const;

 private:
  bool start(const std::string& nginx, const std::string& root, int port);
  void stop();

  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string problem_;
};

}  // namespace testing_support
