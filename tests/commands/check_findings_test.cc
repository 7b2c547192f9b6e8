/*
 * Checks how category problems are worded and how they are gathered into the closing verdict of a
 * check. The first test runs category_problem over a table of filed categories, with and without
 * the target's list; the second adds problems to Findings and reads back the numbered lines. The
 * expected texts are compared whole, so a change of wording in the code has to be repeated here.
 */
#include "commands/check_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commands::FiledCategory;

// Ids 1 and 6 exist on the target; 9 and 99 in the cases below do not.
const std::vector<process::SiteCategory> kTarget = {{1, 0, "电影"}, {6, 1, "动作片"}};

TEST(CheckFindingsTest, EachWayARunMisfilesACategoryIsNamed) {
  struct Case {
    // The values are the name, the id it was filed under, whether a rule gave that id, and whether
    // mapping is switched on.
    FiledCategory category;
    bool with_target;
    std::string problem;  // empty: none
  };
  const std::string refused = "站点会拒绝它的数据 (分类未绑定，跳过err)";
  const Case cases[] = {
      {{"动作片", 6, true, true}, true, ""},
      {{"动作片", 0, false, true},
       true,
       "分类 动作片 没有映射规则，默认分类ID为0: " + refused + "；bind 建议: 6 动作片 (same name)"},
      {{"动作片", 0, false, false},
       false,
       "分类 动作片 未启用分类映射，默认分类ID为0: " + refused +
           "；bind 建议: 6 动作片 (same name)"},
      {{"动作片", 1, false, true},
       true,
       "分类 动作片 没有映射规则，会归入默认分类 1 电影 (default_type_id)；bind 建议: 6 动作片 "
       "(same name)"},
      // Without the target's list the id alone is shown.
      {{"动作片", 1, false, true},
       false,
       "分类 动作片 没有映射规则，会归入默认分类 1 (default_type_id)；bind 建议: 6 动作片 (same "
       "name)"},
      {{"动作片", 9, false, true},
       true,
       "分类 动作片 没有映射规则，会归入默认分类 9 "
       "(default_type_id)，目标站的分类列表中没有这个ID；"
       "bind 建议: 6 动作片 (same name)"},
      {{"动作片", 99, true, true}, true, "分类 动作片 映射到 99，目标站的分类列表中没有这个ID"},
      {{"动作片", 99, true, true}, false, ""},
      // With the mapping off the default is the operator's choice for every record.
      {{"动作片", 1, false, false}, true, ""},
      {{"动作片", 9, false, false},
       true,
       "分类 动作片 未启用分类映射，会归入默认分类 9，目标站的分类列表中没有这个ID；bind 建议: 6 "
       "动作片 (same name)"},
  };
  for (const Case& c : cases) {
    // A null list means the target's ids are unknown, so a rule pointing to 99 is a problem with
    // the list and none without it. The suggestion passed last appears only where no rule matched.
    auto problem = commands::category_problem(c.category, c.with_target ? &kTarget : nullptr,
                                              "6 动作片 (same name)");
    EXPECT_EQ(problem.value_or(""), c.problem)
        << c.category.name << " " << c.category.type_id << " " << c.with_target;
  }
}

TEST(CheckFindingsTest, TheVerdictCountsEachProblemOnceWithItsSources) {
  commands::Findings none;
  EXPECT_EQ(none.verdict(), std::vector<std::string>{"检查完成: 全部正常"});

  commands::Findings findings;
  findings.add("未知的配置项 'thread'，是否为 'threads'?");
  // The same text from sources 1, 3 and 1 makes one entry headed "来源 1、3". The entry before it was
  // added without a source and gets no such heading.
  findings.add("分类 国产剧 映射到 99，目标站的分类列表中没有这个ID", 1);
  findings.add("分类 国产剧 映射到 99，目标站的分类列表中没有这个ID", 3);
  findings.add("分类 国产剧 映射到 99，目标站的分类列表中没有这个ID", 1);
  EXPECT_EQ(findings.verdict(),
            (std::vector<std::string>{
                "需要处理:",
                "  1. 未知的配置项 'thread'，是否为 'threads'?",
                "  2. 来源 1、3: 分类 国产剧 映射到 99，目标站的分类列表中没有这个ID",
                "检查完成: 有 2 处需要处理",
            }));
}

}  // namespace
