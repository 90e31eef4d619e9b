#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/routine.h"
#include "platform/service.h"
#include "platform/settings.h"

namespace engine {

class Web;

// One GET request in flight or finished. The Web service fills it in and
// marks it done at frame step 2, on the main thread; until then only url()
// is meaningful.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  explicit WebRequest(std::string url) : url_(std::move(url)) {}

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] bool done() const { return done_; }
  // Set when the request did not succeed: no connection, a failed name
  // resolution, a refused or broken connection, a time-out, a body over the
  // size limit, a refused address scheme, or an HTTP status of 400 or above.
  [[nodiscard]] bool failed() const { return failed_; }
  // Empty exactly when the request succeeded (or has not finished).
  [[nodiscard]] const std::string& error() const { return error_; }
  // The HTTP status, 0 when no response arrived.
  [[nodiscard]] long status() const { return status_; }
  [[nodiscard]] const std::string& content_type() const { return content_type_; }
  // The body as received (also for an error status such as 404). Empty when
  // the request keeps no body or the body went over the size limit.
  [[nodiscard]] const std::string& text() const { return body_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
  }
  [[nodiscard]] bool keeps_body() const { return keep_body_; }
  // One line for the log: "GET <url> 200", or "GET <url> failed: <error>",
  // with the address and the error escaped as remote text.
  [[nodiscard]] std::string describe() const;

  // Awaited in a timed routine: resumes in the frame the request finishes
  // and gives the request back.   auto request = co_await web.get(url);
  using Wait = WaitDone<WebRequest>;
  [[nodiscard]] Wait wait() { return wait_done(shared_from_this()); }
  Wait operator co_await() { return wait(); }

 private:
  friend class Web;
  std::string url_;
  bool keep_body_ = true;
  bool done_ = false;
  bool failed_ = false;
  long status_ = 0;
  std::string error_;
  std::string content_type_;
  std::string body_;
};

// `co_await request` on the shared handle itself.
inline WebRequest::Wait operator co_await(const std::shared_ptr<WebRequest>& request) {
  return request->wait();
}

// What the one synchronous probe read gets back.
struct BlockingResponse {
  bool ok = false;    // a response arrived and its status is below 400
  long status = 0;    // 0 when no response arrived
  std::string body;   // as received, also for an error status
  std::string error;  // empty exactly when ok
};

// Web requests of a world. Requests run in the background of the frame and
// are polled once a frame at step 2, where finished ones are marked done.
// Only http and https addresses are fetched. Settings:
//   web.timeout_seconds (10), web.connect_timeout_seconds (5),
//   web.max_bytes (8 MiB): a longer body fails the request;
//   web.ca_file: the authorities HTTPS trusts instead of the system's.
// Certificates are always checked; a refused one gets a log line naming
// the reason. A redirect from https never leads to http.
class Web : public Service {
 public:
  struct Options {
    bool keep_body = true;  // false: the body is read and thrown away
  };

  explicit Web(World& world);
  ~Web() override;

  std::shared_ptr<WebRequest> get(const std::string& url, Options options);
  std::shared_ptr<WebRequest> get(const std::string& url) { return get(url, Options{}); }
  // Blocks the caller until the response (or a failure) is in; the same
  // time-outs and size limit apply.
  [[nodiscard]] BlockingResponse fetch_blocking(const std::string& url);
  // The same, given up after `timeout_seconds` in all (connecting included)
  // when that is shorter than the settings, so a caller on the frame's
  // thread knows the longest it can be held.
  [[nodiscard]] BlockingResponse fetch_blocking(const std::string& url, double timeout_seconds);
  // The same, reading only the first `first_bytes` of the body (all of a
  // shorter one): the request succeeds once they are in and the rest of the
  // page is never waited for, nor held to the size limit. 0 reads it all.
  [[nodiscard]] BlockingResponse fetch_blocking(const std::string& url, double timeout_seconds,
                                                std::size_t first_bytes);

  // Waits up to `limit_seconds` of real time for a request in flight to
  // make progress; returns at once when none is in flight. Runs on a fixed
  // clock step frames far faster than the network answers and pace
  // themselves on this.
  void wait_for_progress(double limit_seconds);

  // Requests sent and not yet delivered.
  [[nodiscard]] std::size_t pending() const;

  void on_deliver() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Percent-escapes everything except unreserved characters (RFC 3986), for
// putting a value into a query string or a path segment.
[[nodiscard]] std::string escape_url(const std::string& value);

// Escapes a value the way web forms send it (application/x-www-form-urlencoded):
// UTF-8 bytes, letters, digits and "*-._" kept, a space written as "+", every
// other byte as %XX.
[[nodiscard]] std::string escape_form(const std::string& value);

}  // namespace engine
