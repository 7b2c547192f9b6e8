#include "source/feed_decoding.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using source::ListRule;
using testing_support::LogCapture;

TEST(FeedDecodingTest, MembershipDependsOnTheKindOfValue) {
  struct Case {
    const char* value;
    bool expected;
  } cases[] = {
      {R"({"list": null})", true},          {R"({"lists": 1})", false}, {R"(["a", "list"])", true},
      {R"(["lists", {"list": 1}])", false}, {R"("playlist")", true},    {R"("items")", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source::has_member(Json::parse(c.value), "list"), c.expected) << c.value;
  }
  for (const char* untestable : {"null", "3", "2.5", "true"}) {
    EXPECT_THROW(source::has_member(Json::parse(untestable), "list"), common::Failure)
        << untestable;
  }
}

TEST(FeedDecodingTest, MembersAreReadFromObjectsOnly) {
  EXPECT_EQ(source::member_of(Json::parse(R"({"k": 5})"), "k"), 5);
  EXPECT_THROW(source::member_of(Json::parse(R"(["k"])"), "k"), common::Failure);
  EXPECT_THROW(source::member_of(Json("k"), "k"), common::Failure);
}

TEST(FeedDecodingTest, TheFirstRuleThatAppliesFindsTheList) {
  struct Case {
    const char* body;
    ListRule rule;
    const char* items;  // the list found, or nullptr for none
  } cases[] = {
      {R"({"list": [{"a": 1}], "videos": [{"b": 2}]})", ListRule::kList, R"([{"a": 1}])"},
      {R"({"list": [], "videos": [{"b": 2}]})", ListRule::kList, "[]"},
      {R"({"list": null, "items": [{"b": 2}]})", ListRule::kList, nullptr},
      {R"({"data": {"list": [{"a": 1}]}, "videos": [{"b": 2}]})", ListRule::kDataList,
       R"([{"a": 1}])"},
      {R"({"data": [{"a": 1}], "videos": [{"b": 2}]})", ListRule::kDataArray, R"([{"a": 1}])"},
      {R"({"data": {"x": 1}, "videos": [{"b": 2}]})", ListRule::kVideos, R"([{"b": 2}])"},
      {R"({"data": "no rows", "vod_list": [{"c": 3}]})", ListRule::kVodList, R"([{"c": 3}])"},
      {R"({"vod_list": [{"c": 3}], "items": [{"d": 4}]})", ListRule::kVodList, R"([{"c": 3}])"},
      {R"({"items": [{"d": 4}]})", ListRule::kItems, R"([{"d": 4}])"},
      {R"({"videos": {"a": 1}})", ListRule::kVideos, nullptr},
      {R"({"items": "text"})", ListRule::kItems, nullptr},
      {R"([{"a": 1}, {"b": 2}])", ListRule::kTopArray, R"([{"a": 1}, {"b": 2}])"},
      {R"({"code": 1, "msg": "ok"})", ListRule::kNone, nullptr},
      {R"("list")", ListRule::kNone, nullptr},
      {"42", ListRule::kNone, nullptr},
      {"null", ListRule::kNone, nullptr},
  };
  for (const auto& c : cases) {
    Json decoded = Json::parse(c.body);
    source::FoundList found = source::find_list(decoded);
    EXPECT_EQ(found.rule, c.rule) << c.body;
    if (c.items) {
      ASSERT_NE(found.items, nullptr) << c.body;
      EXPECT_EQ(*found.items, Json::parse(c.items)) << c.body;
    } else {
      EXPECT_EQ(found.items, nullptr) << c.body;
    }
  }
}

TEST(FeedDecodingTest, ADataMemberThatCannotBeTestedFailsThePage) {
  for (const char* body : {R"({"data": null})", R"({"data": 0})", R"({"data": true})",
                           R"({"data": ["list"]})", R"({"data": "playlist"})"}) {
    Json decoded = Json::parse(body);
    EXPECT_THROW(source::find_list(decoded), common::Failure) << body;
  }
}

