/*
 * Fetches web addresses with libcurl, either in the background or while the caller waits. get()
 * hands a transfer to one shared multi handle and returns a request that is not done yet;
 * on_deliver() moves the transfers along and marks finished or refused requests done, as the
 * destructor does for those still open. The blocking calls use an easy handle of their own and
 * return the answer directly. Both ways share configure(), receive() and judge(), so limits and
 * errors mean the same in each.
 */
#include "platform/web.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

constexpr double kDefaultTimeoutSeconds = 10.0;
constexpr double kDefaultConnectTimeoutSeconds = 5.0;
constexpr double kDefaultMaxBytes = 8.0 * 1024.0 * 1024.0;

void ensure_curl_ready() {
  // curl_global_init is not safe to race with itself; a magic static runs
  // it exactly once per process.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)init;
}

struct Limits {
  long timeout_ms = 0;
  long connect_timeout_ms = 0;
  std::size_t max_bytes = 0;
  // The authorities HTTPS trusts instead of the system's; empty: the system's.
  std::string ca_file;
};

// A setting that is missing, not a number or not positive falls back.
double positive_setting(const Settings& settings, const std::string& key, double fallback) {
  const double value = settings.get_number(key, fallback);
  if (!std::isfinite(value) || value <= 0.0) return fallback;
  return value;
}

Limits read_limits(const Settings& settings) {
  Limits limits;
  // Rounded up: libcurl reads a time-out of 0 ms as no time-out at all.
  const auto to_ms = [](double seconds) {
    // The top is one day, 86400000 ms, which fits even a 32-bit long. At the bottom 0.0004 s
    // becomes 1 ms.
    return static_cast<long>(std::clamp(std::ceil(seconds * 1000.0), 1.0, 24.0 * 3600.0 * 1000.0));
  };
  limits.timeout_ms =
      to_ms(positive_setting(settings, "web.timeout_seconds", kDefaultTimeoutSeconds));
  limits.connect_timeout_ms = to_ms(
      positive_setting(settings, "web.connect_timeout_seconds", kDefaultConnectTimeoutSeconds));
  const double max_bytes = positive_setting(settings, "web.max_bytes", kDefaultMaxBytes);
  // Capped before the cast, because a double beyond the integer's range has no defined conversion.
  limits.max_bytes = static_cast<std::size_t>(
      std::min(max_bytes, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  limits.ca_file = settings.get("web.ca_file");
  return limits;
}

bool is_https(const std::string& url) {
  // The length is tested first, as std::equal would otherwise read past the end of a short
  // address. Only the address is lowered; the literal already is.
  return url.size() >= 8 &&
         std::equal(url.begin(), url.begin() + 8, "https://", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Returns an error text when the address is not one we fetch.
std::string check_address(const std::string& url) {
  if (url.empty()) return "empty address";
  const auto colon = url.find("://");
  if (colon == std::string::npos) return "address without a scheme: " + url;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") {
    return "unsupported address scheme \"" + scheme + "\" (only http and https)";
  }
  return {};
}

// Loopback addresses never go through a proxy (the local remote server and
// the tests' servers), whatever the environment says.
std::string no_proxy_list() {
  // An option given to libcurl replaces its own reading of the environment, so the user's list is
  // added here. The first name with a value wins.
  std::string list = "127.0.0.1,localhost,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      list += ',';
      list += value;
      break;
    }
  }
  return list;
}

// One transfer: the body being received and the limits it runs under.
struct Transfer {
  // libcurl keeps pointers to this object and its error buffer, so it must stay at one address
  // while the handle lives: it is neither copied nor moved, and the list holds it by unique_ptr.
  CURL* easy = nullptr;
  std::shared_ptr<WebRequest> request;  // null for the blocking probe
  std::string body;
  bool keep_body = true;
  std::size_t max_bytes = 0;
  bool too_large = false;
  // Above zero: only this much of the body is wanted; the transfer stops
  // once it is in, and that stop is a success.
  std::size_t first_bytes = 0;
  bool got_enough = false;
  std::string no_proxy;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // A handle added to the multi handle must be removed from there before this runs.
  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

// libcurl calls this for each piece of the body as it arrives, already unpacked; returning less
// than it was given stops the transfer.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Claims the bytes as taken without storing them, so the transfer runs to its end and still
  // yields a status.
  if (!transfer.keep_body) return length;
  if (transfer.first_bytes > 0) {
    // With 10 bytes wanted and 8 in, a piece of 5 adds 2 and stops. The subtraction cannot wrap,
    // since the transfer ends as soon as the body is full. max_bytes plays no part in this mode.
    transfer.body.append(data, std::min(length, transfer.first_bytes - transfer.body.size()));
    if (transfer.body.size() < transfer.first_bytes) return length;
    transfer.got_enough = true;
    return 0;  // stops the transfer: the rest of the page is never waited for
  }
  // Tested before appending, so the body does not grow past the limit. It is needed besides the
  // announced size, which may be absent or count packed bytes.
  if (transfer.body.size() + length > transfer.max_bytes) {
    transfer.too_large = true;
    return 0;  // anything but `length` aborts the transfer
  }
  transfer.body.append(data, length);
  return length;
}

// Sets up the easy handle of a transfer; false when curl refuses an option.
bool configure(Transfer& transfer, const std::string& url, const Limits& limits) {
  // keep_body and first_bytes must be set before this call, as the size option below depends on
  // them. On failure the handle stays with the transfer, whose destructor frees it.
  transfer.easy = curl_easy_init();
  if (transfer.easy == nullptr) return false;
  transfer.max_bytes = limits.max_bytes;
  transfer.no_proxy = no_proxy_list();
  CURL* easy = transfer.easy;
  bool ok = true;
  // One refused option makes the result false for good; a later success does not hide it.
  const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  // An https address stays on https: a redirect may not drop the encryption.
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, is_https(url) ? "https" : "http,https"));
  // Certificates are always checked (libcurl's default, never switched
  // off); a private authority is trusted only through web.ca_file.
  if (!limits.ca_file.empty()) set(curl_easy_setopt(easy, CURLOPT_CAINFO, limits.ca_file.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.timeout_ms));
  set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms));
  set(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, "cadre-clash"));
  set(curl_easy_setopt(easy, CURLOPT_NOPROXY, transfer.no_proxy.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer.data()));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receive));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
  set(curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer));
  // Left out when the body is thrown away or just its beginning is wanted: a large page is no
  // failure then.
  if (transfer.keep_body && transfer.first_bytes == 0) {
    // Refuses an announced oversized body before any of it is read.
    set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits.max_bytes)));
  }
  return ok;
}

