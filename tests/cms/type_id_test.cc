/*
 * Tests how an item gets its type_id from its category name. The configuration is read into a
 * switch and a default, these are applied to the item's record with a table of names and ids, and
 * a separate conversion turns the value that stands there into an integer. The remapping changes
 * the item in place and returns a message when it did so, so the tests look at both.
 */
#include "cms/type_id.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/failure.h"
#include "support/category_mappings.h"
#include "support/records.h"

namespace {

using common::Json;
using testing_support::with_record;

const process::CategoryMapping kMapping =
    testing_support::mapping_of(R"({"电影": 1, "国产剧": 13, "Movie": 20})");

// `rules` applied to a video item.
std::optional<std::string> remap(Json& item, const cms::TypeIdRules& rules) {
  // The rules work on a record made for the item, and their change must be visible in the item
  // afterwards, so callers pass it by reference and read type_id from it.
  return with_record(item, process::ContentKind::kVod, [&rules](process::Record& record) {
    return cms::remap_type_id(record, rules, kMapping);
  });
}

// The rules of `config`, read and applied to the item.
std::optional<std::string> remap(Json& item, const char* config) {
  return remap(item, cms::read_type_id_rules(Json::parse(config)));
}

// The switch goes by truth and not by spelling: the non-empty string "false" turns it on, while 0
// leaves it off. default_configured follows the same rule, so the string "0" is a configured
// default of zero, while the number 0 and null count as none. " 12 " is read as 12, and 3.9 as 3.
TEST(TypeIdTest, ReadingTakesTheSwitchAndTheDefault) {
  struct Case {
    const char* config;
    bool enabled;
    std::int64_t default_id;  // 0 for one that is no integer (start-up refuses it when on)
    bool default_configured;
  } cases[] = {
      {R"({})", false, 0, false},
      {R"({"enable_name_mapping": true, "default_type_id": 7})", true, 7, true},
      {R"({"enable_name_mapping": "false", "default_type_id": "0"})", true, 0, true},
      {R"({"enable_name_mapping": 0, "default_type_id": 0})", false, 0, false},
      {R"({"default_type_id": " 12 "})", false, 12, true},
      {R"({"default_type_id": 3.9})", false, 3, true},
      {R"({"default_type_id": "abc"})", false, 0, true},
      {R"({"default_type_id": null})", false, 0, false},
  };
  for (const auto& c : cases) {
    const auto rules = cms::read_type_id_rules(Json::parse(c.config));
    EXPECT_EQ(rules.enabled, c.enabled) << c.config;
    EXPECT_EQ(rules.default_id, c.default_id) << c.config;
    EXPECT_EQ(rules.default_configured, c.default_configured) << c.config;
  }
}

// The id is replaced when the name is found, or when it is not found and a default is configured.
// An empty name changes nothing, even with a default of 7.
TEST(TypeIdTest, RemappingByCategoryName) {
  struct Case {
    const char* config;
    const char* item;
    // Compared whether or not a message came back. The 国产剧 row starts without a type_id and gains
    // 13.
    Json type_id;         // the item's type_id afterwards
    const char* message;  // "" when none
  } cases[] = {
      // A missing switch counts as off here.
      {R"({})", R"({"type_name": "电影", "type_id": 5})", 5, ""},
      {R"({"enable_name_mapping": false, "default_type_id": 7})",
       R"({"type_name": "纪录片", "type_id": 5})", 5, ""},
      {R"({"enable_name_mapping": true})", R"({"type_name": "电影", "type_id": 5})", 1,
       "找到分类映射: 电影 -> 1"},
      {R"({"enable_name_mapping": "false"})", R"({"type_name": "国产剧"})", 13,
       "找到分类映射: 国产剧 -> 13"},
      // Unmapped names take a configured default, whatever id the item had.
      {R"({"enable_name_mapping": true, "default_type_id": 7})",
       R"({"type_name": "纪录片", "type_id": 3})", 7, "未找到分类映射，使用默认ID: 7"},
      {R"({"enable_name_mapping": true, "default_type_id": "0"})",
       R"({"type_name": "纪录片", "type_id": 3})", 0, "未找到分类映射，使用默认ID: 0"},
      {R"({"enable_name_mapping": true, "default_type_id": 0})",
       R"({"type_name": "纪录片", "type_id": 3})", 3, ""},
      {R"({"enable_name_mapping": true})", R"({"type_name": "纪录片", "type_id": 3})", 3, ""},
      // Keys match exactly.
      {R"({"enable_name_mapping": true, "default_type_id": 7})",
       R"({"type_name": "movie", "type_id": 3})", 7, "未找到分类映射，使用默认ID: 7"},
      {R"({"enable_name_mapping": true, "default_type_id": 7})",
       R"({"type_name": " 电影", "type_id": 3})", 7, "未找到分类映射，使用默认ID: 7"},
      {R"({"enable_name_mapping": true, "default_type_id": 7})",
       R"({"type_name": "", "type_id": 3})", 3, ""},
  };
  for (const auto& c : cases) {
    Json item = Json::parse(c.item);
    auto message = remap(item, c.config);
    EXPECT_EQ(item["type_id"], c.type_id) << c.config << " " << c.item;
    EXPECT_EQ(message.value_or(""), c.message) << c.config << " " << c.item;
  }
}

TEST(TypeIdTest, FinalTypeIdIsTheIntegerConversion) {
  struct Case {
    const char* item;
    // Unset when the value has no integer form, as with "abc", null or a list. A missing type_id
    // is different and gives 0; true gives 1, and 3.9 is cut to 3.
    std::optional<std::int64_t> expected;
  } cases[] = {
      {R"({})", 0},
      {R"({"type_id": 13})", 13},
      {R"({"type_id": "12"})", 12},
      {R"({"type_id": 3.9})", 3},
      {R"({"type_id": true})", 1},
      {R"({"type_id": "abc"})", {}},
      {R"({"type_id": null})", {}},
      {R"({"type_id": [1]})", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cms::final_type_id({process::ContentKind::kVod, Json::parse(c.item)}), c.expected)
        << c.item;
}

}  // namespace
