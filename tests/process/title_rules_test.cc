#include "process/title_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;

Json one_rule(const std::string& pattern, const Json& replacement) {
  Json rules = Json::object();
  rules[pattern] = replacement;
  return Json{{"title_replace_rules", rules}};
}

// The rules of `config` read and applied to one title.
std::string rewrite_title(const std::string& title, const Json& config) {
  return process::apply_title_replacements(title, process::read_title_rules(config));
}

std::string rewrite(const std::string& pattern, const Json& replacement, const std::string& title) {
  return rewrite_title(title, one_rule(pattern, replacement));
}

const char kWarningPrefix[] = "标题替换规则 '";

TEST(TitleRulesTest, PatternFeaturesAndTemplateLanguage) {
  struct Case {
    const char* pattern;
    const char* replacement;
    std::string title;
    std::string expected;
  } cases[] = {
      // Group references: numbered, named, \g<number>, \g<0>, unmatched group.
      {R"((\d+)集)", R"(第\1集)", "更新至12集", "更新至第12集"},
      {R"((?P<name>\w+)-(?P<ep>\d+))", R"(\g<ep>:\g<name>)", "abc-12", "12:abc"},
      {"(a)(b)", R"(\g<2>\g<1>\g<0>)", "ab", "baab"},
      {"(a)|(b)", R"([\2])", "ab", "[][b]"},
      {"(a)", R"(\1a)", "a", "aa"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", R"(\11\1)", "abcdefghijk", "ka"},
      // Escapes: backslash, control characters, octal codes, \0.
      {"x", R"(\\)", "axb", "a\\b"},
      {"x", R"(\n\t\r\f\v\a\b)", "axb", "a\n\t\r\f\v\a\bb"},
      {"x", R"(\101\012\351)", "axb",
       "aA\né"
       "b"},
      {"x", R"(\0)", "axb", std::string("a\0b", 3)},
      {"x", R"(\08)", "axb",
       std::string("a\0"
                   "8b",
                   4)},
      // Kept as written: a backslash before other characters, $ and &.
      {"x", R"(\-\$&\中)", "axb", R"(a\-\$&\中b)"},
      {"x", "$1&", "axb", "a$1&b"},
      // Pattern features.
      {R"((?<=第)\d+)", "N", "第12集 13", "第N集 13"},
      {R"(\d+(?=集))", "N", "12集 13", "N集 13"},
      {R"(\[.*?\])", "", "[HD]标题[1080P]", "标题"},
      {"(?i)hd", "高清", "HD版 hd", "高清版 高清"},
      {R"(^\s+|\s+$)", "", "\u3000 a b  ", "a b"},
      {"a.b", "X", "a\nb a-b", "a\nb X"},
      {R"(\w+)", "W", "电影 abc", "W W"},
      // Empty matches, also next to a previous match, stepping whole characters.
      {"x*", "-", "abxd", "-a-b--d-"},
      {"(?:)", "-", "电影", "-电-影-"},
      {"a*?", "-", "baac", "-b-----c-"},
  };
  LogCapture logs;
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite(c.pattern, c.replacement, c.title), c.expected)
        << c.pattern << " -> " << c.replacement;
  }
  EXPECT_TRUE(logs.messages(Level::kWarning).empty());
}

TEST(TitleRulesTest, RefusedRuleLogsWarningAndKeepsTitle) {
  struct Case {
    const char* pattern;
    const char* replacement;
  } cases[] = {
      {"(abc", "x"},           // unclosed group
      {"[z-a]", "x"},          // bad range
      {"a", R"(\q)"},          // backslash before another ASCII letter
      {"(a)", R"(\2)"},        // group the pattern does not have
      {"(a)", R"(\18)"},       // two digits name one group
      {"(a)", R"(\g<name>)"},  // unknown named group
      {"a", R"(\g1)"},         // \g without <
      {"a", R"(\g<1)"},        // unterminated name
      {"a", R"(\g<>)"},        // empty name
      {"a", "\\"},             // backslash at the end
      {"a", R"(\477)"},        // octal code above 0o377
  };
  for (const auto& c : cases) {
    LogCapture logs;
    // The template is checked even when the pattern finds nothing.
    EXPECT_EQ(rewrite(c.pattern, c.replacement, "zzz"), "zzz") << c.pattern;
    auto warnings = logs.messages(Level::kWarning);
    ASSERT_EQ(warnings.size(), 1u) << c.pattern << " -> " << c.replacement;
    std::string prefix =
        std::string(kWarningPrefix) + c.pattern + "' -> '" + c.replacement + "' 出错: ";
    EXPECT_EQ(warnings[0].rfind(prefix, 0), 0u) << warnings[0];
    EXPECT_GT(warnings[0].size(), prefix.size()) << "the engine's text is missing";
  }
}

