// cadre-remote-server: serves a folder (by default assets/remote) over HTTP on
// 127.0.0.1, so the game's remote configuration, cross-promotion feed and
// pictures work on a machine without internet.
//
// Everything is a plain file of the folder, so any static server can serve
// it. The one address that is not a file's is the store's listing,
// /store/apps/details?id=<identifier>: it is answered with the page
// store/apps/details/<identifier>.html that cadre-store-pages writes, for a
// package name only, and 404 otherwise.
//
//   cadre-remote-server [--root DIR] [--port N]
//
// Port 0 picks a free port. The first line on standard output names the
// address actually served; then one line per request.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/asset_dir.h"
#include "platform/log.h"
#include "platform/package_name.h"

namespace fs = std::filesystem;

namespace {

// Request heads are held to the library's 8 KiB line limits; bodies to this.
constexpr std::size_t kMaxRequestBodyBytes = 16 * 1024;
constexpr std::uintmax_t kMaxFileBytes = 64ULL * 1024 * 1024;
constexpr std::size_t kMaxConnections = 32;
constexpr auto kReadTimeout = std::chrono::seconds(5);
constexpr auto kWriteTimeout = std::chrono::seconds(10);
// "<identifier>.html" fits a file name of 255 bytes.
constexpr std::size_t kMaxIdentifierBytes = 250;

std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

// At most kMaxConnections connections are served at once. When all workers
// are busy the acceptor waits for one, so further clients wait in the
// system's listen queue instead of piling up threads or descriptors here.
class BoundedPool : public httplib::TaskQueue {
 public:
  explicit BoundedPool(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  BoundedPool(const BoundedPool&) = delete;
  BoundedPool& operator=(const BoundedPool&) = delete;
  ~BoundedPool() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopping_ || busy_ + tasks_.size() < threads_.size(); });
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
      }
      task();
      {
        std::lock_guard lock(mutex_);
        --busy_;
      }
      room_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  std::size_t busy_ = 0;
  bool stopping_ = false;
};

std::string content_type_for(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".json") return "application/json";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".png") return "image/png";
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// A path relative to the root made only of plain names: no "..", no ".",
// no empty segment, no backslash, no NUL. The library has already decoded
// percent escapes, so "%2e%2e" arrives here as "..".
bool plain_relative(const std::string& path) {
  if (path.empty() || path.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
    return false;
  }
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

void refuse(httplib::Response& response, int status, const std::string& reason) {
  response.status = status;
  response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// The store's package names, short enough that "<id>.html" fits a file
// name. Nothing else reaches a file name.
bool package_name(const std::string& id) {
  return !id.empty() && id.size() <= kMaxIdentifierBytes && engine::is_package_name(id);
}

// `relative` is a plain relative path (checked by the caller).
void serve_file(const fs::path& root, const std::string& relative, httplib::Response& response) {
  std::error_code error;
  const fs::path resolved = fs::canonical(root / fs::path(relative), error);
  if (error) return refuse(response, 404, "Not Found");
  // Symbolic links may point anywhere; only what resolves under the root is served.
  if (!inside(root, resolved)) return refuse(response, 403, "Forbidden");
  if (!fs::is_regular_file(resolved, error)) return refuse(response, 404, "Not Found");
  const std::uintmax_t size = fs::file_size(resolved, error);
  if (error || size > kMaxFileBytes) return refuse(response, 500, "Internal Server Error");

  std::ifstream in(resolved, std::ios::binary);
  std::string body(static_cast<std::size_t>(size), '\0');
  if (!in.read(body.data(), static_cast<std::streamsize>(size))) {
    return refuse(response, 500, "Internal Server Error");
  }
  response.status = 200;
  response.set_content(std::move(body), content_type_for(resolved));
}

void answer(const fs::path& root, const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path.empty() || path.front() != '/') return refuse(response, 400, "Bad Request");
  if (path == "/store/apps/details") {
    if (request.get_param_value_count("id") != 1) return refuse(response, 404, "Not Found");
    const std::string id = request.get_param_value("id");
    if (!package_name(id)) return refuse(response, 404, "Not Found");
    return serve_file(root, "store/apps/details/" + id + ".html", response);
  }
  const std::string relative = path.substr(1);
  if (relative.empty()) return refuse(response, 404, "Not Found");
  if (!plain_relative(relative)) return refuse(response, 403, "Forbidden");
  serve_file(root, relative, response);
}

int usage(const char* program) {
  std::cerr << "usage: " << program << " [--root DIR] [--port N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root_arg = engine::default_asset_dir() + "/remote";
  long port = 8765;  // where the game looks for it by default (remote.base_url)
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

  httplib::Server server;
  server.new_task_queue = [] { return new BoundedPool(kMaxConnections); };
  server.set_read_timeout(kReadTimeout);
  server.set_write_timeout(kWriteTimeout);
  server.set_payload_max_length(kMaxRequestBodyBytes);
  // One request a connection: a client cannot keep a worker by idling.
  server.set_keep_alive_max_count(1);
  // Anything but a read is refused before its body is read.
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "GET" || request.method == "HEAD") {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    refuse(response, 405, "Method Not Allowed");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get(".*", [&root](const httplib::Request& request, httplib::Response& response) {
    answer(root, request, response);
  });
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    say(engine::log_text(request.method) + " " + engine::log_text(request.target) + " " +
        std::to_string(response.status));
  });

  const std::string host = "127.0.0.1";
  const int bound =
      port == 0 ? server.bind_to_any_port(host)
                : (server.bind_to_port(host, static_cast<int>(port)) ? static_cast<int>(port) : -1);
  if (bound <= 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  say("serving " + root.string() + " on http://127.0.0.1:" + std::to_string(bound) + "/");
  return server.listen_after_bind() ? 0 : 1;
}
