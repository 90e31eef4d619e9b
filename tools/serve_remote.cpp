// cadre-remote-server: serves a folder (by default assets/remote) over HTTP on
// 127.0.0.1, so the game's remote configuration, cross-promotion feed and
// pictures work on a machine without internet.
//
//   cadre-remote-server [--root DIR] [--port N]
//
// Port 0 picks a free port. The first line on standard output names the
// address actually served; then one line per request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/asset_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr std::uintmax_t kMaxFileBytes = 64ULL * 1024 * 1024;
constexpr int kMaxConnections = 32;
constexpr auto kReadTimeout = std::chrono::seconds(5);

std::atomic<int> active_connections{0};
std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

std::string content_type_for(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".json") return "application/json";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".png") return "image/png";
  if (extension == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path; nothing for a malformed escape or a NUL byte.
std::optional<std::string> decode_path(const std::string& raw) {
  std::string decoded;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      if (i + 2 >= raw.size()) return std::nullopt;
      const int high = hex_value(raw[i + 1]);
      const int low = hex_value(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

// A path relative to the root made only of plain names: no "..", no ".",
// no empty segment, no backslash.
bool plain_relative(const std::string& path) {
  if (path.empty() || path.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

bool inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

struct Reply {
  int status = 200;
  std::string reason = "OK";
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
};

Reply error_reply(int status, const std::string& reason) {
  return Reply{status, reason, "text/plain; charset=utf-8", reason + "\n"};
}

Reply answer(const fs::path& root, const std::string& method, const std::string& target) {
  if (method != "GET" && method != "HEAD") return error_reply(405, "Method Not Allowed");
  const std::string raw_path = target.substr(0, target.find_first_of("?#"));
  if (raw_path.empty() || raw_path.front() != '/') return error_reply(400, "Bad Request");
  const auto decoded = decode_path(raw_path);
  if (!decoded) return error_reply(400, "Bad Request");
  const std::string relative = decoded->substr(1);
  if (relative.empty()) return error_reply(404, "Not Found");
  if (!plain_relative(relative)) return error_reply(403, "Forbidden");

  std::error_code error;
  const fs::path resolved = fs::canonical(root / fs::path(relative), error);
  if (error) return error_reply(404, "Not Found");
  // Symbolic links may point anywhere; only what resolves under the root is served.
  if (!inside(root, resolved)) return error_reply(403, "Forbidden");
  if (!fs::is_regular_file(resolved, error)) return error_reply(404, "Not Found");
  const std::uintmax_t size = fs::file_size(resolved, error);
  if (error || size > kMaxFileBytes) return error_reply(500, "Internal Server Error");

  std::ifstream in(resolved, std::ios::binary);
  std::string body(static_cast<std::size_t>(size), '\0');
  if (!in.read(body.data(), static_cast<std::streamsize>(size))) {
    return error_reply(500, "Internal Server Error");
  }
  return Reply{200, "OK", content_type_for(resolved), std::move(body)};
}

void send_all(int connection, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void serve(int connection, const fs::path& root) {
  timeval send_timeout{10, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  std::string request;
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (request.size() > kMaxRequestBytes || std::chrono::steady_clock::now() > deadline) return;
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method;
  std::string target;
  line >> method >> target;
  const Reply reply = answer(root, method, target);
  say(method + " " + target + " " + std::to_string(reply.status));
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
                     "\r\nContent-Type: " + reply.content_type +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                     "\r\nConnection: close\r\n\r\n";
  send_all(connection, head);
  if (method != "HEAD") send_all(connection, reply.body);
  ::shutdown(connection, SHUT_WR);
}

int usage(const char* program) {
  std::cerr << "usage: " << program << " [--root DIR] [--port N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root_arg = engine::default_asset_dir() + "/remote";
  long port = 8787;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--root" || arg == "--port") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--root") {
        root_arg = value;
      } else {
        char* end = nullptr;
        port = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
          std::cerr << "not a port number: " << value << "\n";
          return 2;
        }
      }
    } else {
      return usage(argv[0]);
    }
  }

  // A reader that goes away (a closed pipe or socket) must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  std::error_code error;
  const fs::path root = fs::canonical(root_arg, error);
  if (error || !fs::is_directory(root)) {
    std::cerr << "not a folder: " << root_arg << "\n";
    return 1;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    std::cerr << "cannot open a socket\n";
    return 1;
  }
  const int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  say("serving " + root.string() + " on http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
      "/");

  while (true) {
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      // Out of descriptors or a connection gone before it was taken: try again.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (active_connections >= kMaxConnections) {
      ::close(connection);
      continue;
    }
    ++active_connections;
    std::thread([connection, root] {
      serve(connection, root);
      ::close(connection);
      --active_connections;
    }).detach();
  }
}
