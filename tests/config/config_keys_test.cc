// The configuration table: unknown keys at every level, each with the known
// key it is nearest to, and nothing said about the keys the table knows.
#include "config/config_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/config_check.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;

std::vector<std::string> unknown_key_warnings(const Json& document) {
  LogCapture capture;
  config::warn_unknown_keys(document);
  return capture.messages(Level::kWarning);
}

TEST(ConfigKeysTest, UnknownKeysAreNamedWithTheNearestKnownOne) {
  struct Case {
    const char* document;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"({"thread": 4})", {"配置问题: 未知的配置项 'thread'，是否为 'threads'?"}},
      {R"({"Threads": 4})", {"配置问题: 未知的配置项 'Threads'，是否为 'threads'?"}},
      {R"({"max_page": 4, "maccms_ur1": "x"})",
       {"配置问题: 未知的配置项 'max_page'，是否为 'max_pages'?",
        "配置问题: 未知的配置项 'maccms_ur1'，是否为 'maccms_url'?"}},
      // Nothing is near enough: no guess.
      {R"({"colour": "red", "_comment": "mine", "x": 1})",
       {"配置问题: 未知的配置项 'colour'", "配置问题: 未知的配置项 '_comment'",
        "配置问题: 未知的配置项 'x'"}},
      // A source's keys are a source's: `hour` is near `hours`, and a
      // top-level-only key is unknown there.
      {R"({"collect_urls": [{"url": "a"}, {"url": "b", "hour": 6, "threads": 2}]})",
       {"配置问题: 未知的配置项 'collect_urls[1].hour'，是否为 'collect_urls[1].hours'?",
        "配置问题: 未知的配置项 'collect_urls[1].threads'"}},
      {R"({"proxy_pool": {"enabled": true, "timout": 5}})",
       {"配置问题: 未知的配置项 'proxy_pool.timout'，是否为 'proxy_pool.timeout'?"}},
      {R"({"logging": {"levle": "debug"}, "notify": {"url": "http://n/", "fromat": "chat"}})",
       {"配置问题: 未知的配置项 'logging.levle'，是否为 'logging.level'?",
        "配置问题: 未知的配置项 'notify.fromat'，是否为 'notify.format'?"}},
      // Sections of the wrong kind and entries that are no objects are the
      // configuration check's to report, not this one's.
      {R"({"proxy_pool": [], "collect_urls": [5], "logging": "debug"})", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unknown_key_warnings(Json::parse(c.document)), c.warnings) << c.document;
  }
}

TEST(ConfigKeysTest, EveryKeyOfTheTableIsKnownWhereItIsWritten) {
  Json document = Json::object();
  Json source = Json::object();
  for (const config::KeyRow& row : config::config_keys()) {
    const std::string key(row.key);
    if (row.level == config::Level::kInside) {
      Json& section = document[std::string(row.section)];
      if (!section.is_object()) section = Json::object();
      section[key] = 1;
      continue;
    }
    if (row.level != config::Level::kSource && !document.contains(key)) document[key] = 1;
    if (row.level != config::Level::kTop) source[key] = 1;
  }
  document["collect_urls"] = Json::array({source});
  EXPECT_EQ(unknown_key_warnings(document), std::vector<std::string>{});
  // Each row once: a key's second row is only for its other level.
  std::set<std::string> seen;
  for (const config::KeyRow& row : config::config_keys()) {
    std::string place = std::string(row.section) + "." + std::string(row.key) +
                        (row.level == config::Level::kSource ? "@source" : "");
    EXPECT_TRUE(seen.insert(place).second) << place;
  }
}

TEST(ConfigKeysTest, AnUnknownKeyChangesNothingElse) {
  LogCapture capture;
  Json good = {{"maccms_url", "http://cms/"},
               {"api_key", "k"},
               {"collect_urls", Json::array({{{"url", "http://feed/"}}})},
               {"category_mapping", {{"电影", 1}}}};
  Json misspelt = good;
  misspelt["thraeds"] = 4;
  process::CategoryMapping mapping;
  EXPECT_TRUE(config::validate_config(good, mapping));
  EXPECT_TRUE(config::validate_config(misspelt, mapping));
  misspelt.erase("thraeds");
  EXPECT_EQ(misspelt, good);
  EXPECT_EQ(capture.messages(Level::kWarning),
            std::vector<std::string>{"配置问题: 未知的配置项 'thraeds'，是否为 'threads'?"});
}

TEST(ConfigKeysTest, EditDistance) {
  EXPECT_EQ(config::edit_distance("", ""), 0u);
  EXPECT_EQ(config::edit_distance("thread", "threads"), 1u);
  EXPECT_EQ(config::edit_distance("thraeds", "threads"), 2u);
  EXPECT_EQ(config::edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(config::edit_distance("", "url"), 3u);
}

}  // namespace
