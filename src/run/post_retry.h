#pragma once

#include "cms/reply_verdict.h"
#include "common/random.h"

namespace run {

/// How a post worth another attempt (cms::ReplyVerdict::worth_retry) is
/// tried again.
struct PostRetryPolicy {
  int retries = 5;           // further attempts after the first; 0: none
  double first_wait = 1;     // seconds before the first retry, doubling after
  double longest_wait = 30;  // cap of one wait (a Retry-After is capped too)
};

/// Seconds to wait before retry number `retry` (from 1) after an attempt
/// that came to `verdict`: the policy's doubling wait with up to a tenth
/// more of random jitter, or the answer's Retry-After when it carries one
/// (read at clock time `now`); never above the policy's cap.
double retry_wait(const PostRetryPolicy& policy, int retry, const cms::ReplyVerdict& verdict,
                  double now, common::Random& random);

}  // namespace run
