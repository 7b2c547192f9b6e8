#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/error.h"

namespace net {

using Headers = std::vector<std::pair<std::string, std::string>>;

/// Header names compare without regard to ASCII letter case.
bool same_header_name(std::string_view a, std::string_view b);

/// Limits of a decoded body (after gzip or deflate), in bytes: a compressed
/// reply may expand a thousandfold, so every request carries one.
inline constexpr std::size_t kFeedBodyLimit = std::size_t{64} << 20;  // feed pages, packages
inline constexpr std::size_t kReplyBodyLimit = std::size_t{1} << 20;  // short answers

struct Request {
  std::string method = "GET";  // GET or POST
  std::string url;
  /// Take precedence over a session's defaults (names compared case-insensitively).
  Headers headers;
  std::string body;  // POST body, sent as given
  /// Proxy URL for http and https alike; host:port is an http proxy; empty: direct.
  std::string proxy;
  double connect_timeout = 30;  // seconds, to millisecond precision
  double read_timeout = 30;     // longest wait for data once the request is sent
  /// Longest time for the whole exchange in seconds; 0: default_deadline.
  double deadline = 0;
  std::size_t max_body_bytes = kFeedBodyLimit;
  bool follow_redirects = true;   // http and https targets only
  bool accept_compressed = true;  // announce gzip and deflate
  /// When set, a successful (2xx) body is handed over in pieces of at most
  /// 8192 bytes as they arrive instead of being kept; false aborts.
  std::function<bool(std::string_view piece)> on_piece;
};

/// The deadline of a request that sets none: four times its longer
/// time-out, and never under a minute. A server that drips a byte now and
/// then resets the read time-out for ever; the deadline ends it, while a
/// large page on a slow but steady link still arrives.
double default_deadline(const Request& request);

/// The outcome of one exchange: `status` and `body` hold the final reply.
/// A transport failure has `error` set; `status` and `body` then hold what
/// arrived of a reply cut short (0 and empty when no reply came), which is
/// no reply unless the caller can tell a whole answer in it.
struct Response {
  long status = 0;
  Headers headers;
  std::string body;  // bytes after content decoding (gzip, deflate)
  std::string url;   // final URL after redirects
  std::optional<Error> error;

  bool failed() const { return error.has_value(); }
  /// Value of the first header of that name (case-insensitive), or empty.
  std::string header(std::string_view name) const;
  /// The same as a view into `headers`, valid while they are unchanged.
  std::string_view header_view(std::string_view name) const;
  /// The charset the reply declares in Content-Type, lower-cased, or empty.
  std::string charset() const;
  /// The body as UTF-8 text, decoded by the declared charset (UTF-8 when
  /// none is declared); undecodable bytes become U+FFFD.
  std::string text() const;
};

/// A response that failed with `error`.
Response failure(Error error);

}  // namespace net