struct Outcome {
  bool failed = false;
  long status = 0;
  std::string error;
  std::string content_type;
};

// Turns curl's result into the outcome both ways of fetching report. It must run while the easy
// handle still exists, because status, type and address are read from it.
Outcome judge(Transfer& transfer, CURLcode code) {
  Outcome outcome;
  long status = 0;
  // Stays 0 when no response came, for example when the connection failed.
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  outcome.status = status;
  char* type = nullptr;
  if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK &&
      type != nullptr) {
    // Copied, because the string belongs to the handle.
    outcome.content_type = type;
  }
  // receive() stopped on purpose, which curl reports as a write error. Only the code is mended
  // here, so a status of 400 or above still fails below.
  if (transfer.got_enough && code == CURLE_WRITE_ERROR) code = CURLE_OK;
  // The limit can be passed in two ways: receive() counted too much, or curl saw the announced
  // size. The partial body is dropped in both.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    outcome.failed = true;
    outcome.error = "response body larger than " + std::to_string(transfer.max_bytes) + " bytes";
    transfer.body.clear();
  } else if (code != CURLE_OK) {
    outcome.failed = true;
    // The buffer usually says more than the general text for the code, but curl may leave it
    // empty.
    outcome.error = transfer.error_buffer[0] != '\0' ? std::string(transfer.error_buffer.data())
                                                     : std::string(curl_easy_strerror(code));
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) {
      char* url = nullptr;
      curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url);
      log("certificate refused: GET " + log_text(url != nullptr ? url : "") + ": " +
          log_text(outcome.error));
    }
  } else if (status >= 400) {
    // For curl such an answer is a completed transfer. The body is kept, so the caller can read
    // the server's error page.
    outcome.failed = true;
    outcome.error = "HTTP status " + std::to_string(status);
  }
  return outcome;
}

}  // namespace

