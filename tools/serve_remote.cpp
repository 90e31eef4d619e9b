// cadre-remote-server: serves a folder (by default assets/remote) over HTTP,
// or HTTPS when given a certificate and its key, on 127.0.0.1, so the game's
// remote configuration, cross-promotion feed and pictures work on a machine
// without internet.
//
// Everything is a plain file of the folder, so any static server can serve
// it. The one address that is not a file's is the store's listing,
// /store/apps/details?id=<identifier>: it is answered with the page
// store/apps/details/<identifier>.html that cadre-store-pages writes, for a
// package name only, and 404 otherwise.
//
//   cadre-remote-server [--root DIR] [--port N] [--cert FILE --key FILE]
//
// Port 0 picks a free port. The first line on standard output names the
// address actually served; then one line per request.
//
// Clients are not trusted to be quick or small. One thread of our own
// accepts connections and gathers each request head (the TLS handshake
// included) without blocking on any of them, under a deadline and a size
// limit; only a whole head reaches a worker, where cpp-httplib parses and
// routes it. A worker answers one request a connection and streams files
// from disk in pieces, so no client can hold a worker by sending slowly, and
// none makes the server hold a whole file.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/asset_dir.h"
#include "platform/log.h"
#include "platform/package_name.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The whole request head, request line and every header line together.
constexpr std::size_t kMaxHeadBytes = 32 * 1024;
// From the connection's arrival to the head's last byte, handshake included;
// a client sending a byte at a time is cut off here, however steady.
constexpr auto kHeadDeadline = std::chrono::seconds(10);
// Connections still sending their head, from one address and in all. A new
// connection over either cap pushes out the oldest such connection (of its
// address first), so slow clients cannot keep quick ones out: the game's own
// requests come from 127.0.0.1 like everyone else's on this machine.
constexpr std::size_t kMaxHeadsPerAddress = 128;
constexpr std::size_t kMaxHeads = 256;
// Whole heads wait for a worker this long at most, this many at most.
constexpr std::size_t kWorkers = 64;
constexpr std::size_t kMaxWaiting = 128;
constexpr auto kMaxWait = std::chrono::seconds(5);
// A write that makes no progress this long ends the connection; so does an
// answer that, after the first kRateGrace, averages under kMinBytesPerSecond.
constexpr auto kWriteTimeout = std::chrono::seconds(5);
constexpr auto kRateGrace = std::chrono::seconds(10);
constexpr double kMinBytesPerSecond = 64.0 * 1024.0;
// A file is read and sent this much at a time.
constexpr std::size_t kChunkBytes = 64 * 1024;
// Several ranges are answered as parts of one answer up to this many;
// more, or ranges that overlap or run backwards, get the whole file.
constexpr std::size_t kMaxRanges = 8;
// "<identifier>.html" fits a file name of 255 bytes.
constexpr std::size_t kMaxIdentifierBytes = 250;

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

// ---- ranges

struct Span {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

struct RangeChoice {
  bool unsatisfiable = false;  // 416
  std::vector<Span> spans;     // empty: the whole file
};

bool read_number(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// What a Range header asks of a file of `size` bytes. Anything we do not
// answer part by part (another unit, a bad form, too many ranges, ranges
// out of order or overlapping) is answered with the whole file, as a server
// may; ranges that all start past the end are unsatisfiable.
RangeChoice choose_ranges(const std::string& header, std::uint64_t size) {
  RangeChoice choice;
  const std::string unit = "bytes=";
  if (header.compare(0, unit.size(), unit) != 0) return choice;
  std::vector<Span> spans;
  std::size_t asked = 0;
  std::size_t start = unit.size();
  while (start <= header.size()) {
    const std::size_t comma = std::min(header.find(',', start), header.size());
    const std::string spec = trimmed(header.substr(start, comma - start));
    start = comma + 1;
    if (++asked > kMaxRanges) return {};
    const auto dash = spec.find('-');
    if (dash == std::string::npos) return {};
    const std::string from = spec.substr(0, dash);
    const std::string to = spec.substr(dash + 1);
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (from.empty()) {  // the last `to` bytes
      if (!read_number(to, last) || last == 0) return {};
      if (size == 0) continue;
      spans.push_back({size - std::min(last, size), size - 1});
      continue;
    }
    if (!read_number(from, first)) return {};
    if (to.empty()) {
      last = UINT64_MAX;
    } else if (!read_number(to, last) || last < first) {
      return {};
    }
    if (first >= size) continue;  // unsatisfiable on its own
    spans.push_back({first, std::min(last, size - 1)});
  }
  if (spans.empty()) {
    choice.unsatisfiable = true;
    return choice;
  }
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first <= spans[i - 1].last) return {};
  }
  choice.spans = std::move(spans);
  return choice;
}

