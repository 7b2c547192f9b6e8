#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "run/collector.h"
#include "source/browser_identity.h"
#include "source/feed_fixture.h"
#include "support/collector_options.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::Reply;

const char* const kFeedPath = "/api.php/provide/vod/";

Reply json_reply(const std::string& body) {
  Reply reply;
  reply.body = body;
  reply.content_type = "application/json; charset=utf-8";
  return reply;
}

class CollectorFeedsTest : public ::testing::Test {
 protected:
  // Builds the collector; `sources`, `pool` and `changes` go into the
  // configuration. One worker, so one page is queued at a time unless a test
  // asks for more.
  run::MacCmsCollector& collector(Json sources = Json::array(), Json pool = Json::object(),
                                  const Json& changes = Json::object()) {
    Json config = {{"maccms_url", "http://127.0.0.1:9/"},
                   {"api_key", "key"},
                   {"collect_urls", std::move(sources)},
                   {"enable_name_mapping", false},
                   {"logging", {{"level", "DEBUG"}}},
                   {"proxy_pool", std::move(pool)},
                   {"threads", 1}};
    config.update(changes);
    collector_ =
        std::make_unique<run::MacCmsCollector>(config, testing_support::test_options(out, &clock));
    return *collector_;
  }

  std::string feed_url(const std::string& query) const { return server.url(kFeedPath + query); }

  // Records from the first "开始采集" on: what one collection logged.
  std::vector<testing_support::LogRecord> collection_records() const {
    std::vector<testing_support::LogRecord> records = log.records();
    auto start = std::find_if(records.begin(), records.end(), [](const auto& record) {
      return record.message.rfind("开始采集: ", 0) == 0;
    });
    return {start, records.end()};
  }

  std::vector<std::string> collection_messages(Level level) const {
    std::vector<std::string> messages;
    for (const auto& record : collection_records()) {
      if (record.level == level) messages.push_back(record.message);
    }
    return messages;
  }

  std::vector<run::CollectTask> queued() {
    std::vector<run::CollectTask> tasks;
    while (auto task = collector_->tasks().take(std::chrono::milliseconds(0))) {
      tasks.push_back(*task);
    }
    return tasks;
  }

  testing_support::LogCapture log;
  testing_support::FakeClock clock;
  testing_support::TestServer server;
  testing_support::TestServer proxy;  // outlives the collector's open connections
  std::ostringstream out;

 private:
  std::unique_ptr<run::MacCmsCollector> collector_;
};