std::string WebRequest::describe() const {
  // The address and curl's words about it can come from a server (a redirect).
  const std::string address = log_text(url_);
  // Asked first because the status and error are filled in when the request ends.
  if (!done_) return "GET " + address + " (in flight)";
  if (failed_) return "GET " + address + " failed: " + log_text(error_);
  return "GET " + address + " " + std::to_string(status_);
}

struct Web::Impl {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  // Requests refused before they were sent; they finish at the next step 2
  // like every other request.
  std::vector<std::pair<std::shared_ptr<WebRequest>, std::string>> refused;

  // Moves the result into the request the caller holds. The transfer must have a request, so the
  // blocking calls do not come through here.
  void finish(Transfer& transfer, CURLcode code) {
    Outcome outcome = judge(transfer, code);
    WebRequest& request = *transfer.request;
    request.status_ = outcome.status;
    request.failed_ = outcome.failed;
    request.error_ = std::move(outcome.error);
    request.content_type_ = std::move(outcome.content_type);
    request.body_ = std::move(transfer.body);
    request.done_ = true;
  }
};

Web::Web(World& world) : Service(world), impl_(std::make_unique<Impl>()) {
  ensure_curl_ready();
  // May be null; get() then puts each request on the refused list instead of sending it.
  impl_->multi = curl_multi_init();
}

// The order is libcurl's: handles leave the multi handle, then they are freed with their
// transfers, and the multi handle goes last. Callers may still hold their requests, so each is
// marked done and failed rather than left in flight.
Web::~Web() {
  // The world is going away: nothing will poll these any more.
  for (auto& transfer : impl_->transfers) {
    if (impl_->multi != nullptr) curl_multi_remove_handle(impl_->multi, transfer->easy);
    WebRequest& request = *transfer->request;
    request.failed_ = true;
    request.error_ = "request cancelled: the game is closing";
    request.done_ = true;
  }
  impl_->transfers.clear();
  for (auto& [request, error] : impl_->refused) {
    request->failed_ = true;
    request->error_ = error;
    request->done_ = true;
  }
  if (impl_->multi != nullptr) curl_multi_cleanup(impl_->multi);
}