// ---- answers

// What a worker sends after the head httplib wrote: a file, whole or in
// parts, read from disk a piece at a time.
struct Body {
  std::shared_ptr<int> file;  // descriptor, closed when the last copy goes
  std::uint64_t size = 0;
  std::vector<Span> spans;  // empty: the whole file
  std::string boundary;     // set when there are several spans
  std::string type;
};

// The answer being made on this worker thread; the route handler fills it.
thread_local std::optional<Body>* current_body = nullptr;

std::string part_head(const Body& body, const Span& span) {
  return "\r\n--" + body.boundary + "\r\nContent-Type: " + body.type + "\r\nContent-Range: bytes " +
         std::to_string(span.first) + "-" + std::to_string(span.last) + "/" +
         std::to_string(body.size) + "\r\n\r\n";
}

std::string parts_end(const Body& body) { return "\r\n--" + body.boundary + "--\r\n"; }

std::uint64_t body_length(const Body& body) {
  if (body.spans.empty()) return body.size;
  if (body.spans.size() == 1) return body.spans[0].last - body.spans[0].first + 1;
  std::uint64_t length = parts_end(body).size();
  for (const Span& span : body.spans) {
    length += part_head(body, span).size() + (span.last - span.first + 1);
  }
  return length;
}

std::string make_boundary() {
  static std::atomic<std::uint64_t> counter{0};
  const auto now = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  return "cadre-parts-" + std::to_string(now) + "-" + std::to_string(++counter);
}

// `relative` is a plain relative path (checked by the caller).
void serve_file(const fs::path& root, const std::string& relative, const httplib::Request& request,
                httplib::Response& response) {
  std::error_code error;
  const fs::path resolved = fs::canonical(root / fs::path(relative), error);
  if (error) return refuse(response, 404, "Not Found");
  // Symbolic links may point anywhere; only what resolves under the root is served.
  if (!inside(root, resolved)) return refuse(response, 403, "Forbidden");
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return refuse(response, 404, "Not Found");
  Body body;
  body.file = std::shared_ptr<int>(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return refuse(response, 404, "Not Found");
  body.size = static_cast<std::uint64_t>(info.st_size);
  body.type = content_type_for(resolved);

  response.set_header("Accept-Ranges", "bytes");
  response.status = 200;
  if (request.has_header("Range")) {
    RangeChoice choice = choose_ranges(request.get_header_value("Range"), body.size);
    if (choice.unsatisfiable) {
      response.set_header("Content-Range", "bytes */" + std::to_string(body.size));
      return refuse(response, 416, "Range Not Satisfiable");
    }
    body.spans = std::move(choice.spans);
  }
  if (body.spans.size() == 1) {
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(body.spans[0].first) + "-" +
                                             std::to_string(body.spans[0].last) + "/" +
                                             std::to_string(body.size));
    response.set_header("Content-Type", body.type);
  } else if (body.spans.size() > 1) {
    response.status = 206;
    body.boundary = make_boundary();
    response.set_header("Content-Type", "multipart/byteranges; boundary=" + body.boundary);
  } else {
    response.set_header("Content-Type", body.type);
  }
  if (body.size == 0) {
    response.set_content("", body.type);
    return;
  }
  // httplib writes the head with this length and no body; the worker sends
  // the body itself (see Connection::send_body).
  response.set_header("Content-Length", std::to_string(body_length(body)));
  if (current_body != nullptr) *current_body = std::move(body);
}