TEST(FeedDecodingTest, ClassFillsEmptyTypeNamesOnly) {
  LogCapture log;
  Json decoded = Json::parse(R"({"list": [
      {"vod_name": "甲", "type_name": ""},
      {"vod_name": "乙", "type_name": "动作片"},
      {"title": "丙"},
      {"vod_name": "", "title": null},
      {}
    ], "class": "电影"})");
  source::FoundList found = source::find_list(decoded);
  source::apply_class(decoded, found);

  std::vector<std::string> names;
  for (const auto& item : *found.items) names.push_back(item["type_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"电影", "动作片", "电影", "电影", "电影"}));
  EXPECT_EQ(log.messages(Level::kDebug),
            (std::vector<std::string>{
                "从API响应中提取到分类信息: 电影", "为项目 '甲' 设置分类名称: 电影",
                "为项目 '丙' 设置分类名称: 电影", "为项目 'None' 设置分类名称: 电影",
                "为项目 '未知' 设置分类名称: 电影"}));
}

TEST(FeedDecodingTest, ClassOfTheDataObjectServesItsList) {
  Json decoded = Json::parse(R"({"class": "顶层", "data": {"class": "综艺", "list": [{}]}})");
  source::FoundList found = source::find_list(decoded);
  source::apply_class(decoded, found);
  EXPECT_EQ((*found.items)[0]["type_name"], "综艺");
}

TEST(FeedDecodingTest, ClassIsIgnoredOutsideTheListRules) {
  LogCapture log;
  Json decoded = Json::parse(R"({"videos": [{}], "class": "电影"})");
  source::FoundList found = source::find_list(decoded);
  source::apply_class(decoded, found);
  EXPECT_FALSE((*found.items)[0].contains("type_name"));
  EXPECT_TRUE(log.records().empty());
}

TEST(FeedDecodingTest, ClassThatIsNotATextIsOnlyLogged) {
  LogCapture log;
  Json decoded = Json::parse(R"({"list": [{"vod_name": "甲"}],
                                 "class": [{"type_id": 1, "type_name": "电影"}]})");
  source::FoundList found = source::find_list(decoded);
  source::apply_class(decoded, found);
  EXPECT_FALSE((*found.items)[0].contains("type_name"));
  ASSERT_EQ(log.messages(Level::kDebug).size(), 1u);
  EXPECT_EQ(log.messages(Level::kDebug)[0].rfind("从API响应中提取到分类信息: [", 0), 0u);
}

TEST(FeedDecodingTest, ClassWithAnItemThatIsNotAnObjectFailsThePage) {
  Json decoded = Json::parse(R"({"list": [{"vod_name": "甲"}, "乙"], "class": 7})");
  source::FoundList found = source::find_list(decoded);
  EXPECT_THROW(source::apply_class(decoded, found), common::Failure);
}

TEST(FeedDecodingTest, SampleLineIsOneLineJsonCutAt500Characters) {
  Json short_item = Json::parse(R"({"vod_name": "星河", "type_id": 7, "tags": ["a", null]})");
  EXPECT_EQ(source::sample_line(short_item),
            R"({"vod_name": "星河", "type_id": 7, "tags": ["a", null]}...)");

  Json long_item = Json::object();
  long_item["vod_content"] = std::string(300, 'x');
  long_item["vod_name"] = [] {
    std::string name;
    for (int i = 0; i < 300; ++i) name += "影";
    return name;
  }();
  std::string line = source::sample_line(long_item);
  // The cut counts characters, not bytes: it falls inside the name's text.
  std::string expected = R"({"vod_content": ")" + std::string(300, 'x') + R"(", "vod_name": ")";
  for (std::size_t i = expected.size(); i < 500; ++i) expected += "影";
  EXPECT_EQ(line, expected + "...");
}

TEST(FeedDecodingTest, FirstItemTellsItsCategoryByPresence) {
  struct Case {
    const char* items;
    Level level;
    const char* message;
  } cases[] = {
      {R"([{"type_name": "", "type_id": 5}])", Level::kInfo, "检测到分类名称: "},
      {R"([{"type_id": 5}, {"type_name": "电影"}])", Level::kInfo, "检测到分类ID: 5"},
      {R"([{"type_id": "12"}])", Level::kInfo, "检测到分类ID: 12"},
      {R"([{"vod_name": "甲"}])", Level::kWarning, "未检测到分类信息，可能需要手动处理"},
      {R"([["vod_name"], {"type_id": 1}])", Level::kWarning, "未检测到分类信息，可能需要手动处理"},
      {R"(["类型: 电影"])", Level::kWarning, "未检测到分类信息，可能需要手动处理"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    source::describe_first_item(Json::parse(c.items));
    EXPECT_TRUE(log.has(c.level, c.message)) << c.items;
    EXPECT_TRUE(log.has_containing(Level::kDebug, "数据样例 (第一条): ")) << c.items;
  }
}

TEST(FeedDecodingTest, FirstItemThatCannotBeTestedFailsThePage) {
  EXPECT_THROW(source::describe_first_item(Json::parse("[3]")), common::Failure);
  EXPECT_THROW(source::describe_first_item(Json::parse("[null]")), common::Failure);
  EXPECT_THROW(source::describe_first_item(Json::parse(R"(["type_name"])")), common::Failure);
  EXPECT_THROW(source::describe_first_item(Json::parse(R"([["type_id"]])")), common::Failure);
}

}  // namespace
