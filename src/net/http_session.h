#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "net/transport.h"

namespace common {
class Clock;
}

namespace net {

/// Retries after a transient transport failure or a reply whose status is
/// listed; waits grow by exponential back-off (none before the first retry)
/// unless the reply carries Retry-After.
struct RetryPolicy {
  int total = 3;
  double backoff_factor = 0.5;
  std::vector<long> statuses{429, 500, 502, 503, 504};
  /// Cap of a wait a reply's Retry-After asks for, so that no header holds
  /// a request for longer.
  double longest_retry_after = 120;
};

/// Seconds to wait as a reply's Retry-After value `header` says (delay
/// seconds or an HTTP date, given the current time `now`); nullopt without a
/// usable one (empty, unreadable, negative, not a number, or a date in the
/// past).
std::optional<double> retry_after_seconds(std::string_view header, double now);

/// Requests over a transport with default headers and an optional retry
/// policy whose waits go through the clock. Safe for several threads at
/// once, as the transport is.
class HttpSession {
 public:
  /// Single requests: no default headers, no retries.
  explicit HttpSession(Transport& transport);
  HttpSession(Transport& transport, Headers default_headers, std::optional<RetryPolicy> retry,
              common::Clock& clock);

  /// Retries apply to GET and POST requests of http and https URLs. A
  /// streamed body may already be partly stored, so its request is never
  /// repeated after a transport failure. When the retries run out on a
  /// listed status the request fails (kind kStatusRetriesUsed).
  Response send(const Request& request);

 private:
  Request with_default_headers(const Request& request) const;

  Transport& transport_;
  Headers default_headers_;
  std::optional<RetryPolicy> retry_;
  common::Clock* clock_ = nullptr;
};

}  // namespace net
