#include "cms/type_id.h"

#include <gtest/gtest.h>

#include "common/failure.h"

namespace {

using common::Json;

const Json kMapping = Json::parse(R"({"电影": 1, "国产剧": 13, "Movie": 20})");

TEST(TypeIdTest, RemappingByCategoryName) {
  struct Case {
    const char* config;
    const char* item;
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
    auto message = cms::remap_type_id(item, Json::parse(c.config), kMapping);
    EXPECT_EQ(item["type_id"], c.type_id) << c.config << " " << c.item;
    EXPECT_EQ(message.value_or(""), c.message) << c.config << " " << c.item;
  }
}

TEST(TypeIdTest, DefaultThatIsNoIntegerFailsOnlyWhenRemapping) {
  Json item = Json::parse(R"({"type_name": "电影", "type_id": 5})");
  EXPECT_THROW(cms::remap_type_id(item, Json::parse(R"({"enable_name_mapping": true,
                                                        "default_type_id": "abc"})"),
                                  kMapping),
               common::Failure);
  EXPECT_EQ(item["type_id"], 5);
  EXPECT_FALSE(cms::remap_type_id(item, Json::parse(R"({"default_type_id": "abc"})"), kMapping));
}

TEST(TypeIdTest, FinalTypeIdIsTheIntegerConversion) {
  struct Case {
    const char* item;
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
    EXPECT_EQ(cms::final_type_id(Json::parse(c.item)), c.expected) << c.item;
}

}  // namespace
