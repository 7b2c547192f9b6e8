/*
 * Sends one record to each of seven steps of the category cascade and checks the id and the rule
 * reported for it. The same records also go through map_category, so the plain lookup cannot drift
 * from the one that explains itself. A record without a match and two rule names complete the
 * test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "process/category_mapping.h"
#include "support/category_mappings.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using testing_support::mapping_of;

using common::Json;
using process::MappingRule;
using testing_support::video;

struct RuleCase {
  Json item;
  std::int64_t id;
  MappingRule rule;
};

// Each step of the cascade names itself, and agrees with map_category.
TEST(CategoryMappingRuleTest, EveryStepNamesItsRule) {
  testing_support::LogCapture quiet;
  // The trailing space in "Drama " matters: "drama" fails the exact lookup and matches once case
  // and outer spaces are dropped.
  const process::CategoryMapping mapping =
      mapping_of(R"({"电影": 1, "Drama ": 2, "纪录片": 20, "科幻": 9})");
  // 其他 fits no name in the mapping, so the last three records get past the type name to their tag
  // or title.
  const RuleCase cases[] = {
      {{{"type_name", "电影"}}, 1, MappingRule::kExactName},
      {{{"type_name", "国产电影"}}, 1, MappingRule::kCommonCategory},
      {{{"type_name", "drama"}}, 2, MappingRule::kNormalisedName},
      {{{"type_name", "科幻片"}}, 9, MappingRule::kPartialName},
      {{{"type_name", "其他"}, {"vod_class", "悬疑,科幻"}}, 9, MappingRule::kClassTag},
      {{{"type_name", "其他"}, {"vod_name", "电影之夜"}}, 1, MappingRule::kTitleKey},
      {{{"type_name", "其他"}, {"vod_name", "Planet documentary"}}, 20, MappingRule::kKeywordGroup},
  };
  for (const RuleCase& c : cases) {
    std::optional<process::CategoryMatch> match =
        process::map_category_with_rule(video(c.item), mapping);
    ASSERT_TRUE(match.has_value()) << c.item.dump();
    EXPECT_EQ(match->id, c.id) << c.item.dump();
    EXPECT_EQ(match->rule, c.rule) << c.item.dump();
    EXPECT_EQ(process::map_category(video(c.item), mapping), c.id);
  }
  EXPECT_FALSE(
      process::map_category_with_rule(video({{"type_name", "其他"}}), mapping).has_value());
  EXPECT_EQ(process::rule_name(MappingRule::kKeywordGroup), "keyword group");
  EXPECT_EQ(process::rule_name(MappingRule::kClassTag), "tag");
}

}  // namespace
