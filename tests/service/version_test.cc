#include "service/version.h"

#include <gtest/gtest.h>

#include "common/failure.h"

namespace {

using common::Json;

TEST(CompareVersionsTest, ComparesNumericPartsWithZeroPadding) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.0.0", "1.0.0", 0}, {"1.0", "1.0.0", 0},    {"1.0.0", "1", 0},   {"1.9", "1.10", -1},
      {"1.10", "1.9", 1},    {"1.0.0", "1.0.1", -1}, {"2", "1.99.99", 1}, {"1.2.0.1", "1.2", 1},
      {"01.2", "1.02", 0},   {" 1 . 2", "1.2", 0},   {"-1", "0", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service::compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(CompareVersionsTest, NonIntegerPartFails) {
  for (const char* bad : {"", "1.2-beta", "1..2", "v1.0", "1.0.", "1.x"}) {
    EXPECT_THROW(service::compare_versions("1.0.0", bad), common::Failure) << bad;
    EXPECT_THROW(service::compare_versions(bad, "1.0.0"), common::Failure) << bad;
  }
}

TEST(NewestReleaseTest, PicksTheHighestVersionAndTheEarlierOfEqualOnes) {
  struct Case {
    const char* entries;
    const char* version;
    const char* note;
  } cases[] = {
      {R"([{"version":"1.2","msg":"a"},{"version":"1.10.0","msg":"b"},{"version":"1.9","msg":"c"}])",
       "1.10.0", "b"},
      {R"([{"version":"1.10.0","msg":"b"},{"version":"1.9","msg":"c"},{"version":"1.2","msg":"a"}])",
       "1.10.0", "b"},
      {R"([{"version":"1.9","msg":"c"},{"version":"1.2","msg":"a"},{"version":"1.10.0","msg":"b"}])",
       "1.10.0", "b"},
      {R"([{"version":"2.0","msg":"first"},{"version":"2.0.0","msg":"second"}])", "2.0", "first"},
      {R"([{"msg":"none"},{"version":"0.5","msg":"half"}])", "0.5", "half"},
      // Without a version the entry counts as "0" and stays newest; its version is then empty.
      {R"([{"msg":"none"},{"version":"0","msg":"zero"}])", "", "none"},
      {R"([{"version":"1.1"}])", "1.1", ""},
  };
  for (const auto& c : cases) {
    service::Release newest = service::newest_release(Json::parse(c.entries));
    EXPECT_EQ(newest.version, c.version) << c.entries;
    EXPECT_EQ(newest.note, c.note) << c.entries;
  }
}

TEST(NewestReleaseTest, TakesTheUrlOfTheNewestEntry) {
  auto newest = service::newest_release(Json::parse(
      R"([{"version":"1.1","url":"https://a/1.zip"},{"version":"1.2","url":"https://a/2.zip"}])"));
  EXPECT_EQ(newest.url, "https://a/2.zip");
}

TEST(NewestReleaseTest, MalformedEntriesFail) {
  for (const char* entries : {
           R"([{"version":"1.0"},{"version":"1.2-beta"}])",  // anywhere in the list
           R"([{"version":"1.0"},{"version":""}])",
           R"([{"version":1.2}])",
           R"([{"version":null}])",
           R"([{"version":"1.0"},"1.2"])",
           R"([["1.0"]])",
       }) {
    EXPECT_THROW(service::newest_release(Json::parse(entries)), common::Failure) << entries;
  }
}

}  // namespace
