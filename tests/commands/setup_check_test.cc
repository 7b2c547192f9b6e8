/*
 * Checks the judgements a setup check makes from answers it is handed, without any network.
 * Responses are built in memory and passed to probe_page for feed pages or to judge_receive_probe
 * for the posting interface, and the resulting status and figures are compared. The category tests
 * follow a name through two stages: category_verdict finds an id by the mapping, then
 * posted_type_id works out which id is really submitted after the import's own rules. The last
 * step turns unmapped names into text to paste into the configuration.
 */
#include "commands/setup_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/category_mappings.h"
#include "support/feed_fixture.h"
#include "support/log_capture.h"
#include "support/responses.h"

namespace {

using common::Json;

// The type is HTML for each body, JSON and XML included, so the probe has to recognise the format
// from the content.
net::Response reply(long status, std::string body) {
  return testing_support::answered(status, std::move(body),
                                   {{"Content-Type", "text/html;charset=utf-8"}});
}

// Builds the response of a request that never reached the server: it carries an error and its
// message instead of a page.
net::Response transport_failure(const std::string& message) {
  net::Error error;
  error.kind = net::ErrorKind::kConnect;
  error.message = message;
  return net::failure(error);
}

TEST(SetupCheckTest, FirstPagesOfBothFormatsShowTheirFigures) {
  testing_support::LogCapture quiet;
  // The two captures are expected to give the same figures, so both readers are held to one set of
  // numbers.
  for (const char* stem : {"provide_list_pg1", "provide_list_xml_pg1"}) {
    commands::PageProbe probe =
        commands::probe_page(reply(200, feed_fixture::read(std::string(stem) + ".body")));
    EXPECT_TRUE(probe.answered) << stem;
    EXPECT_EQ(probe.status, "HTTP 200");
    EXPECT_EQ(probe.items, 20) << stem;
    EXPECT_EQ(probe.page_count, 3) << stem;
    // Asserted because front() on an empty vector is undefined.
    ASSERT_FALSE(probe.categories.empty()) << stem;
    EXPECT_EQ(probe.categories.front(), "喜剧片") << stem;
  }
  commands::PageProbe json =
      commands::probe_page(reply(200, feed_fixture::read("provide_list_pg1.body")));
  EXPECT_EQ(json.format, "JSON");
  // Item categories first, then the `class` names not seen on items, each once.
  EXPECT_EQ(json.categories.size(), 18u);
  // This name stands only in the page's `class` list, hence its place after the names found on
  // items.
  EXPECT_EQ(json.categories.back(), "子类113");
  EXPECT_EQ(
      commands::probe_page(reply(200, feed_fixture::read("provide_list_xml_pg1.body"))).format,
      "XML");
}

TEST(SetupCheckTest, PagesThatDoNotAnswerSayWhy) {
  testing_support::LogCapture quiet;
  struct Case {
    net::Response response;
    std::string status;
  };
  // The cases fail at successive stages: the HTTP status, the format, the missing list inside
  // valid JSON, and the connection itself. The third differs from an empty window, where the list
  // is present but holds nothing.
  const Case cases[] = {
      {reply(404, "no such feed"), "HTTP 404"},
      {reply(200, "<html>维护中</html>"), "HTTP 200，内容既不是JSON也不是XML"},
      {reply(200, R"({"code": 1, "msg": "数据列表", "page": 1})"), "HTTP 200，页面中没有数据列表"},
      {transport_failure("Connection refused"), "请求失败: Connection refused"},
  };
  for (const Case& c : cases) {
    commands::PageProbe probe = commands::probe_page(c.response);
    EXPECT_FALSE(probe.answered) << c.status;
    EXPECT_EQ(probe.status, c.status);
  }
}

TEST(SetupCheckTest, AnEmptyWindowIsAPageARunReads) {
  testing_support::LogCapture quiet;
  for (const char* stem : {"provide_videolist_h1_empty", "provide_videolist_xml_h1_empty"}) {
    commands::PageProbe probe =
        commands::probe_page(reply(200, feed_fixture::read(std::string(stem) + ".body")));
    // An empty list still counts as an answer, and empty_list tells it from a page with records.
    // Treating it as a failure would report a source as broken whenever it has nothing new.
    EXPECT_TRUE(probe.answered) << stem;
    EXPECT_TRUE(probe.empty_list) << stem;
    EXPECT_EQ(probe.status, "HTTP 200，无新数据 (列表为空)") << stem;
    EXPECT_EQ(probe.items, 0) << stem;
    EXPECT_EQ(probe.page_count, 0) << stem;
  }
  // A page with records is no empty window; the names its records carry
  // are told from the names its `class` list adds.
  commands::PageProbe full =
      commands::probe_page(reply(200, feed_fixture::read("provide_list_pg1.body")));
  EXPECT_FALSE(full.empty_list);
  ASSERT_FALSE(full.filed.empty());
  EXPECT_EQ(full.filed.front(), "喜剧片");
  // `filed` holds the names on records alone and `categories` adds the `class` names, so the first
  // must be the smaller, and 子类113 must be missing from it.
  EXPECT_LT(full.filed.size(), full.categories.size());
  EXPECT_EQ(std::find(full.filed.begin(), full.filed.end(), "子类113"), full.filed.end());
}

TEST(SetupCheckTest, ReceiveApiAnswersAreExplained) {
  struct Case {
    net::Response response;
    bool ready;
    std::string begins;
    std::string mentions;
  };
  // Ready means the interface is switched on, not that the password was accepted: 3002, the answer
  // to a wrong password, is the one ready case. 3001 and 3003 are not ready, nor is an answer that
  // is no JSON or a failed connection.
  const Case cases[] = {
      {reply(200, feed_fixture::read("receive_wrong_pass.body")), true, "3002 非法使用err",
       "已开启"},
      {reply(200, R"({"code":3001,"msg":"接口关闭err"})"), false, "3001 接口关闭err",
       "开启入库接口"},
      {reply(200, feed_fixture::read("receive_pass_shorter_than_16.body")), false, "3003 ", "3002"},
      {reply(404, "<html>404</html>"), false, "HTTP 404", "maccms_url"},
      {reply(200, "<html>首页</html>"), false, "返回的不是JSON", "maccms_url"},
      {transport_failure("Connection refused"), false, "无法连接: Connection refused", "证书"},
  };
  for (const Case& c : cases) {
    commands::ReceiveVerdict verdict = commands::judge_receive_probe(c.response);
    EXPECT_EQ(verdict.ready, c.ready) << verdict.line;
    // rfind with position 0 can match only at the start, so this tests how the line begins without
    // searching the rest.
    EXPECT_EQ(verdict.line.rfind(c.begins, 0), 0u) << verdict.line;
    EXPECT_NE(verdict.line.find(c.mentions), std::string::npos) << verdict.line;
    EXPECT_EQ(verdict.line.find('\n'), std::string::npos) << verdict.line;
  }
}

TEST(SetupCheckTest, ShortPasswordsAreWarnedAboutByCharacters) {
  // The limit is 16 characters: "short-pass" has 10 and is warned about, "0123456789abcdef" has
  // exactly 16 and passes.
  EXPECT_TRUE(commands::api_key_warning(Json("short-pass")).has_value());
  EXPECT_TRUE(commands::api_key_warning(Json("")).has_value());
  EXPECT_FALSE(commands::api_key_warning(Json("0123456789abcdef")).has_value());
  // Sixteen characters of three bytes each.
  EXPECT_FALSE(commands::api_key_warning(Json("一二三四五六七八九十一二三四五六")).has_value());
  // Three characters take nine bytes in UTF-8; the warning must say 3.
  EXPECT_NE(commands::api_key_warning(Json("一二三"))->find("只有 3 个字符"), std::string::npos);
}

TEST(SetupCheckTest, UnmappedNamesGetTheDefaultAndASnippetToFillIn) {
  testing_support::LogCapture quiet;
  const process::CategoryMapping mapping =
      testing_support::mapping_of(R"({"动作片": 6, "电影": 1})");
  commands::CategoryVerdict exact = commands::category_verdict("动作片", mapping, 0);
  EXPECT_EQ(exact.type_id, 6);
  EXPECT_EQ(exact.rule, "exact name");
  EXPECT_TRUE(exact.mapped);
  // No rule matches, so the default 5 passed in comes back with `mapped` false. Callers can thus
  // tell a default from a rule that gives the same id.
  commands::CategoryVerdict none = commands::category_verdict("伦理片", mapping, 5);
  EXPECT_EQ(none.type_id, 5);
  EXPECT_EQ(none.rule, "none → default");
  EXPECT_FALSE(none.mapped);
  EXPECT_FALSE(commands::category_verdict("动作片", {}, 0).mapped);

  // The import's own re-mapping (on when enable_name_mapping is set) has the
  // last word: an exact name keeps its id, even 0, anything else gets a
  // configured default.
  const commands::CategoryVerdict partial{"剧情", 6, "partial", true};
  // The three values are whether re-mapping is on, the default id, and whether that default was
  // configured. The second set has re-mapping on but no configured default, so a partial match
  // keeps its id there.
  cms::TypeIdRules remap{true, 1, true};
  cms::TypeIdRules remap_unconfigured{true, 0, false};
  cms::TypeIdRules off{};
  const process::CategoryMapping zero = testing_support::mapping_of(R"({"动作片": 0})");
  struct Case {
    commands::CategoryVerdict verdict;
    // The references point to the locals above, which must stay alive as long as the table.
    const cms::TypeIdRules& rules;
    const process::CategoryMapping& mapping;
    std::int64_t id;
    bool mapped;
  };
  const Case posted[] = {
      {exact, remap, mapping, 6, true},
      {partial, remap, mapping, 1, false},
      {partial, remap_unconfigured, mapping, 6, true},
      {partial, off, mapping, 6, true},
      {none, remap, mapping, 1, false},
      // Item preparation files an id of 0 under the default, the re-mapping
      // puts it back.
      {{"动作片", 0, "exact name", true}, off, zero, 1, false},
      {{"动作片", 0, "exact name", true}, remap, zero, 0, true},
  };
  for (const Case& c : posted) {
    // The 1 is the default used by item preparation. An exact name with id 0 becomes 1 there and
    // counts as unmapped when re-mapping is off; with re-mapping on, the rule's own 0 is restored
    // and it counts as mapped.
    commands::PostedTypeId id = commands::posted_type_id(c.verdict, 1, c.rules, c.mapping);
    EXPECT_EQ(id.id, c.id) << c.verdict.name << " " << c.verdict.type_id;
    EXPECT_EQ(id.mapped, c.mapped) << c.verdict.name << " " << c.verdict.type_id;
  }

  // 动作片 already has a rule, so it must keep 6 and not fall to the default 0; only 伦理片 is added.
  std::string snippet = commands::mapping_snippet(mapping, {"伦理片", "动作片"}, 0);
  ASSERT_EQ(snippet.rfind("\"category_mapping\": ", 0), 0u);
  // The snippet is a single member without outer braces and is not JSON by itself, so parsing
  // starts at the object's opening brace.
  Json pasted = Json::parse(snippet.substr(snippet.find('{')));
  EXPECT_EQ(pasted, Json::parse(R"({"动作片": 6, "电影": 1, "伦理片": 0})"));
}

}  // namespace
