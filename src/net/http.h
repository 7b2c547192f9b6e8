#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {
class Clock;
}

namespace net {

using Headers = std::vector<std::pair<std::string, std::string>>;

/// Retries after a failed connection or read, or a reply whose status is
/// listed; waits grow by exponential back-off (none before the first retry)
/// unless the reply carries Retry-After.
struct RetryPolicy {
  int total = 3;
  double backoff_factor = 0.5;
  std::vector<long> statuses{429, 500, 502, 503, 504};
};

struct Request {
  std::string method = "GET";  // GET or POST
  std::string url;
  Headers
      headers;  // take precedence over the session's defaults (names compared case-insensitively)
  std::string body;  // POST body, sent as given
  std::string
      proxy;  // proxy URL for http and https alike; host:port is an http proxy; empty: direct
  double connect_timeout = 30;
  double read_timeout = 30;  // longest wait for data
  bool follow_redirects = true;
  /// When set, a successful (2xx) body is handed over in pieces of at most
  /// 8192 bytes as they arrive instead of being kept; false aborts.
  std::function<bool(std::string_view piece)> on_piece;
};

/// The outcome of one exchange. A transport failure (no connection, time-out,
/// TLS, proxy, too many redirects, retries used up) has `error` set and no
/// meaningful status; otherwise `status` and `body` hold the final reply.
struct Response {
  long status = 0;
  Headers headers;
  std::string body;  // bytes after content decoding (gzip, deflate)
  std::string url;   // final URL after redirects
  std::string error;

  bool failed() const { return !error.empty(); }
  /// Value of the first header of that name (case-insensitive), or empty.
  std::string header(std::string_view name) const;
  /// The charset the reply declares in Content-Type, lower-cased, or empty.
  std::string charset() const;
  /// The body as UTF-8 text, decoded by the declared charset (UTF-8 when
  /// none is declared); undecodable bytes become U+FFFD.
  std::string text() const;
};

/// An HTTP session over libcurl: default headers, connections kept open and
/// reused across requests and threads, an optional retry policy, TLS
/// verification, redirects, gzip and deflate. `send` is safe to call from
/// several threads at once.
class HttpSession {
 public:
  HttpSession(Headers default_headers, std::optional<RetryPolicy> retry, common::Clock& clock);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  Response send(const Request& request);

 private:
  struct Handle;
  std::unique_ptr<Handle> acquire();
  void release(std::unique_ptr<Handle> handle);
  Response exchange(Handle& handle, const Request& request, bool& retryable);

  Headers default_headers_;
  std::optional<RetryPolicy> retry_;
  common::Clock& clock_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<Handle>> pool_;  // guarded by pool_mutex_
};

/// One request outside any shared session: no default headers, no retries.
Response fetch_once(const Request& request);

/// Decodes bytes in `charset` to UTF-8 (invalid sequences become U+FFFD).
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

/// Standard form encoding (application/x-www-form-urlencoded) of UTF-8 text.
std::string form_encode(std::string_view text);

}  // namespace net
