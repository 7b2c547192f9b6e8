/*
 * Checks that the total, inserted and updated counts are read out of the Chinese phrases of a
 * plain text or HTML reply, and that a number too large for the counters is an error.
 */
#include "cms/html_counts.h"

#include <gtest/gtest.h>

#include "common/failure.h"

namespace {

TEST(HtmlCountsTest, CountsReadFromTheirPhrases) {
  struct Case {
    const char* text;
    // Each count is found on its own; one whose phrase or digits are missing stays 0.
    std::int64_t total, inserted, updated;
  } cases[] = {
      {"共 3 条数据，插入 1 条，更新 2 条", 3, 1, 2},
      {"共3条数据", 3, 0, 0},
      {"共\u3000３\u3000条数据", 3, 0, 0},  // full-width blank and digit
      {"更新\n5\t条", 0, 0, 5},
      {"插入 1 条，插入 2 条", 0, 1, 0},  // the first match counts
      {"共 3 条，插入条", 0, 0, 0},
      {"成功", 0, 0, 0},
  };
  for (const auto& c : cases) {
    cms::HtmlCounts counts = cms::read_html_counts(c.text);
    EXPECT_EQ(counts.total, c.total) << c.text;
    EXPECT_EQ(counts.inserted, c.inserted) << c.text;
    EXPECT_EQ(counts.updated, c.updated) << c.text;
  }
}

TEST(HtmlCountsTest, NumberBeyondTheCountersFails) {
  // The largest 64-bit value is still read exactly; one more throws instead of wrapping or being
  // held at the limit.
  EXPECT_EQ(cms::read_html_counts("共 9223372036854775807 条数据").total, INT64_MAX);
  EXPECT_THROW(cms::read_html_counts("共 9223372036854775808 条数据"), common::Failure);
  EXPECT_THROW(cms::read_html_counts("共 99999999999999999999 条数据"), common::Failure);
}

}  // namespace
