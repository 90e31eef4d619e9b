/*
 * Runs a real nginx as a child process and waits until it can be reached. The constructor tries up
 * to three ports, and for each one `start` writes a fresh configuration, forks, and polls until
 * the child either accepts a connection or ends. `port_` becomes nonzero only on success, while a
 * failure leaves its reason in `problem_`. `pid_` is above zero just while there is a child to
 * stop and reap, which is what `stop` relies on.
 */
#include "support/nginx_server.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"
#include "support/shipped_remote.h"

namespace testing_support {

namespace {

// Makes a bare TCP connection and closes it at once; no HTTP request is sent, so a probe tests
// only that something listens on the port.
bool accepts(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return connected;
}

}  // namespace

std::optional<std::string> NginxProcess::program() {
  if (auto found = find_on_path("nginx")) return found;
  // Debian puts it in /usr/sbin, which a user's PATH often lacks.
  if (::access("/usr/sbin/nginx", X_OK) == 0) return "/usr/sbin/nginx";
  return std::nullopt;
}

NginxProcess::NginxProcess(const std::string& root) {
  const auto nginx = program();
  if (!nginx) {
    problem_ = "nginx is not installed";
    return;
  }
  // The free port may be taken between the look-up and nginx's bind; then
  // nginx stops at once and another port is tried.
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    if (start(*nginx, root, unused_port())) break;
  }
}

NginxProcess::~NginxProcess() { stop(); }

bool NginxProcess::start(const std::string& nginx, const std::string& root, int port) {
  const std::string dir = dir_.str();
  {
    // The inner block closes the stream, so the whole configuration is on disk before the child
    // reads it. With `daemon off` and `master_process off` nginx stays the one process that was
    // forked, so signalling and waiting on `pid_` reaches the server itself.
    std::ofstream config(dir + "/nginx.conf", std::ios::trunc);
    config << "daemon off;\n"
              "master_process off;\n"
           << (::geteuid() == 0 ? "user root;\n" : "") << "pid " << dir
           << "/nginx.pid;\n"
              "error_log "
           << dir
           << "/error.log;\n"
              "events { worker_connections 64; }\n"
              "http {\n"
              "  types { text/html html; application/json json; image/png png; "
              "image/jpeg jpg jpeg; }\n"
              "  default_type application/octet-stream;\n"
              "  access_log "
           << dir << "/access.log;\n"
           << "  client_body_temp_path " << dir << "/client_body;\n"
           << "  proxy_temp_path " << dir << "/proxy;\n"
           << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
           << "  uwsgi_temp_path " << dir << "/uwsgi;\n"
           << "  scgi_temp_path " << dir << "/scgi;\n"
           << "  server {\n"
           << "    listen 127.0.0.1:" << port << ";\n"
           << "    root " << root << ";\n"
           << "    include " CADRE_SOURCE_DIR "/packaging/nginx-store-pages.conf;\n"
           << "  }\n"
              "}\n";
  }
  const std::string output = dir + "/output.txt";
  pid_ = ::fork();
  if (pid_ == 0) {
    // A file, unlike a pipe, needs no reader, so nginx can't block on its output, and the text is
    // there for `problem_` if it stops.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    const std::string config = dir + "/nginx.conf";
    const std::string error_log = dir + "/error.log";
    const std::string prefix = dir + "/";
    ::execl(nginx.c_str(), nginx.c_str(), "-p", prefix.c_str(), "-e", error_log.c_str(), "-c",
            config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    problem_ = "cannot start nginx";
    return false;
  }
  // Up once it accepts a connection; gone if it stopped on its own.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // This `waitpid` has already reaped the child, so the pid must be forgotten: `stop` would
      // otherwise signal a number the system may have given to another process.
      pid_ = -1;
      problem_ = "nginx stopped: " + file_text(output) + file_text(dir + "/error.log");
      return false;
    }
    if (accepts(port)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running but not reachable after 20 seconds. The child is stopped here so that the next
  // attempt starts with none left over; three such attempts take about a minute.
  problem_ =
      "nginx did not listen on port " + std::to_string(port) + ": " + file_text(dir + "/error.log");
  stop();
  return false;
}

// Can be called twice: the second call finds `pid_` at -1 and does nothing.
void NginxProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string NginxProcess::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