TEST(TitleRulesTest, RulesChainInDocumentOrder) {
  Json forward = Json::parse(R"({"title_replace_rules": {"a": "b", "b": "c"}})");
  Json backward = Json::parse(R"({"title_replace_rules": {"b": "c", "a": "b"}})");
  EXPECT_EQ(rewrite_title("a", forward), "c");
  EXPECT_EQ(rewrite_title("a", backward), "b");
}

TEST(TitleRulesTest, SkippedRulesAndReplacementForms) {
  Json config = Json::parse(R"({"title_replace_rules": {
      "": "x", "a": null, "b": "", "c": 5, "d": 1.5, "e": true}})");
  LogCapture logs;
  const process::TitleRules rules = process::read_title_rules(config);
  std::vector<std::pair<std::string, std::string>> read;
  for (const auto& rule : rules.rules) read.emplace_back(rule.pattern, rule.replacement);
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{
                      {"b", ""}, {"c", "5"}, {"d", "1.5"}, {"e", "True"}}));
  EXPECT_EQ(process::apply_title_replacements("abcbde", rules), "a51.5True");
  EXPECT_EQ(process::apply_title_replacements("", rules), "");
  EXPECT_TRUE(logs.records().empty());

  for (const char* no_rules :
       {R"({})", R"({"title_replace_rules": {}})", R"({"title_replace_rules": ["a", "b"]})",
        R"({"title_replace_rules": null})", R"({"title_replace_rules": "a"})", R"([1])"}) {
    EXPECT_TRUE(process::read_title_rules(Json::parse(no_rules)).rules.empty()) << no_rules;
  }
}

TEST(TitleRulesTest, RunawayBacktrackingFailsLikeARefusedRule) {
  Json config = Json::parse(R"({"title_replace_rules": {"^(a+)+$": "x", "!": "?"}})");
  const std::string title = std::string(40, 'a') + "!";
  LogCapture logs;
  EXPECT_EQ(rewrite_title(title, config), std::string(40, 'a') + "?");
  auto warnings = logs.messages(Level::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'^(a+)+$' -> 'x' 出错: "), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("limit"), std::string::npos) << warnings[0];
}

TEST(TitleRulesTest, RefusedRuleIsReadSilentlyAndReportsEveryTimeWhileOthersApply) {
  Json config = Json::parse(R"({"title_replace_rules": {"(unclosed": "x", "HD": "高清"}})");
  LogCapture logs;
  const process::TitleRules rules = process::read_title_rules(config);
  ASSERT_EQ(rules.rules.size(), 2u);
  EXPECT_TRUE(logs.records().empty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(process::apply_title_replacements("HD电影", rules), "高清电影");
  }
  auto warnings = logs.messages(Level::kWarning);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], warnings[2]);
  EXPECT_EQ(warnings[0].rfind("标题替换规则 '(unclosed' -> 'x' 出错: ", 0), 0u) << warnings[0];
}

TEST(TitleRulesTest, TitleThatIsNotValidUtf8FailsTheRule) {
  Json config = Json::parse(R"({"title_replace_rules": {"a": "b"}})");
  const std::string title =
      "a\xe4\xb8"
      "a";
  LogCapture logs;
  EXPECT_EQ(rewrite_title(title, config), title);
  auto warnings = logs.messages(Level::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'a' -> 'b' 出错: 文本不是有效的UTF-8(第 1 个字节处)"),
            std::string::npos)
      << warnings[0];
}

TEST(TitleRulesTest, LongTitleIsRewrittenInOnePass) {
  const std::string title(100'000, 'a');
  EXPECT_EQ(rewrite("a+$", "b", title), "b");
  EXPECT_EQ(rewrite("a", "", title + "c"), "c");
}

TEST(TitleRulesTest, ThreadsShareCompiledRules) {
  Json config = Json::parse(R"({"title_replace_rules": {"(?<n>\\d+)集$": "第\\g<n>集"}})");
  const process::TitleRules rules = process::read_title_rules(config);
  // A copy shares the compiled rule.
  const process::TitleRules copy = rules;
  ASSERT_EQ(copy.rules.size(), 1u);
  EXPECT_EQ(copy.rules[0].compiled, rules.rules[0].compiled);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string number = std::to_string(t * 1000 + i);
        if (process::apply_title_replacements("剧名" + number + "集", t % 2 ? copy : rules) !=
            "剧名第" + number + "集") {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
