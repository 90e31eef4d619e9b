/*
 * Runs a small HTTP server on the loopback interface whose replies can be late, slow, cut short or
 * missing, so that tests can exercise a client's handling of them. One thread accepts connections
 * and gives each its own worker, which reads a request, looks up the route and plays out the
 * reply. Tests change routes and read hit counts from their own thread, so these are guarded by a
 * mutex. All waits are cut into short slices that watch the stop flag, which lets the destructor
 * finish quickly even with replies pending.
 */
#include "support/loopback_server.h"

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/world.h"

namespace testing_support {

namespace {

// The size is tested before each read, so a request can pass this limit by part of one chunk.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kMaxWorkers = 64;
// Covers the whole request head, not each read, so a client sending a byte now and then still runs
// out of time.
constexpr auto kReadTimeout = std::chrono::seconds(5);

std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 299:
      return "Unusual";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// One send may take just part of the data, so the loop continues from where it ended. MSG_NOSIGNAL
// turns a vanished client into an error return; otherwise SIGPIPE could end the test process.
// False also means that the server stopped before everything was sent.
bool send_all(int connection, const std::string& data, const std::atomic<bool>& stopping) {
  std::size_t sent = 0;
  while (sent < data.size() && !stopping) {
    const ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return sent == data.size();
}

}  // namespace

LoopbackServer::Response LoopbackServer::text(std::string body, int status,
                                              std::string content_type) {
  Response response;
  response.status = status;
  response.body = std::move(body);
  response.content_type = std::move(content_type);
  return response;
}

LoopbackServer::Response LoopbackServer::slow(std::chrono::milliseconds delay, std::string body) {
  Response response = text(std::move(body));
  response.delay = delay;
  return response;
}

// The test keeps the other reference to the gate and sets it to true to let the reply go. Several
// routes can share one gate.
LoopbackServer::Response LoopbackServer::held(std::shared_ptr<std::atomic<bool>> gate,
                                              std::string body) {
  Response response = text(std::move(body));
  response.gate = std::move(gate);
  return response;
}

LoopbackServer::Response LoopbackServer::closed() {
  Response response;
  response.close_without_reply = true;
  return response;
}

LoopbackServer::Response LoopbackServer::silent() {
  Response response;
  response.never_answer = true;
  return response;
}

LoopbackServer::Response LoopbackServer::trickled(std::string body,
                                                  std::chrono::milliseconds interval) {
  Response response = text(std::move(body));
  response.trickle = interval;
  return response;
}

// Without an announced length the client learns the end of the body from the closing connection.
LoopbackServer::Response LoopbackServer::large(std::size_t bytes, bool announce_length) {
  Response response = text(std::string(bytes, 'x'), 200, "application/octet-stream");
  response.announce_length = announce_length;
  return response;
}

// A `sent_first` of 0 means no stall at all: the body then goes out in one piece.
LoopbackServer::Response LoopbackServer::stalled(std::string body, std::size_t sent_first,
                                                 std::chrono::milliseconds stall) {
  Response response = text(std::move(body), 200, "text/html");
  response.stall_after = sent_first;
  response.stall = stall;
  return response;
}

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("loopback server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    ::close(listener_);
    throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, once the socket listens and the port is known. The failures above throw before
  // there is a thread to join.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The accept thread joins its workers before it ends, so the listener is closed when nothing uses
// it any more.
LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listener_);
}

// Replaces an earlier reply for the path, also while the server runs. A request already looked up
// keeps its own copy of the old one.
void LoopbackServer::route(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Counts are kept by path without the query, so ask for "/a" even when the client requested
// "/a?v=2".
int LoopbackServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = hits_.find(path);
  return found == hits_.end() ? 0 : found->second;
}

int LoopbackServer::total_hits() const {
  std::lock_guard lock(mutex_);
  return total_hits_;
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    // Finished workers are joined here, on every round, so that they do not count towards the
    // worker limit below. The flag is set as a worker's last act, which keeps the join short.
    std::erase_if(workers_, [](Worker& worker) {
      if (!*worker.finished) return false;
      worker.thread.join();
      return true;
    });
    pollfd waiting{listener_, POLLIN, 0};
    // The 20 ms time-out brings the loop back to the stop flag when no client connects.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (workers_.size() >= kMaxWorkers) {
      ::close(connection);
      continue;
    }
    // Shared between the thread and its list entry, because entries move when the list grows or is
    // pruned and a reference into one would dangle.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, connection, finished] {
      serve(connection);
      ::close(connection);
      *finished = true;
    });
    workers_.push_back(Worker{std::move(thread), std::move(finished)});
  }
  // The workers see the same stop flag. They must be joined, as destroying a joinable thread
  // terminates the program.
  for (Worker& worker : workers_) worker.thread.join();
  workers_.clear();
}