void answer(const fs::path& root, const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path.empty() || path.front() != '/') return refuse(response, 400, "Bad Request");
  if (path == "/store/apps/details") {
    if (request.get_param_value_count("id") != 1) return refuse(response, 404, "Not Found");
    const std::string id = request.get_param_value("id");
    if (!package_name(id)) return refuse(response, 404, "Not Found");
    return serve_file(root, "store/apps/details/" + id + ".html", request, response);
  }
  const std::string relative = path.substr(1);
  if (relative.empty()) return refuse(response, 404, "Not Found");
  if (!plain_relative(relative)) return refuse(response, 403, "Forbidden");
  serve_file(root, relative, request, response);
}

// ---- connections

// One client connection, plain or TLS, on a non-blocking socket.
struct Connection {
  int fd = -1;
  SSL* tls = nullptr;
  bool handshaken = false;
  std::string address;
  int port = 0;
  int local_port = 0;
  Clock::time_point arrived;
  Clock::time_point head_done;
  std::string head;     // what arrived so far: the head and anything after it
  short want = POLLIN;  // what the next step of the handshake or head waits for

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (tls != nullptr) {
      if (handshaken) SSL_shutdown(tls);
      SSL_free(tls);
    }
    if (fd >= 0) ::close(fd);
  }

  // Waits for the socket until `until`; false on time-out or error.
  [[nodiscard]] bool wait(short events, Clock::time_point until) const {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      pollfd one{fd, events, 0};
      const int n = ::poll(&one, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
      if (n > 0) return (one.revents & (POLLERR | POLLNVAL)) == 0;
      if (n < 0 && errno != EINTR) return false;
    }
  }

  // One non-blocking read: bytes read, 0 at the end, -1 on error, and -2
  // when nothing is there yet (`want` then says what to wait for).
  ssize_t read_some(char* into, std::size_t size, short& want) {
    want = POLLIN;
    if (tls == nullptr) {
      const ssize_t n = ::recv(fd, into, size, 0);
      if (n >= 0) return n;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
    }
    const int n = SSL_read(tls, into, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0) return n;
    return tls_outcome(n, want);
  }

  ssize_t write_some(const char* from, std::size_t size, short& want) {
    want = POLLOUT;
    if (tls == nullptr) {
      const ssize_t n = ::send(fd, from, size, MSG_NOSIGNAL);
      if (n >= 0) return n;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
    }
    const int n = SSL_write(tls, from, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0) return n;
    return tls_outcome(n, want);
  }

  ssize_t tls_outcome(int result, short& want) {
    switch (SSL_get_error(tls, result)) {
      case SSL_ERROR_WANT_READ:
        want = POLLIN;
        return -2;
      case SSL_ERROR_WANT_WRITE:
        want = POLLOUT;
        return -2;
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      default:
        ERR_clear_error();
        return -1;
    }
  }

  // Everything of `data`, or false: no progress for kWriteTimeout, or an
  // answer slower on average than a reader who means to read it.
  bool write_all(const char* data, std::size_t size, Clock::time_point answer_start,
                 std::uint64_t& sent) {
    while (size > 0) {
      short want = POLLOUT;
      const ssize_t n = write_some(data, size, want);
      if (n == -2) {
        if (!wait(want, Clock::now() + kWriteTimeout)) return false;
        continue;
      }
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
      sent += static_cast<std::uint64_t>(n);
      const std::chrono::duration<double> elapsed = Clock::now() - answer_start;
      if (elapsed > kRateGrace &&
          static_cast<double>(sent) < kMinBytesPerSecond * elapsed.count()) {
        return false;
      }
    }
    return true;
  }

  bool send_file_span(const Body& body, const Span& span, std::vector<char>& buffer,
                      Clock::time_point start, std::uint64_t& sent) {
    std::uint64_t at = span.first;
    while (at <= span.last) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), span.last - at + 1));
      const ssize_t n = ::pread(*body.file, buffer.data(), want, static_cast<off_t>(at));
      if (n <= 0) return false;  // the file shrank: the answer cannot be whole
      if (!write_all(buffer.data(), static_cast<std::size_t>(n), start, sent)) return false;
      at += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  bool send_body(const Body& body, Clock::time_point start, std::uint64_t& sent) {
    std::vector<char> buffer(kChunkBytes);
    if (body.spans.empty()) return send_file_span(body, {0, body.size - 1}, buffer, start, sent);
    if (body.spans.size() == 1) return send_file_span(body, body.spans[0], buffer, start, sent);
    for (const Span& span : body.spans) {
      const std::string head_text = part_head(body, span);
      if (!write_all(head_text.data(), head_text.size(), start, sent)) return false;
      if (!send_file_span(body, span, buffer, start, sent)) return false;
    }
    const std::string end = parts_end(body);
    return write_all(end.data(), end.size(), start, sent);
  }

  // A short answer written straight from the acceptor or a worker, for a
  // request that never reaches the router; best effort, never waiting long.
  void say_status(const std::string& status_line) {
    const std::string text =
        "HTTP/1.1 " + status_line + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    std::uint64_t sent = 0;
    const auto now = Clock::now();
    if (tls == nullptr || handshaken) (void)write_all(text.data(), text.size(), now, sent);
  }
};

