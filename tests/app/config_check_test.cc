/*
 * Checks how validate_config prepares a configuration document: it rewrites the site URL and the
 * category ids in the document itself, fills the separate mapping argument with the usable ids,
 * and returns whether the document passed. Problems are logged rather than returned, so each test
 * sets up a LogCapture before the call and looks at its records afterwards. Forms that cannot be
 * used throw common::Failure instead.
 */
#include "app/config_check.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;

TEST(ConfigCheckTest, NormalisesTheSiteUrl) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"cms.example.com/path", "http://cms.example.com/path/"},
      {"https://cms.example.com", "https://cms.example.com/"},
      {"http://cms.example.com/", "http://cms.example.com/"},
      {"HTTPS://cms.example.com/", "http://HTTPS://cms.example.com/"},
  };
  // The result is ignored: these documents have no key and no sources, and only the rewritten URL
  // matters here.
  for (const auto& c : cases) {
    LogCapture capture;
    Json document = {{"maccms_url", c.given}};
    Json mapping;
    app::validate_config(document, mapping);
    EXPECT_EQ(document["maccms_url"], c.expected) << c.given;
  }
}

TEST(ConfigCheckTest, ProblemsComeAfterTheMappingMessagesInOrder) {
  LogCapture capture;
  Json document = Json::object();
  Json mapping;
  EXPECT_FALSE(app::validate_config(document, mapping));
  auto records = capture.records();
  // Guards the subtraction below, which would wrap around on an unsigned size smaller than 3.
  ASSERT_GE(records.size(), 5u);
  std::vector<std::string> tail;
  for (std::size_t i = records.size() - 3; i < records.size(); ++i)
    tail.push_back(records[i].message);
  EXPECT_EQ(tail, (std::vector<std::string>{"配置问题: 缺少'maccms_url'配置，无法连接苹果CMS",
                                            "配置问题: 缺少'api_key'配置，无法进行入库操作",
                                            "配置问题: 缺少'collect_urls'配置，没有指定采集来源"}));
  // The document is empty, so name mapping counts as enabled when nothing is said about it.
  EXPECT_TRUE(capture.has(Level::kWarning, "启用了分类名称映射，但分类映射规则为空或无有效规则"));
}

// null, an empty string and an empty object count as a missing setting, an empty list has a
// message of its own, and a string with content is a wrong type.
TEST(ConfigCheckTest, SourceListProblems) {
  struct Case {
    const char* sources;
    const char* problem;
  } cases[] = {
      {"[]", "配置问题: 'collect_urls'配置为空列表，没有指定采集来源"},
      {"null", "配置问题: 缺少'collect_urls'配置，没有指定采集来源"},
      {"\"\"", "配置问题: 缺少'collect_urls'配置，没有指定采集来源"},
      {"{}", "配置问题: 缺少'collect_urls'配置，没有指定采集来源"},
      {"\"http://a/\"", "配置问题: 'collect_urls'配置必须是列表类型"},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    Json document = {
        {"maccms_url", "x"}, {"api_key", "k"}, {"collect_urls", Json::parse(c.sources)}};
    Json mapping;
    EXPECT_FALSE(app::validate_config(document, mapping));
    EXPECT_TRUE(capture.has(Level::kWarning, c.problem)) << c.sources;
  }
  LogCapture capture;
  Json good = {
      {"maccms_url", "x"}, {"api_key", "k"}, {"collect_urls", Json::parse(R"([{"url":"u"}])")}};
  Json mapping;
  EXPECT_TRUE(app::validate_config(good, mapping));
}

// Numbers lose their fraction (3.9 gives 3) and true gives 1, but a string must itself be an
// integer: "2" passes and "4.0" is dropped with a warning. With null dropped too, five of the
// seven entries remain.
TEST(ConfigCheckTest, MappingIdsBecomeIntegersInDocumentOrder) {
  LogCapture capture;
  Json document = Json::parse(
      R"({"category_mapping": {"z": 1, "y": "2", "x": 3.9, "w": true, "v": "4.0", "u": null, "t": -5}})");
  Json mapping;
  app::validate_config(document, mapping);
  EXPECT_EQ(mapping.dump(), R"({"z":1,"y":2,"x":3,"w":1,"t":-5})");
  // The converted ids also replace those in the document, so both places agree.
  EXPECT_EQ(document["category_mapping"], mapping);
  EXPECT_TRUE(capture.has(Level::kWarning, "分类映射 'v' 的ID '4.0' 不是有效的整数，将被忽略"));
  EXPECT_TRUE(capture.has(Level::kInfo, "已启用分类名称映射，共有 5 条有效映射规则"));
  EXPECT_TRUE(capture.has(Level::kDebug,
                          "转换后的分类映射规则: {'z': 1, 'y': 2, 'x': 3, 'w': 1, 't': -5}"));
}

TEST(ConfigCheckTest, DisabledMappingStillConverts) {
  LogCapture capture;
  Json document = Json::parse(R"({"enable_name_mapping": false, "category_mapping": {"a": "x"}})");
  Json mapping;
  app::validate_config(document, mapping);
  EXPECT_TRUE(capture.has(Level::kWarning, "分类映射 'a' 的ID 'x' 不是有效的整数，将被忽略"));
  EXPECT_TRUE(capture.has(Level::kInfo, "分类名称映射功能已禁用，将使用默认分类ID"));
}

// The second document also lacks `maccms_url`; that no problem is logged for it shows that the
// throw comes first.
TEST(ConfigCheckTest, RefusedFormsThrowBeforeLoggingProblems) {
  for (const char* text : {R"({"maccms_url": 5})", R"({"category_mapping": null})",
                           R"({"maccms_url": "x", "category_mapping": "a"})"}) {
    LogCapture capture;
    Json document = Json::parse(text);
    Json mapping;
    EXPECT_THROW(app::validate_config(document, mapping), common::Failure) << text;
    EXPECT_FALSE(capture.has_containing(Level::kWarning, "配置问题")) << text;
  }
}

}  // namespace
