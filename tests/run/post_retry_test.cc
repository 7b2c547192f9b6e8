// How long a post waits before it is tried again.
#include "run/post_retry.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/fixed_random.h"
#include "support/responses.h"

namespace {

cms::ReplyVerdict status(long code, net::Headers headers = {}) {
  return cms::read_reply(testing_support::answered(code, "", std::move(headers)),
                         process::ContentKind::kVod);
}

cms::ReplyVerdict broken(net::ErrorKind kind) {
  return cms::read_reply(testing_support::broken(kind), process::ContentKind::kVod);
}

TEST(PostRetryTest, WaitsDoubleFromOneSecondUpToTheCapWithAlittleJitter) {
  run::PostRetryPolicy policy;
  const double expected[] = {1, 2, 4, 8, 16, 30, 30};
  for (int retry = 1; retry <= 7; ++retry) {
    testing_support::FixedRandom lowest(0);
    testing_support::FixedRandom highest(1);
    cms::ReplyVerdict broke = broken(net::ErrorKind::kConnect);
    EXPECT_EQ(run::retry_wait(policy, retry, broke, 0, lowest), expected[retry - 1]) << retry;
    EXPECT_DOUBLE_EQ(run::retry_wait(policy, retry, broke, 0, highest),
                     std::min(expected[retry - 1] * 1.1, 30.0))
        << retry;
  }
}

// The header replaces the back-off instead of adding to it: retry 4 would wait 8 seconds by
// itself, yet "0" gives 0. No jitter is added either, which is why exact values can be expected
// with the system's random source.
TEST(PostRetryTest, RetryAfterIsHonouredUpToTheCap) {
  run::PostRetryPolicy policy;
  EXPECT_EQ(
      run::retry_wait(policy, 1, status(429, {{"Retry-After", "2"}}), 0, common::system_random()),
      2);
  EXPECT_EQ(
      run::retry_wait(policy, 4, status(503, {{"Retry-After", "0"}}), 0, common::system_random()),
      0);
  EXPECT_EQ(run::retry_wait(policy, 1, status(429, {{"Retry-After", "86400"}}), 0,
                            common::system_random()),
            30);
}

TEST(PostRetryTest, RetryAfterThatSaysNothingUsableKeepsTheBackOff) {
  run::PostRetryPolicy policy;
  testing_support::FixedRandom lowest(0);
  // Each value must fall back to the third step of the back-off, 4 seconds. "nan" matters because
  // common number parsers accept it, and the date lies before the `now` of 1e9 passed in.
  for (const char* value : {"-5", "nan", "Thu, 01 Jan 1970 00:00:00 GMT"}) {
    EXPECT_EQ(run::retry_wait(policy, 3, status(503, {{"Retry-After", value}}), 1e9, lowest), 4)
        << value;
  }
}

}  // namespace