// httplib's view of a connection whose head is already read: it reads the
// head from memory, and writes go out whole or not at all.
class ConnectionStream : public httplib::Stream {
 public:
  explicit ConnectionStream(Connection& connection)
      : connection_(connection), start_(Clock::now()) {}

  bool is_readable() const override { return read_at_ < connection_.head.size(); }
  bool is_writable() const override { return !failed_; }

  // Only the head and what came with it: no route here reads a body.
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t left = connection_.head.size() - read_at_;
    if (left == 0) return 0;
    const std::size_t n = std::min(left, size);
    std::memcpy(ptr, connection_.head.data() + read_at_, n);
    read_at_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (failed_ || !connection_.write_all(ptr, size, start_, sent_)) {
      failed_ = true;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.address;
    port = connection_.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = connection_.local_port;
  }
  // httplib answers 500 to descriptors past select()'s range; ours never
  // reach select, and the acceptor's caps keep their number low anyway.
  socket_t socket() const override { return connection_.fd; }

  bool send_body(const Body& body) {
    return !failed_ && connection_.send_body(body, start_, sent_);
  }

 private:
  Connection& connection_;
  std::size_t read_at_ = 0;
  Clock::time_point start_;
  std::uint64_t sent_ = 0;
  bool failed_ = false;
};

// cpp-httplib's parsing, routing and logging, driven by our own acceptor.
class Router : public httplib::Server {
 public:
  void serve(Connection& connection) {
    ConnectionStream stream(connection);
    std::optional<Body> body;
    current_body = &body;
    bool closed = false;
    bool is_head = false;
    // Ranges are ours to answer (see serve_file): the library's own range
    // answers build every part in memory.
    const bool written = process_request(stream, true, closed, [&is_head](httplib::Request& r) {
      r.ranges.clear();
      is_head = r.method == "HEAD";
    });
    current_body = nullptr;
    if (written && body && !is_head) (void)stream.send_body(*body);
  }
};

// Connections whose head is whole, waiting for a worker.
class Workers {
 public:
  explicit Workers(Router& router) : router_(router) {
    for (std::size_t i = 0; i < kWorkers; ++i) threads_.emplace_back([this] { work(); });
  }

