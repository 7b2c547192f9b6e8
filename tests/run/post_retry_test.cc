// When a post is tried again, and how long it waits first.
#include "run/post_retry.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/fixed_random.h"

namespace {

// An answered response: `error` stays unset, so `failed()` is false and only the status code and
// headers decide the outcome.
net::Response status(long code, net::Headers headers = {}) {
  net::Response response;
  response.status = code;
  response.headers = std::move(headers);
  return response;
}

net::Response broken(net::ErrorKind kind) {
  net::Response response;
  response.error = net::Error{kind, "cause", true};
  return response;
}

// Each row runs through both predicates, and in this table they agree: what is tried again also
// counts towards the site being unreachable. A 500 is left alone while 502, 503 and 504 are
// repeated, so matching on the whole 5xx range would break this test.
TEST(PostRetryTest, OnlyOutcomesTheSiteCannotHaveStoredOrThatAreHarmlessToRepeat) {
  using net::ErrorKind;
  struct Case {
    net::Response response;
    bool retried;
    bool unreachable;
  } cases[] = {
      {broken(ErrorKind::kConnect), true, true},
      {broken(ErrorKind::kBrokeAfterSend), true, true},
      {broken(ErrorKind::kReadTimeout), true, true},
      {broken(ErrorKind::kTls), false, false},
      {broken(ErrorKind::kDeadline), true, true},
      {broken(ErrorKind::kBodyTooLarge), false, false},
      {status(429), true, true},
      {status(502), true, true},
      {status(503), true, true},
      {status(504), true, true},
      {status(500), false, false},
      {status(404), false, false},
      {status(200), false, false},
  };
  for (const auto& c : cases) {
    std::string label = c.response.failed() ? c.response.error->message + " kind"
                                            : std::to_string(c.response.status);
    EXPECT_EQ(run::retry_cause(c.response).has_value(), c.retried) << label;
    EXPECT_EQ(run::site_unreachable(c.response), c.unreachable) << label;
  }
}

// The two fixed random values pin the ends of the jitter: 0 adds nothing, 1 adds a tenth. Retry 5
// therefore waits between 16 and 17.6 seconds. Retry 6 would double to 32 but is held at 30, and
// the cap also applies after the jitter, so 33 becomes 30 again.
TEST(PostRetryTest, WaitsDoubleFromOneSecondUpToTheCapWithAlittleJitter) {
  run::PostRetryPolicy policy;
  const double expected[] = {1, 2, 4, 8, 16, 30, 30};
  for (int retry = 1; retry <= 7; ++retry) {
    testing_support::FixedRandom lowest(0);
    testing_support::FixedRandom highest(1);
    net::Response broke = broken(net::ErrorKind::kConnect);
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
