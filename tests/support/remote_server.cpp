#include "support/remote_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

RemoteServerProcess::RemoteServerProcess(const std::string& root) {
  int out[2];
  if (::pipe(out) != 0) return;
  const std::string program = CADRE_BINARY_DIR "/tools/cadre-remote-server";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(program.c_str(), program.c_str(), "--root", root.c_str(), "--port", "0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd readable{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 5000) > 0) {
    char chunk[256];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    line.append(chunk, static_cast<std::size_t>(n));
  }
  // Later request lines are not read; the server ignores the closed pipe.
  ::close(out[0]);
  const auto at = line.find("http://127.0.0.1:");
  if (at != std::string::npos) port_ = std::stoi(line.substr(at + 17));
}

RemoteServerProcess::~RemoteServerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string RemoteServerProcess::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