TEST_F(CollectorFeedsTest, EmptyUrlIsRefusedBeforeAnyRequest) {
  EXPECT_EQ(collector().collect_data("", Json()), Json::array());
  EXPECT_TRUE(log.has(Level::kError, "采集URL为空"));
  EXPECT_FALSE(log.has_containing(Level::kInfo, "开始采集"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CollectorFeedsTest, CapturedPageGivesItsItemsAndQueuesTheNextPage) {
  server.serve(kFeedPath, feed_fixture::reply("provide_list_pg1"));
  std::string url = feed_url("?ac=list");
  Json sources = Json::array({{{"url", url}, {"hours", 24}, {"use_proxy", false}}});

  Json items = collector(sources).collect_data(url, Json());

  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items[0]["vod_name"], "星河奇缘");
  ASSERT_EQ(server.requests().size(), 1u);
  testing_support::RecordedRequest request = server.requests()[0];
  EXPECT_EQ(request.target, std::string(kFeedPath) + "?ac=list");
  EXPECT_NE(std::find(source::kUserAgents.begin(), source::kUserAgents.end(),
                      request.header("User-Agent")),
            source::kUserAgents.end());
  EXPECT_EQ(request.header("Referer"), "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(request.header("Accept"), "application/json, text/plain, */*");
  EXPECT_EQ(request.header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8");

  std::string next_url = url + "&pg=2";
  std::vector<run::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].url, next_url);
  EXPECT_EQ(tasks[0].type, "collect");
  EXPECT_EQ(tasks[0].remark, nullptr);
  EXPECT_EQ(tasks[0].hours, 24);

  std::vector<std::string> info = collection_messages(Level::kInfo);
  EXPECT_EQ(info, (std::vector<std::string>{"开始采集: " + url, "检测到分类名称: 喜剧片",
                                            "成功采集 20 条数据"}));
  std::vector<std::string> debug = collection_messages(Level::kDebug);
  ASSERT_GE(debug.size(), 7u);
  EXPECT_EQ(debug[0], "不使用代理");
  EXPECT_EQ(debug[1], "请求URL: " + url);
  EXPECT_EQ(debug[3], "检测到JSON格式响应");
  EXPECT_EQ(debug[4].rfind("从API响应中提取到分类信息: [{'type_id': 1", 0), 0u) << debug[4];
  EXPECT_EQ(debug[5].rfind(R"(数据样例 (第一条): {"vod_id": 1, "vod_name": "星河奇缘")", 0), 0u)
      << debug[5];
  EXPECT_EQ(debug.back(), "添加下一页任务: " + next_url + " (第2页 / 共3页)");
}

TEST_F(CollectorFeedsTest, FailedPagesGiveNoItemsAndNoNextPage) {
  Reply missing;
  missing.status = 404;
  server.serve("/missing", missing);
  server.serve("/closed", feed_fixture::reply("provide_closed"));
  server.serve("/blank-xml", json_reply("\n<?xml version=\"1.0\"?><rss><list/></rss>"));
  server.serve("/past-end", feed_fixture::reply("provide_list_pg99"));
  server.serve("/data-null", json_reply(R"({"data": null, "pagecount": 3})"));
  server.serve("/list-then-data-null",
               json_reply(R"({"list": [{"vod_name": "甲", "type_id": 1}], "data": null})"));
  server.serve("/both",
               json_reply(R"({"list": [], "videos": [{"vod_name": "甲"}], "pagecount": 3})"));
  server.serve("/page-text",
               json_reply(R"({"list": [{"type_id": 1}], "page": "一", "pagecount": 10})"));
  struct Case {
    const char* path;
    Level level;
    const char* message;  // the start of the record that ends the page
  } cases[] = {
      {"/missing", Level::kError, "请求失败，状态码: 404"},
      {"/closed", Level::kError, "无法解析响应内容，既不是XML也不是JSON格式"},
      {"/blank-xml", Level::kError, "XML解析失败: 第 2 行第 0 列: XML声明不在文本开头"},
      {"/past-end", Level::kWarning, "未从响应中提取到有效数据列表"},
      {"/data-null", Level::kError, "采集数据异常: "},
      {"/list-then-data-null", Level::kError, "采集数据异常: "},
      {"/both", Level::kWarning, "未从响应中提取到有效数据列表"},
      {"/page-text", Level::kError, "采集数据异常: 页面的 'page' 应为数字"},
  };
  run::MacCmsCollector& subject = collector();
  for (const auto& c : cases) {
    std::size_t before = log.records().size();
    EXPECT_EQ(subject.collect_data(server.url(c.path), "备注"), Json::array()) << c.path;
    std::vector<testing_support::LogRecord> records = log.records();
    auto ending = std::find_if(records.begin() + static_cast<long>(before), records.end(),
                               [](const auto& r) { return r.level >= Level::kWarning; });
    ASSERT_NE(ending, records.end()) << c.path;
    EXPECT_EQ(ending->level, c.level) << c.path;
    EXPECT_EQ(ending->message.rfind(c.message, 0), 0u) << ending->message;
  }
  EXPECT_TRUE(queued().empty());
}

TEST_F(CollectorFeedsTest, NextPageUrlsFollowTheFeedsPageNumbers) {
  struct Case {
    const char* query;
    const char* body;
    const char* next_query;  // nullptr: nothing queued
  } cases[] = {
      {"?ac=list&pg=1#pg=1", R"({"list": [{}], "page": 1, "pagecount": 3})", "?ac=list&pg=2#pg=2"},
      {"?ac=list&xpg=3", R"({"list": [{}], "page": 3, "pagecount": 5})", "?ac=list&xpg=4"},
      {"?ac=videolist", R"({"data": {"list": [{}], "page": "3", "pagecount": "10"}})",
       "?ac=videolist&pg=4"},
      {"?ac=real", R"({"list": [{}], "page": 1.0, "pagecount": 3})", "?ac=real&pg=2.0"},
      {"?ac=ten", R"({"list": [{}], "page": 1, "pagecount": 10.0})", nullptr},
      {"?ac=last", R"({"list": [{}], "page": 3, "pagecount": 3})", nullptr},
      {"?ac=array", R"([{"page": 1, "pagecount": 3}])", nullptr},
  };
  run::MacCmsCollector& subject = collector();
  for (const auto& c : cases) {
    std::string path = std::string(kFeedPath) + c.query;
    path = path.substr(0, path.find('?'));
    server.serve(path, json_reply(c.body));
    Json items = subject.collect_data(feed_url(c.query), Json());
    EXPECT_EQ(items.size(), 1u) << c.query;
    std::vector<run::CollectTask> tasks = queued();
    if (!c.next_query) {
      EXPECT_TRUE(tasks.empty()) << c.query;
      continue;
    }
    ASSERT_EQ(tasks.size(), 1u) << c.query;
    EXPECT_EQ(tasks[0].url, feed_url(c.next_query));
  }
}

TEST_F(CollectorFeedsTest, XmlFeedsArePagedByTheirListAttributes) {
  server.serve(kFeedPath, feed_fixture::reply("provide_videolist_xml_pg2"));
  Json items = collector().collect_data(feed_url("?ac=videolist&at=xml&pg=2"), Json());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]["vod_play_from"], "m3u8$$$dplayer");
  std::vector<run::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].url, feed_url("?ac=videolist&at=xml&pg=3"));
}

TEST_F(CollectorFeedsTest, APageIsNeverQueuedTwiceInARun) {
  // The feed ignores `pg` and always reports its first page.
  server.serve(kFeedPath,
               json_reply(R"({"list": [{"vod_name": "甲"}], "page": 1, "pagecount": 9})"));
  run::MacCmsCollector& subject = collector();
  std::string second = feed_url("?ac=list&pg=2");

  EXPECT_EQ(subject.collect_data(feed_url("?ac=list"), Json()).size(), 1u);
  EXPECT_EQ(subject.collect_data(second, Json()).size(), 1u);
  EXPECT_EQ(subject.collect_data(second, Json()).size(), 1u);

  std::vector<run::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].url, second);
  EXPECT_EQ(log.count(Level::kWarning, "下一页任务已在本次运行中添加过，不再重复添加: " + second),
            2);
}

// A feed that reports the page it was asked for, out of `pages`.
testing_support::Reply numbered_page(const testing_support::RecordedRequest& request, int pages) {
  std::string pg = request.param("pg");
  Json page = {{"list", {{{"vod_name", "页" + pg}}}},
               {"page", pg.empty() ? 1 : std::stoi(pg)},
               {"pagecount", pages}};
  return json_reply(page.dump());
}

TEST_F(CollectorFeedsTest, PagesAreQueuedAheadOnePerWorkerInOrder) {
  server.on(kFeedPath, [](const auto& request) { return numbered_page(request, 6); });
  run::MacCmsCollector& subject = collector(Json::array(), Json::object(), {{"threads", 3}});
  auto urls = [&] {
    std::vector<std::string> queued_urls;
    for (const auto& task : queued()) queued_urls.push_back(task.url);
    return queued_urls;
  };

  subject.collect_data(feed_url("?ac=list"), Json());
  EXPECT_EQ(urls(), (std::vector<std::string>{feed_url("?ac=list&pg=2"), feed_url("?ac=list&pg=3"),
                                              feed_url("?ac=list&pg=4")}));
  subject.collect_data(feed_url("?ac=list&pg=2"), Json());
  EXPECT_EQ(urls(), (std::vector<std::string>{feed_url("?ac=list&pg=5")}));
  subject.collect_data(feed_url("?ac=list&pg=5"), Json());
  EXPECT_EQ(urls(), (std::vector<std::string>{feed_url("?ac=list&pg=6")}));
  subject.collect_data(feed_url("?ac=list&pg=6"), Json());
  EXPECT_TRUE(urls().empty());
  EXPECT_FALSE(log.has_containing(Level::kWarning, "不再重复添加"))
      << "pages queued ahead are no repeats";
}

TEST_F(CollectorFeedsTest, PagingStopsAtMaxPagesAndAtAnEmptyPage) {
  server.on(kFeedPath, [](const auto& request) { return numbered_page(request, 1'000'000); });
  std::string url = feed_url("?ac=list");
  Json sources = Json::array({{{"url", url}, {"max_pages", 2}}});
  run::MacCmsCollector& subject = collector(sources, Json::object(), {{"max_pages", 50}});
  subject.collect_data(feed_url("?ac=list&pg=2"), Json());
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(log.has(Level::kWarning, "已达到最大页数 2，停止翻页: " + feed_url("?ac=list&pg=2")));

  server.serve("/empty", json_reply(R"({"list": [], "page": 3, "pagecount": 1000000})"));
  std::string empty = server.url("/empty?pg=3");
  EXPECT_TRUE(subject.collect_data(empty, Json()).empty());
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(log.has(Level::kInfo, "该页没有数据，停止翻页: " + empty));
}

TEST_F(CollectorFeedsTest, PgWithoutDigitsDoesNotLoop) {
  run::MacCmsCollector& subject = collector();
  std::string url = feed_url("?pg=&ac=list");
  Json page = {{"page", 1}, {"pagecount", 5}};
  subject._handle_pagination(url, page, Json(), 0);
  subject._handle_pagination(url, page, Json(), 0);
  EXPECT_EQ(queued().size(), 1u);
  EXPECT_TRUE(log.has(Level::kWarning, "下一页任务已在本次运行中添加过，不再重复添加: " + url));
}

TEST_F(CollectorFeedsTest, NextPageTakesTheFirstFittingSourcesSettings) {
  std::string first = feed_url("?ac=list");
  std::string second = feed_url("?ac=videolist");
  Json sources = Json::array({{{"url", first}, {"hours", 24}, {"remark", "一"}},
                              {{"url", second}, {"hours", 6}, {"use_proxy", true}}});
  server.serve(kFeedPath, json_reply(R"({"list": [{}], "page": 1, "pagecount": 2})"));
  collector(sources).collect_data(second, "二");
  std::vector<run::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].remark, "二");
  EXPECT_EQ(tasks[0].hours, 24);
}

TEST_F(CollectorFeedsTest, SourcesThatUseTheProxyGoThroughThePool) {
  proxy.serve(server.url("/proxied/feed"), json_reply(R"({"list": [{"vod_name": "经代理"}]})"));
  server.serve("/direct/feed", json_reply(R"({"list": [{"vod_name": "直连"}]})"));
  std::string proxied = server.url("/proxied/feed?ac=list");
  std::string direct = server.url("/direct/feed?ac=list");
  Json sources = Json::array({{{"url", proxied}, {"use_proxy", true}}, {{"url", direct}}});
  Json pool = {
      {"enabled", true},
      {"proxies", Json::array({"http://user:pw@127.0.0.1:" + std::to_string(proxy.port())})}};
  run::MacCmsCollector& subject = collector(sources, pool);

  EXPECT_EQ(subject.collect_data(proxied, Json())[0]["vod_name"], "经代理");
  EXPECT_EQ(subject.collect_data(direct, Json())[0]["vod_name"], "直连");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, proxied);
  EXPECT_EQ(proxy.requests()[0].header("Proxy-Authorization"), "Basic dXNlcjpwdw==");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/direct/feed");
  EXPECT_TRUE(log.has(Level::kDebug,
                      "使用代理: http://user:***@127.0.0.1:" + std::to_string(proxy.port())));
  EXPECT_TRUE(log.has(Level::kDebug, "不使用代理"));
}

TEST_F(CollectorFeedsTest, EmptyPoolSendsTheRequestDirect) {
  server.serve(kFeedPath, json_reply(R"({"list": [{"vod_name": "直连", "type_id": 1}]})"));
  std::string url = feed_url("?ac=list");
  run::MacCmsCollector& subject =
      collector(Json::array({{{"url", url}, {"use_proxy", true}}}), Json({{"enabled", true}}));
  EXPECT_EQ(subject.collect_data(url, Json()).size(), 1u);
  EXPECT_EQ(collection_messages(Level::kWarning),
            std::vector<std::string>{"无法获取可用代理，使用直连"});
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
