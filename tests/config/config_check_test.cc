#include "config/config_check.h"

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
  for (const auto& c : cases) {
    LogCapture capture;
    Json document = {{"maccms_url", c.given}};
    process::CategoryMapping mapping;
    config::validate_config(document, mapping);
    EXPECT_EQ(document["maccms_url"], c.expected) << c.given;
  }
}

TEST(ConfigCheckTest, ProblemsComeAfterTheMappingMessagesInOrder) {
  LogCapture capture;
  Json document = Json::object();
  process::CategoryMapping mapping;
  EXPECT_FALSE(config::validate_config(document, mapping));
  auto records = capture.records();
  ASSERT_GE(records.size(), 5u);
  std::vector<std::string> tail;
  for (std::size_t i = records.size() - 3; i < records.size(); ++i)
    tail.push_back(records[i].message);
  EXPECT_EQ(tail, (std::vector<std::string>{"配置问题: 缺少'maccms_url'配置，无法连接苹果CMS",
                                            "配置问题: 缺少'api_key'配置，无法进行入库操作",
                                            "配置问题: 缺少'collect_urls'配置，没有指定采集来源"}));
  EXPECT_TRUE(capture.has(Level::kWarning, "启用了分类名称映射，但分类映射规则为空或无有效规则"));
}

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
      {R"([{"url": "http://a/", "kind": "website"}])",
       "配置问题: 来源 http://a/ 的 'kind' 'website' 不是 vod、art、manga、actor、role "
       "之一，已跳过该来源"},
      {R"([{"url": "http://a/", "kind": "art"}, {"url": "http://b/", "kind": 1}])",
       "配置问题: 来源 http://b/ 的 'kind' 1 不是 vod、art、manga、actor、role 之一，已跳过该来源"},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    Json document = {
        {"maccms_url", "x"}, {"api_key", "k"}, {"collect_urls", Json::parse(c.sources)}};
    process::CategoryMapping mapping;
    EXPECT_FALSE(config::validate_config(document, mapping));
    EXPECT_TRUE(capture.has(Level::kWarning, c.problem)) << c.sources;
  }
  LogCapture capture;
  Json good = {{"maccms_url", "x"},
               {"api_key", "k"},
               {"collect_urls", Json::parse(R"([{"url":"u"}, {"url":"v", "kind":"role"}])")}};
  process::CategoryMapping mapping;
  EXPECT_TRUE(config::validate_config(good, mapping));
}

TEST(ConfigCheckTest, MappingIdsBecomeIntegersInDocumentOrder) {
  LogCapture capture;
  Json document = Json::parse(
      R"({"category_mapping": {"z": 1, "y": "2", "x": 3.9, "w": true, "v": "4.0", "u": null, "t": -5}})");
  process::CategoryMapping mapping;
  config::validate_config(document, mapping);
  EXPECT_EQ(mapping.to_json().dump(), R"({"z":1,"y":2,"x":3,"w":1,"t":-5})");
  EXPECT_EQ(document["category_mapping"], mapping.to_json());
  EXPECT_TRUE(capture.has(Level::kWarning, "分类映射 'v' 的ID '4.0' 不是有效的整数，将被忽略"));
  EXPECT_TRUE(capture.has(Level::kInfo, "已启用分类名称映射，共有 5 条有效映射规则"));
  EXPECT_TRUE(capture.has(Level::kDebug,
                          "转换后的分类映射规则: {'z': 1, 'y': 2, 'x': 3, 'w': 1, 't': -5}"));
}

TEST(ConfigCheckTest, DisabledMappingStillConverts) {
  LogCapture capture;
  Json document = Json::parse(R"({"enable_name_mapping": false, "category_mapping": {"a": "x"}})");
  process::CategoryMapping mapping;
  config::validate_config(document, mapping);
  EXPECT_TRUE(capture.has(Level::kWarning, "分类映射 'a' 的ID 'x' 不是有效的整数，将被忽略"));
  EXPECT_TRUE(capture.has(Level::kInfo, "分类名称映射功能已禁用，将使用默认分类ID"));
}

TEST(ConfigCheckTest, RefusedFormsThrowBeforeLoggingProblems) {
  for (const char* text : {R"({"maccms_url": 5})", R"({"category_mapping": null})",
                           R"({"maccms_url": "x", "category_mapping": "a"})"}) {
    LogCapture capture;
    Json document = Json::parse(text);
    process::CategoryMapping mapping;
    EXPECT_THROW(config::validate_config(document, mapping), common::Fatal) << text;
    EXPECT_FALSE(capture.has_containing(Level::kWarning, "配置问题")) << text;
  }
}

TEST(ConfigCheckTest, RecordKeysOfTheWrongKindAreProblems) {
  struct Case {
    const char* keys;  // added to a document without other problems
    std::vector<std::string> problems;
  } cases[] = {
      {R"("play_from_map": {"ckm3u8": "m3u8"}, "play_from_allow": ["m3u8"],
          "extra_fields": ["vod_lang"])",
       {}},
      {R"("play_from_map": null, "play_from_allow": null, "extra_fields": [])", {}},
      {R"("play_from_map": ["ckm3u8"], "play_from_allow": "m3u8", "extra_fields": "vod_lang")",
       {"配置问题: 'play_from_map'配置必须是对象(源站播放器编码 → 本站播放器编码)，已忽略",
        "配置问题: 'play_from_allow'配置必须是列表类型，已忽略",
        "配置问题: 'extra_fields'配置必须是列表类型，已忽略，将发送默认的附加字段"}},
      {R"("play_from_map": {"a": "b", "ckm3u8": 5}, "play_from_allow": ["m3u8", null],
          "extra_fields": ["vod_lang", 1, "vod_name", "pass"])",
       {"配置问题: 'play_from_map'中 'ckm3u8' 的值 5 不是文本，已忽略该项",
        "配置问题: 'play_from_allow'中的 None 不是文本，已忽略该项",
        "配置问题: 'extra_fields'中的 1 不是文本，已忽略该项",
        "配置问题: 'extra_fields'中的 'vod_name' 是每次都发送的字段，已忽略该项",
        "配置问题: 'extra_fields'中的 'pass' 是每次都发送的字段，已忽略该项"}},
      {R"("extra_fields": {"a": "vod_name"})",
       {"配置问题: 'extra_fields'配置必须是列表类型，已忽略，将发送默认的附加字段"}},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    Json document = Json::parse(
        std::string(R"({"maccms_url": "x", "api_key": "k", "collect_urls": [{"url": "u"}],)"
                    R"( "category_mapping": {"电影": 1}, )") +
        c.keys + "}");
    process::CategoryMapping mapping;
    EXPECT_EQ(config::validate_config(document, mapping), c.problems.empty()) << c.keys;
    EXPECT_EQ(capture.messages(Level::kWarning), c.problems) << c.keys;
  }
}

}  // namespace
