#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
class World;
}

namespace testing_support {

// A small HTTP/1.1 server on 127.0.0.1 for tests, on a free port, running on
// its own thread. Every response closes its connection. Unknown paths get a
// 404. It stops by itself when it goes out of scope.
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string content_type = "text/plain";
    std::string body;
    // Waited before anything is sent (time-out tests).
    std::chrono::milliseconds delay{0};
    // Set: nothing is sent until the test opens it (an answer that comes
    // exactly when the test says, whatever the machine's load).
    std::shared_ptr<std::atomic<bool>> gate;
    // Reads the request and closes the connection without a reply.
    bool close_without_reply = false;
    // Reads the request and never answers; the connection stays open until
    // the client gives up or the server stops.
    bool never_answer = false;
    // Above zero: the whole response, head and body, goes out one byte per
    // interval.
    std::chrono::milliseconds trickle{0};
    // Above zero: the head and this many bytes of the body go out at once,
    // then the rest after `stall` (a page that is slow to finish).
    std::size_t stall_after = 0;
    std::chrono::milliseconds stall{0};
    // False: no Content-Length; the body ends when the connection closes.
    bool announce_length = true;
    // Extra header lines, such as a Location for redirects.
    std::vector<std::pair<std::string, std::string>> headers;
  };

  static Response text(std::string body, int status = 200, std::string content_type = "text/plain");
  static Response slow(std::chrono::milliseconds delay, std::string body = "late");
  // Answers `body` once `*gate` is true.
  static Response held(std::shared_ptr<std::atomic<bool>> gate, std::string body = "late");
  static Response closed();
  static Response silent();
  static Response trickled(std::string body, std::chrono::milliseconds interval);
  static Response large(std::size_t bytes, bool announce_length = true);
  static Response stalled(std::string body, std::size_t sent_first,
                          std::chrono::milliseconds stall);

  LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  // Routes match the path with its query, then the path without it.
  void route(const std::string& path, Response response);

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path` (which starts with '/').
  [[nodiscard]] std::string url(const std::string& path) const;
  // Requests received for a path (query stripped), and in all.
  [[nodiscard]] int hits(const std::string& path) const;
  [[nodiscard]] int total_hits() const;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void accept_loop();
  void serve(int connection);
  [[nodiscard]] Response lookup(const std::string& target);
  void pause(std::chrono::milliseconds delay) const;
  void hold_open(int connection) const;
  bool send_slowly(int connection, const std::string& data,
                   std::chrono::milliseconds interval) const;

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::map<std::string, int> hits_;
  int total_hits_ = 0;
  std::thread acceptor_;
  std::vector<Worker> workers_;  // touched by the acceptor thread only
};

// Sends a request to 127.0.0.1:`port` exactly as written (bytes a web client
// would tidy up or refuse included) and returns the whole reply, or "" when
// nothing answered.
std::string raw_request(int port, const std::string& request);

// Steps the world until `condition` holds, with a bound in real time: web
// requests run on the real clock however fast frames are stepped. Returns
// whether the condition came true.
bool step_until(engine::World& world, const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace testing_support
