/*
 * Starts the content server as a child process and learns its address from the first line it
 * prints. The constructor reads the pipe until that line is complete, then hands the descriptor to
 * a thread running `read_log`, which owns and closes it. From then on `output_` is shared, guarded
 * by `mutex_`, and `grown_` wakes `log_once` whenever text arrives.
 */
#include "support/remote_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

RemoteServerProcess::RemoteServerProcess(const std::string& root,
                                         const std::vector<std::string>& more_args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  const std::string program = CADRE_BINARY_DIR "/tools/cadre-remote-server";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<std::string> args = {program, "--root", root, "--port", "0"};
    args.insert(args.end(), more_args.begin(), more_args.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd readable{out[0], POLLIN, 0};
  // The 5 seconds bound each wait for more bytes, not the whole start.
  while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 5000) > 0) {
    char chunk[256];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    line.append(chunk, static_cast<std::size_t>(n));
  }
  const auto end = line.find('\n');
  // Bytes read past the first line already belong to the log. No lock is needed, as the reader
  // thread doesn't exist yet.
  if (end != std::string::npos) output_ = line.substr(end + 1);
  for (const std::string scheme : {"http", "https"}) {
    const std::string prefix = scheme + "://127.0.0.1:";
    const auto at = line.find(prefix);
    if (at == std::string::npos || at >= end) continue;
    port_ = std::stoi(line.substr(at + prefix.size()));
    scheme_ = scheme;
  }
  // The rest is read until the server goes, so its writes never block.
  reader_ = std::thread([this, fd = out[0]] { read_log(fd); });
}

RemoteServerProcess::~RemoteServerProcess() {
  // The server must end before the join: `read_log` returns only once the pipe's write end is
  // closed.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

void RemoteServerProcess::read_log(int fd) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    {
      std::lock_guard lock(mutex_);
      output_.append(chunk, static_cast<std::size_t>(n));
    }
    grown_.notify_all();
  }
  ::close(fd);
}

std::vector<std::string> RemoteServerProcess::log_once(const std::string& text,
                                                       std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  grown_.wait_for(lock, limit, [&] { return output_.find(text) != std::string::npos; });
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Returns complete lines only; a last one still lacking its newline is left out.
  for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output_.substr(start, end - start));
  }
  return lines;
}

std::string RemoteServerProcess::url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
