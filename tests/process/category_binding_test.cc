/*
 * Checks how process::propose_bindings binds the categories of a source site to those of a target
 * site. Each table row becomes one call: expect_proposal builds the rules from the row's JSON
 * texts, runs the whole source list and compares the proposal for its last category with the
 * expected rule and ids. Earlier source entries only serve as ancestors for the parent rule. The
 * first two tests share this path; the last one checks how synonym settings are read.
 */
#include "process/category_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"

namespace {

using common::Json;
using process::BindingRule;
using process::SiteCategory;

// The target site of most cases: top-level categories and children of 电影.
const std::vector<SiteCategory> kTarget = {
    {1, 0, "电影"},   {2, 0, "连续剧"},  {3, 0, "综艺"},    {4, 0, "动漫"},    {6, 1, "动作片"},
    {7, 1, "喜剧片"}, {13, 2, "国产剧"}, {14, 2, "港台剧"}, {16, 2, "欧美剧"}, {20, 0, "纪录片"},
};

// Source and target entries hold id, parent id and name, with parent 0 at the top level. The
// defaults mean no mapping, no added synonyms and no --replace; a row that changes a late field
// has to spell out the ones before it.
struct Case {
  const char* what;
  std::vector<SiteCategory> source;  // the last one is the category looked at
  BindingRule rule;
  std::vector<std::int64_t> target_ids;
  const char* mapping = "{}";
  const char* synonyms = "null";
  bool replace = false;
  std::vector<SiteCategory> target = kTarget;
};

// The proposal for the last source category of the case.
void expect_proposal(const Case& c) {
  process::BindingRules rules;
  rules.mapping = Json::parse(c.mapping);
  rules.synonyms = process::read_synonym_groups(Json::parse(c.synonyms));
  rules.replace = c.replace;
  auto proposals = process::propose_bindings(c.source, c.target, rules);
  // One proposal is expected per source category, in source order; the assert also keeps back()
  // off an empty vector, where it would be undefined.
  ASSERT_EQ(proposals.size(), c.source.size()) << c.what;
  const auto& proposal = proposals.back();
  EXPECT_EQ(proposal.source.name, c.source.back().name) << c.what;
  EXPECT_EQ(process::binding_rule_name(proposal.rule), process::binding_rule_name(c.rule))
      << c.what;
  std::vector<std::int64_t> ids;
  for (const auto& target : proposal.targets) ids.push_back(target.id);
  EXPECT_EQ(ids, c.target_ids) << c.what;
  // A conflict lists its candidates as targets yet does not count as mapped, so a filled id list
  // alone is no sign of a binding.
  EXPECT_EQ(proposal.mapped(), c.rule != BindingRule::kConflict && c.rule != BindingRule::kNone)
      << c.what;
}

TEST(CategoryBindingTest, EachRuleInItsOrder) {
  // For 动作 no target name is equal, but 动作片 without its trailing 片 is, which gives id 6 as a
  // similar name. 恐怖片 under 电影 fits nothing itself and inherits id 1. 伦理片 in the same place stays
  // unbound unless the target has that very name, and 甲 and 乙, each the other's parent, must end
  // in no match rather than an endless climb.
  const Case cases[] = {
      {"same name", {{9, 0, "电影"}}, BindingRule::kSameName, {1}},
      {"trailing 片 dropped on the source side", {{5, 0, "动作"}}, BindingRule::kSimilarName, {6}},
      {"trailing 片 dropped on the target side",
       {{5, 0, "电影片"}},
       BindingRule::kSimilarName,
       {1}},
      {"节目 dropped", {{5, 0, "综艺节目"}}, BindingRule::kSimilarName, {3}},
      {"blanks on both sides", {{5, 0, " 喜剧 "}}, BindingRule::kSimilarName, {7}},
      {"traditional characters folded", {{5, 0, "連續劇"}}, BindingRule::kSimilarName, {2}},
      {"traditional and a suffix", {{5, 0, "動作片"}}, BindingRule::kSimilarName, {6}},
      {"synonym", {{5, 0, "电视剧"}}, BindingRule::kSynonym, {2}},
      {"synonym in traditional characters", {{5, 0, "電視劇"}}, BindingRule::kSynonym, {2}},
      {"synonym of a child", {{5, 0, "记录片"}}, BindingRule::kSynonym, {20}},
      {"synonym 美剧", {{5, 0, "美剧"}}, BindingRule::kSynonym, {16}},
      {"番剧 is 动漫", {{5, 0, "番剧"}}, BindingRule::kSynonym, {4}},
      {"a child without a match takes its parent's",
       {{1, 0, "电影"}, {9, 1, "恐怖片"}},
       BindingRule::kParent,
       {1}},
      {"the parent's match may itself come from a rule",
       {{1, 0, "电视剧"}, {9, 1, "泰剧"}},
       BindingRule::kParent,
       {2}},
      {"grandparents too",
       {{1, 0, "电影"}, {8, 1, "恐怖片"}, {9, 8, "丧尸"}},
       BindingRule::kParent,
       {1}},
      {"a parent without a match gives nothing",
       {{1, 0, "短剧"}, {9, 1, "甜宠"}},
       BindingRule::kNone,
       {}},
      {"伦理片 is never filed under its parent",
       {{1, 0, "电影"}, {9, 1, "伦理片"}},
       BindingRule::kNone,
       {}},
      {"but an equal name on the target counts",
       {{1, 0, "电影"}, {9, 1, "伦理片"}},
       BindingRule::kSameName,
       {30},
       "{}",
       "null",
       false,
       {{1, 0, "电影"}, {30, 1, "伦理片"}}},
      {"nothing fits", {{5, 0, "体育"}}, BindingRule::kNone, {}},
      {"a loop of parents ends", {{5, 6, "甲"}, {6, 5, "乙"}}, BindingRule::kNone, {}},
  };
  for (const Case& c : cases) expect_proposal(c);
}

TEST(CategoryBindingTest, MappingSynonymsAndConflicts) {
  // Both branches hold a 国产, so that name alone ties between 21 and 41. A source parent 连续剧
  // matches 电视剧, id 2, and only 21 lies under it.
  const std::vector<SiteCategory> twins = {{2, 0, "电视剧"},  {4, 0, "动漫"},
                                           {21, 2, "国产"},   {41, 4, "国产"},
                                           {22, 2, "国产剧"}, {42, 4, "国产动漫"}};
  // An existing mapping does not depend on the target: ids 5 and 99 are kept though the target has
  // neither, and the text "99" is read as a number. The text "x" is no id, so that row falls
  // through to the same-name rule.
  const Case cases[] = {
      {"a mapped name is kept, even against a better match",
       {{9, 0, "电影"}},
       BindingRule::kKept,
       {5},
       R"({"电影": 5})"},
      {"a kept id that the target lacks",
       {{9, 0, "电影"}},
       BindingRule::kKept,
       {99},
       R"({"电影": "99"})"},
      {"an id that is no number is not kept",
       {{9, 0, "电影"}},
       BindingRule::kSameName,
       {1},
       R"({"电影": "x"})"},
      {"--replace proposes again",
       {{9, 0, "电影"}},
       BindingRule::kSameName,
       {1},
       R"({"电影": 5})",
       "null",
       true},
      {"kept wins over the parent rule too",
       {{1, 0, "电影"}, {9, 1, "恐怖片"}},
       BindingRule::kKept,
       {7},
       R"({"恐怖片": 7})"},
      {"an added synonym",
       {{5, 0, "网剧"}},
       BindingRule::kSynonym,
       {2},
       "{}",
       R"({"连续剧": ["网剧"]})"},
      {"an added synonym given as one name",
       {{5, 0, "真人秀场"}},
       BindingRule::kSynonym,
       {3},
       "{}",
       R"({"真人秀场": "综艺"})"},
      {"the same name rule comes before synonyms",
       {{5, 0, "剧集"}},
       BindingRule::kSameName,
       {8},
       "{}",
       "null",
       false,
       {{2, 0, "连续剧"}, {8, 0, "剧集"}}},
      {"the same name comes before a similar one",
       {{5, 0, "剧情"}},
       BindingRule::kSameName,
       {10},
       "{}",
       "null",
       false,
       {{11, 1, "剧情片"}, {10, 0, "剧情"}}},
      {"a similar name comes before synonyms",
       {{5, 0, "动画片"}},
       BindingRule::kSimilarName,
       {40},
       "{}",
       "null",
       false,
       {{4, 0, "动漫"}, {40, 4, "动画"}}},
      {"two equal candidates: a conflict, both shown",
       {{5, 0, "动画"}},
       BindingRule::kConflict,
       {4, 9},
       "{}",
       "null",
       false,
       {{4, 0, "动漫"}, {9, 0, "番剧"}}},
      {"the parent's match settles a tie",
       {{1, 0, "连续剧"}, {9, 1, "国产"}},
       BindingRule::kSameName,
       {21},
       "{}",
       "null",
       false,
       twins},
      {"a tie without a parent stays a conflict",
       {{9, 0, "国产"}},
       BindingRule::kConflict,
       {21, 41},
       "{}",
       "null",
       false,
       twins},
  };
  for (const Case& c : cases) expect_proposal(c);
}

TEST(CategoryBindingTest, SynonymSettingMustBeNamesOfNames) {
  // A setting must be an object from a name to a name or a list of names; a bare list, a number as
  // value, a number within the list and a plain text are refused.
  for (const char* bad : {R"([["a", "b"]])", R"({"a": 3})", R"({"a": ["b", 1]})", R"("a")"}) {
    EXPECT_THROW(process::read_synonym_groups(Json::parse(bad)), common::Failure) << bad;
  }
  auto groups = process::read_synonym_groups(Json::parse(R"({"网剧": ["网络剧", "短剧"]})"));
  // The key leads its group and the listed names follow in their order.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], (std::vector<std::string>{"网剧", "网络剧", "短剧"}));
}

}  // namespace
