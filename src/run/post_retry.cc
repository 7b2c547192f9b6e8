/*
 * Decides whether a post attempt deserves another try and how long to wait before it. retry_cause
 * and site_unreachable share the same error and status tests, so they judge an outcome alike.
 * retry_wait only computes the delay and leaves the waiting to its caller.
 */
#include "run/post_retry.h"

#include <algorithm>
#include <cmath>

#include "common/random.h"

namespace run {

namespace {

bool gateway_or_limit(long status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

bool broken_exchange(const net::Error& error) {
  return error.kind == net::ErrorKind::kConnect || sent_without_reply(error);
}

}  // namespace

bool sent_without_reply(const net::Error& error) {
  switch (error.kind) {
    case net::ErrorKind::kBrokeAfterSend:
    case net::ErrorKind::kReadTimeout:
    case net::ErrorKind::kDeadline:
      return true;
    default:
      return false;
  }
}

std::optional<std::string> retry_cause(const net::Response& response) {
  if (response.failed()) {
    if (broken_exchange(*response.error)) return response.error->message;
    return std::nullopt;
  }
  if (gateway_or_limit(response.status)) return "HTTP状态码 " + std::to_string(response.status);
  return std::nullopt;
}

bool site_unreachable(const net::Response& response) {
  if (response.failed()) return broken_exchange(*response.error);
  return gateway_or_limit(response.status);
}

double retry_wait(const PostRetryPolicy& policy, int retry, const net::Response& response,
                  double now, common::Random& random) {
  if (!response.failed()) {
    if (auto after = net::retry_after_seconds(response, now)) {
      // A negative value becomes 0, and a wait the reply asked for gets no jitter.
      return std::clamp(*after, 0.0, policy.longest_wait);
    }
  }
  // With first_wait 1 and longest_wait 30, retry 4 waits 8 to 8.8 seconds; retry 6 would give 32,
  // is cut to 30, and the last cap then cancels its jitter.
  double wait = policy.first_wait * std::pow(2.0, std::max(0, retry - 1));
  wait = std::min(wait, policy.longest_wait);
  return std::min(wait + random.between(0, wait / 10), policy.longest_wait);
}

}  // namespace run
