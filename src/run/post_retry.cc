#include "run/post_retry.h"

#include <algorithm>
#include <cmath>

#include "net/http_session.h"

namespace run {

double retry_wait(const PostRetryPolicy& policy, int retry, const cms::ReplyVerdict& verdict,
                  double now, common::Random& random) {
  if (auto after = net::retry_after_seconds(verdict.retry_after, now)) {
    return std::clamp(*after, 0.0, policy.longest_wait);
  }
  double wait = policy.first_wait * std::pow(2.0, std::max(0, retry - 1));
  wait = std::min(wait, policy.longest_wait);
  return std::min(wait + random.between(0, wait / 10), policy.longest_wait);
}

}  // namespace run