  // False when too many already wait: the caller answers for it.
  // Refused, the connection stays with the caller, who still answers it.
  bool hand(std::unique_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= kMaxWaiting) return false;
    waiting_.push_back(std::move(connection));
    ready_.notify_one();
    return true;
  }

 private:
  void work() {
    for (;;) {
      std::unique_ptr<Connection> connection;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !waiting_.empty(); });
        connection = std::move(waiting_.front());
        waiting_.pop_front();
      }
      if (Clock::now() - connection->head_done > kMaxWait) {
        connection->say_status("503 Service Unavailable");
        say("busy: a request from " + connection->address + " waited too long 503");
        continue;
      }
      router_.serve(*connection);
    }
  }

  Router& router_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Connection>> waiting_;
  std::vector<std::thread> threads_;
};

// Accepts connections and gathers their heads, all on one thread.
class Acceptor {
 public:
  Acceptor(int listener, int port, SSL_CTX* tls, Workers& workers)
      : listener_(listener), port_(port), tls_(tls), workers_(workers) {}

  [[noreturn]] void run() {
    std::vector<pollfd> polled;
    std::vector<Heads::iterator> order;
    for (;;) {
      polled.assign(1, pollfd{listener_, POLLIN, 0});
      order.clear();
      auto next_deadline = Clock::now() + std::chrono::seconds(1);
      for (auto it = heads_.begin(); it != heads_.end(); ++it) {
        polled.push_back({(*it)->fd, (*it)->want, 0});
        order.push_back(it);
        next_deadline = std::min(next_deadline, (*it)->arrived + kHeadDeadline);
      }
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_deadline - Clock::now());
      if (::poll(polled.data(), polled.size(), static_cast<int>(std::max(wait.count(), 0L) + 1)) <
          0) {
        continue;
      }
      const auto now = Clock::now();
      for (std::size_t i = 1; i < polled.size(); ++i) {
        const auto it = order[i - 1];
        Step step = polled[i].revents != 0 ? advance(**it) : Step::keep;
        if (step == Step::keep && now - (*it)->arrived > kHeadDeadline) {
          say("request head from " + (*it)->address + " not whole in " +
              std::to_string(std::chrono::seconds(kHeadDeadline).count()) + " s 408");
          (*it)->say_status("408 Request Timeout");
          step = Step::close;
        }
        if (step == Step::close) drop(it);
        if (step == Step::handed) hand_on(it);
      }
      if ((polled[0].revents & POLLIN) != 0) accept_all();
    }
  }

 private:
  using Heads = std::list<std::unique_ptr<Connection>>;
  enum class Step { keep, close, handed };

  void accept_all() {
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // nothing more now (or out of descriptors: later)
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      connection->address = text;
      connection->port = ntohs(from.sin_port);
      connection->local_port = port_;
      connection->arrived = Clock::now();
      if (tls_ != nullptr) {
        connection->tls = SSL_new(tls_);
        if (connection->tls == nullptr || SSL_set_fd(connection->tls, fd) != 1) continue;
        SSL_set_mode(connection->tls,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_set_accept_state(connection->tls);
      }
      make_room(connection->address);
      ++per_address_[connection->address];
      heads_.push_back(std::move(connection));
    }
  }

  // Pushes out the oldest unfinished head when a cap is reached.
  void make_room(const std::string& address) {
    if (per_address_[address] >= kMaxHeadsPerAddress) {
      const auto oldest = std::find_if(heads_.begin(), heads_.end(),
                                       [&](const auto& c) { return c->address == address; });
      if (oldest != heads_.end()) drop(oldest);
    }
    if (heads_.size() >= kMaxHeads) drop(heads_.begin());
  }

  std::unique_ptr<Connection> take(Heads::iterator it) {
    std::unique_ptr<Connection> connection = std::move(*it);
    heads_.erase(it);
    if (--per_address_[connection->address] == 0) per_address_.erase(connection->address);
    return connection;
  }

  void drop(Heads::iterator it) { (void)take(it); }

  void hand_on(Heads::iterator it) {
    std::unique_ptr<Connection> connection = take(it);
    connection->head_done = Clock::now();
    if (!workers_.hand(connection)) {
      say("busy: a request from " + connection->address + " found every worker taken 503");
      connection->say_status("503 Service Unavailable");
    }
  }

  // Moves a connection's handshake and head along.
  static Step advance(Connection& connection) {
    if (connection.tls != nullptr && !connection.handshaken) {
      const int result = SSL_do_handshake(connection.tls);
      if (result != 1) {
        return connection.tls_outcome(result, connection.want) == -2 ? Step::keep : Step::close;
      }
      connection.handshaken = true;
    }
    char chunk[4096];
    for (;;) {
      const ssize_t n = connection.read_some(chunk, sizeof chunk, connection.want);
      if (n == -2) return Step::keep;
      if (n <= 0) return Step::close;
      const std::size_t searched_from =
          connection.head.size() >= 3 ? connection.head.size() - 3 : 0;
      connection.head.append(chunk, static_cast<std::size_t>(n));
      const auto end = connection.head.find("\r\n\r\n", searched_from);
      if (end != std::string::npos && end + 4 <= kMaxHeadBytes) return Step::handed;
      if (connection.head.size() > kMaxHeadBytes) {
        say("request head from " + connection.address + " over " + std::to_string(kMaxHeadBytes) +
            " bytes 431");
        connection.say_status("431 Request Header Fields Too Large");
        return Step::close;
      }
    }
  }

  int listener_;
  int port_;
  SSL_CTX* tls_;
  Workers& workers_;
  Heads heads_;
  std::map<std::string, std::size_t> per_address_;
};

