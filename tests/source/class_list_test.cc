#include "source/class_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace {

using source::ClassListError;
using source::FeedCategory;

std::string capture(const std::string& stem) {
  return testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) +
                                    "/tests/fixtures/maccms-v10-kinds/" + stem + ".body");
}

std::vector<std::string> names(const std::vector<FeedCategory>& categories) {
  std::vector<std::string> out;
  for (const auto& category : categories) out.push_back(category.name);
  return out;
}

TEST(ClassListTest, UrlAsksForTheListOfTheSameFeed) {
  const struct {
    const char* feed;
    bool xml;
    const char* expected;
  } cases[] = {
      {"http://a.test/api.php/provide/vod/?ac=videolist", false,
       "http://a.test/api.php/provide/vod/?ac=list"},
      {"http://a.test/api.php/provide/vod/?ac=videolist&at=xml&pg=3&h=24", false,
       "http://a.test/api.php/provide/vod/?ac=list"},
      {"http://a.test/api.php/provide/vod/?ac=detail&key=s3cret", true,
       "http://a.test/api.php/provide/vod/?ac=list&key=s3cret&at=xml"},
      {"http://a.test/api.php/provide/vod/", false, "http://a.test/api.php/provide/vod/?ac=list"},
      {"http://a.test/api.php/provide/vod/at/xml/?ac=list&t=6&wd=x", false,
       "http://a.test/api.php/provide/vod/at/xml/?ac=list"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(source::class_list_url(c.feed, c.xml), c.expected) << c.feed;
}

TEST(ClassListTest, CapturedListsAreRead) {
  auto a = source::decode_class_list(capture("a_vod_list_class"));
  ASSERT_EQ(a.categories.size(), 16u);
  EXPECT_EQ(a.categories[4].id, 6);
  EXPECT_EQ(a.categories[4].parent, 1);
  EXPECT_EQ(a.categories[4].name, "动作片");
  // The reply's own page: two 欧美剧 and one 日韩剧.
  EXPECT_EQ(a.records_by_name["欧美剧"], 2);
  EXPECT_EQ(a.records_by_name["日韩剧"], 1);

  auto xml = source::decode_class_list(capture("a_vod_list_xml_class_mixed"));
  ASSERT_EQ(xml.categories.size(), 16u);
  EXPECT_EQ(xml.categories.back().id, 20);
  EXPECT_EQ(xml.categories.back().name, "纪录片");
  EXPECT_EQ(xml.records_by_name["欧美剧"], 2);

  auto b = source::decode_class_list(capture("b_vod_list_class"));
  EXPECT_EQ(b.categories[4].name, "动作");
  EXPECT_EQ(b.categories[4].id, 5);
}

TEST(ClassListTest, OtherModulesAreToldApartByTheXmlList) {
  auto json = source::decode_class_list(capture("a_vod_list_class_mixed"));
  auto xml = source::decode_class_list(capture("a_vod_list_xml_class_mixed"));
  ASSERT_EQ(json.categories.size(), 22u);
  std::vector<std::string> others;
  auto videos = source::video_categories(json.categories, xml.categories, others);
  EXPECT_EQ(names(videos),
            names(source::decode_class_list(capture("a_vod_list_class")).categories));
  EXPECT_EQ(others, (std::vector<std::string>{"资讯", "影评&花絮", "漫画", "热血·冒险", "明星",
                                              "内地明星"}));
}

TEST(ClassListTest, UnusableRepliesSayWhy) {
  const struct {
    std::string body;
    const char* reason;
  } cases[] = {
      {capture("b_vod_closed"), "采集接口已关闭"},
      {"<html>502 Bad Gateway</html>", "既不是JSON也不是XML"},
      {R"({"code":1,"list":[]})", "没有 class"},
      {R"({"code":1,"class":"电影"})", "class 不是列表"},
      {R"({"class":[{"type_id":1,"type_name":"电影"},{"type_name":"动作"}]})", "第 2 项缺少"},
      {R"({"class":[{"type_id":"x","type_name":"电影"}]})", "第 1 项缺少"},
      {R"({"class":[{"type_id":3,"type_name":" "}]})", "第 1 项缺少"},
      {R"({"class":[7]})", "第 1 项缺少"},
      {"<?xml version=\"1.0\"?><rss><list></list></rss>", "没有 <class>"},
      {"<?xml version=\"1.0\"?><rss><class><ty id=\"a\">电影</ty></class></rss>", "缺少 id"},
      {"<?xml version=\"1.0\"?><rss><class>", "XML 格式错误"},
  };
  for (const auto& c : cases) {
    try {
      source::decode_class_list(c.body);
      ADD_FAILURE() << c.body;
    } catch (const ClassListError& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos)
          << c.body << ": " << failure.what();
    }
  }
}

TEST(ClassListTest, SavedListsMayBeTheEntriesAloneWithTextIds) {
  auto saved = source::decode_class_list(
      R"([{"type_id":"7","type_pid":"1","type_name":"喜剧"},{"type_id":1,"type_name":"电影"}])");
  ASSERT_EQ(saved.categories.size(), 2u);
  EXPECT_EQ(saved.categories[0].id, 7);
  EXPECT_EQ(saved.categories[0].parent, 1);
  EXPECT_EQ(saved.categories[1].parent, 0);
  // A list taken from the site's database says which module each category is of.
  auto modules = source::decode_class_list(
      R"([{"type_id":1,"type_name":"电影","type_mid":1},{"type_id":21,"type_name":"资讯","type_mid":2},
          {"type_id":2,"type_name":"剧集","type_mid":"1"}])");
  EXPECT_EQ(names(modules.categories), (std::vector<std::string>{"电影", "剧集"}));
  EXPECT_EQ(modules.other_modules, std::vector<std::string>{"资讯"});
  auto nested =
      source::decode_class_list(R"({"data":{"class":[{"type_id":2,"type_name":"剧集"}]}})");
  EXPECT_EQ(names(nested.categories), std::vector<std::string>{"剧集"});
}

}  // namespace