// The result is not null and not yet done, even for a bad address; a caller can treat a refusal
// like any later failure.
std::shared_ptr<WebRequest> Web::get(const std::string& url, Options options) {
  auto request = std::make_shared<WebRequest>(url);
  request->keep_body_ = options.keep_body;
  if (std::string refusal = check_address(url); !refusal.empty()) {
    impl_->refused.emplace_back(request, std::move(refusal));
    return request;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->request = request;
  transfer->keep_body = options.keep_body;
  // Limits are read for each request, so a changed setting counts from the next one. If a step
  // fails, the transfer and its handle are freed on return and the request is refused.
  if (impl_->multi == nullptr || !configure(*transfer, url, read_limits(world().settings())) ||
      curl_multi_add_handle(impl_->multi, transfer->easy) != CURLM_OK) {
    impl_->refused.emplace_back(request, "could not set up the request for " + url);
    return request;
  }
  impl_->transfers.push_back(std::move(transfer));
  return request;
}

BlockingResponse Web::fetch_blocking(const std::string& url) {
  // Infinity is not below the configured time-out, so the setting stands.
  return fetch_blocking(url, std::numeric_limits<double>::infinity());
}

BlockingResponse Web::fetch_blocking(const std::string& url, double timeout_seconds) {
  return fetch_blocking(url, timeout_seconds, 0);
}

BlockingResponse Web::fetch_blocking(const std::string& url, double timeout_seconds,
                                     std::size_t first_bytes) {
  BlockingResponse response;
  if (std::string refusal = check_address(url); !refusal.empty()) {
    response.error = std::move(refusal);
    return response;
  }
  Limits limits = read_limits(world().settings());
  // The argument can shorten the configured time but not lengthen it: 2.5 against 10 s gives 2500
  // ms, and a connect limit of 5000 ms comes down to 2500 too. Zero, negative values and NaN
  // change nothing.
  if (timeout_seconds > 0.0 && timeout_seconds * 1000.0 < static_cast<double>(limits.timeout_ms)) {
    // At least 1, because a fraction of a millisecond would be cut to 0 and lift the limit.
    limits.timeout_ms = std::max(1L, static_cast<long>(timeout_seconds * 1000.0));
    limits.connect_timeout_ms = std::min(limits.connect_timeout_ms, limits.timeout_ms);
  }
  Transfer transfer;
  transfer.first_bytes = first_bytes;
  if (!configure(transfer, url, limits)) {
    response.error = "could not set up the request for " + url;
    return response;
  }
  const CURLcode code = curl_easy_perform(transfer.easy);
  Outcome outcome = judge(transfer, code);
  response.ok = !outcome.failed;
  response.status = outcome.status;
  response.error = std::move(outcome.error);
  // Set after a failure too: it may hold an error page or what came before the break, and is empty
  // if the body was too large.
  response.body = std::move(transfer.body);
  return response;
}

// Lets a caller sleep until the network has something to do instead of spinning. No request
// becomes done here; on_deliver() must still be called to collect results.
void Web::wait_for_progress(double limit_seconds) {
  if (impl_->transfers.empty() || impl_->multi == nullptr) return;
  int running = 0;
  curl_multi_perform(impl_->multi, &running);
  if (running == 0) return;  // finished ones are delivered at the next step 2
  // Rounded up and kept between 0 and 1000 ms: 0.0005 s waits 1 ms, and 5 s waits at most one
  // second per call.
  const double ms = std::clamp(std::ceil(limit_seconds * 1000.0), 0.0, 1000.0);
  curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(ms), nullptr);
}

std::size_t Web::pending() const { return impl_->transfers.size() + impl_->refused.size(); }

void Web::on_deliver() {
  // The list is emptied before its requests are marked, so each is delivered once.
  for (auto& [request, error] : std::exchange(impl_->refused, {})) {
    request->failed_ = true;
    request->error_ = std::move(error);
    request->done_ = true;
  }
  // Past this point the multi handle exists, since get() stores a transfer only after adding it
  // there.
  if (impl_->transfers.empty()) return;
  int running = 0;
  curl_multi_perform(impl_->multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Both values are copied first: removing the handle makes the message invalid.
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(impl_->multi, easy);
    auto found = std::find_if(impl_->transfers.begin(), impl_->transfers.end(),
                              [easy](const auto& t) { return t->easy == easy; });
    if (found == impl_->transfers.end()) continue;
    impl_->finish(**found, code);
    // Comes after finish(), as erasing destroys the transfer and its easy handle. The iterator is
    // dead from here, so the next message searches anew.
    impl_->transfers.erase(found);
  }
}

namespace {
// Compares ASCII ranges itself because std::isalnum depends on the locale and could let other
// bytes through unescaped.
bool is_alphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Writes the high four bits and then the low four: a slash, 0x2F, gives "%2F". The byte must be
// unsigned, or the shift could index before the table.
void append_percent(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}
}  // namespace

// Works byte by byte, so a UTF-8 letter becomes several escapes. Slashes are escaped as well, "a
// b/c" giving "a%20b%2Fc": pass it one part of an address, not a whole one.
std::string escape_url(const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      escaped += ch;
    } else {
      append_percent(escaped, c);
    }
  }
  return escaped;
}

// Form encoding differs from escape_url() in three characters: a space becomes a plus, the star is
// kept and the tilde is escaped. A real plus becomes "%2B", so the two stay apart when decoded.
std::string escape_form(const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_alphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      escaped += ch;
    } else if (c == ' ') {
      escaped += '+';
    } else {
      append_percent(escaped, c);
    }
  }
  return escaped;
}

}  // namespace engine