SSL_CTX* make_tls(const std::string& cert, const std::string& key) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context, cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

int listen_on(long port, int& bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 256) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  bound = ntohs(address.sin_port);
  return fd;
}

int usage(const char* program) {
  std::cerr << "usage: " << program << " [--root DIR] [--port N] [--cert FILE --key FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root_arg = engine::default_asset_dir() + "/remote";
  long port = 8765;  // where the game looks for it by default (remote.base_url)
  std::string cert;
  std::string key;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--root" || arg == "--port" || arg == "--cert" || arg == "--key") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--root") {
        root_arg = value;
      } else if (arg == "--cert") {
        cert = value;
      } else if (arg == "--key") {
        key = value;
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
  if (cert.empty() != key.empty()) {
    std::cerr << "--cert and --key go together\n";
    return 2;
  }

  // A reader that goes away (a closed pipe or socket) must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  std::error_code error;
  const fs::path root = fs::canonical(root_arg, error);
  if (error || !fs::is_directory(root)) {
    std::cerr << "not a folder: " << root_arg << "\n";
    return 1;
  }
  SSL_CTX* tls = nullptr;
  if (!cert.empty()) {
    tls = make_tls(cert, key);
    if (tls == nullptr) {
      std::cerr << "cannot use the certificate " << cert << " with the key " << key << "\n";
      return 1;
    }
  }

  Router router;
  // Anything but a read, or a request with a body, is refused before any
  // body is read: no route takes one.
  router.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD") {
      refuse(response, 405, "Method Not Allowed");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.has_header("Transfer-Encoding") ||
        (request.has_header("Content-Length") &&
         request.get_header_value("Content-Length") != "0")) {
      refuse(response, 413, "Payload Too Large");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  router.Get(".*", [&root](const httplib::Request& request, httplib::Response& response) {
    answer(root, request, response);
  });
  router.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    say(engine::log_text(request.method) + " " + engine::log_text(request.target) + " " +
        std::to_string(response.status));
  });

  int bound = 0;
  const int listener = listen_on(port, bound);
  if (listener < 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  Workers workers(router);
  say("serving " + root.string() + " on " + (tls != nullptr ? "https" : "http") +
      "://127.0.0.1:" + std::to_string(bound) + "/");
  Acceptor(listener, bound, tls, workers).run();
}