void LoopbackServer::pause(std::chrono::milliseconds delay) const {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (!stopping_ && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads and drops whatever arrives, since a hang-up is noticed through a read that returns 0 or an
// error.
void LoopbackServer::hold_open(int connection) const {
  while (!stopping_) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 20) <= 0) continue;
    char chunk[256];
    if (::recv(connection, chunk, sizeof chunk, 0) <= 0) return;  // the client hung up
  }
}

// Each byte is sent by itself and followed by the interval, so 200 bytes at 10 ms take about 2
// seconds.
bool LoopbackServer::send_slowly(int connection, const std::string& data,
                                 std::chrono::milliseconds interval) const {
  for (const char byte : data) {
    if (stopping_) return false;
    if (::send(connection, &byte, 1, MSG_NOSIGNAL) != 1) return false;
    pause(interval);
  }
  return true;
}

// A route with the exact query wins over one for the bare path: "/a?v=2" is tried first, then
// "/a". Unknown paths are counted too, before their 404. The reply is returned as a copy, so the
// lock is not held while it is played out.
LoopbackServer::Response LoopbackServer::lookup(const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
  std::lock_guard lock(mutex_);
  ++hits_[path];
  ++total_hits_;
  if (auto found = routes_.find(target); found != routes_.end()) return found->second;
  if (auto found = routes_.find(path); found != routes_.end()) return found->second;
  return text("not found", 404);
}

void LoopbackServer::serve(int connection) {
  // A client that stops reading cannot hold a worker for long.
  timeval send_timeout{5, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  std::string request;
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
  // The search covers all bytes so far because the blank line may be split between two reads. A
  // request body is not waited for.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
    if (stopping_ || std::chrono::steady_clock::now() > deadline) return;
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 20) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method;
  std::string target;
  line >> method >> target;
  // Such a request is answered before the lookup, so it does not appear in the hit counts.
  if (target.empty() || target.front() != '/') {
    send_all(connection,
             "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
             stopping_);
    return;
  }
  // The hit is counted before any delay or gate, so a test can see that a request has arrived
  // while its reply is still held back.
  const Response response = lookup(target);
  if (response.close_without_reply) return;
  if (response.never_answer) return hold_open(connection);
  pause(response.delay);
  while (response.gate && !*response.gate && !stopping_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (stopping_) return;
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                     "\r\nContent-Type: " + response.content_type + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  if (response.announce_length) {
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  }
  head += "\r\n";
  // Trickling includes the head and takes precedence over a stall. A HEAD request gets the same
  // headers but no body in either mode.
  if (response.trickle.count() > 0) {
    if (send_slowly(connection, method == "HEAD" ? head : head + response.body, response.trickle)) {
      ::shutdown(connection, SHUT_WR);
    }
    return;
  }
  if (!send_all(connection, head, stopping_)) return;
  if (method != "HEAD" && response.stall_after > 0) {
    // Limited to the body's size: a stall after 10 bytes of a 4-byte body sends all 4, waits, and
    // then has nothing left to send.
    const std::size_t first = std::min(response.stall_after, response.body.size());
    if (!send_all(connection, response.body.substr(0, first), stopping_)) return;
    pause(response.stall);
    if (stopping_) return;
    send_all(connection, response.body.substr(first), stopping_);
  } else if (method != "HEAD") {
    send_all(connection, response.body, stopping_);
  }
  ::shutdown(connection, SHUT_WR);
}

// The limit is real time, not game time, because the replies come from threads that run by the
// real clock. The short sleep gives them room to work between frames.
bool step_until(engine::World& world, const std::function<bool()>& condition,
                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sends the text exactly as given, so malformed requests can be tried too. The reply is read until
// the server closes or stays quiet for 5 seconds, counted anew after each chunk; it is empty if
// connecting or sending fails.
std::string raw_request(int port, const std::string& request) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string reply;
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    pollfd readable{socket, POLLIN, 0};
    while (::poll(&readable, 1, 5000) > 0) {
      char chunk[4096];
      const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      reply.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(socket);
  return reply;
}

}  // namespace testing_support
