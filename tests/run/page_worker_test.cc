// One page's way through a worker: the feed read through the run's session
// from a server on 127.0.0.1, the pages after it queued, the items counted,
// validated, prepared once and handed to a recording sink.
#include "run/page_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "run/page_fetcher.h"
#include "source/browser_identity.h"
#include "support/category_mappings.h"
#include "support/fake_clock.h"
#include "support/feed_fixture.h"
#include "support/fixed_random.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::json_reply;

const char* const kFeedPath = "/api.php/provide/vod/";

// What reached the sink, in order; each record taken counts as a success,
// as it would once posted.
class RecordingSink : public run::RecordSink {
 public:
  void begin_run() override {}
  void refused(const process::Verdict& verdict, const source::PageContext& page) override {
    seen.push_back("refused " + verdict.reason + page.source_naming);
  }
  void unprepared(const std::string& title, const std::string&,
                  const source::PageContext& page) override {
    seen.push_back("unprepared " + title + page.source_naming);
  }
  bool take(process::Records& records, const source::PageContext& page) override {
    for (const process::Record& record : records) {
      seen.push_back("take " + record.fields().value("vod_name", "?") + page.source_naming);
      taken.push_back(record.fields());
      counters->add_success(page, 1, 0, 0);
    }
    return true;
  }
  bool posts() const override { return false; }

  report::Counters* counters = nullptr;
  std::vector<std::string> seen;
  std::vector<Json> taken;
};

// Whether each page reported done delivered a list, in order.
class RecordingEvents : public state::PageEvents {
 public:
  void page_done(const source::CollectTask&, bool delivered) override { ends.push_back(delivered); }
  std::vector<bool> ends;
};

// One task's page read as the fetch stage reads it, then posted by the worker.
struct OnePage {
  OnePage(const config::Settings& settings, const run::FetchParts& fetch_parts,
          const run::PageParts& parts)
      : fetcher(settings, fetch_parts), worker(settings, parts) {}

  run::PageFetcher fetcher;
  run::PageWorker worker;

  void handle(const source::CollectTask& task) {
    run::FetchedPage fetched = fetcher.fetch(task);
    worker.post(fetched);
  }
};

class PageWorkerTest : public ::testing::Test {
 protected:
  // The worker's parts over `sources`; `changes` go into the configuration.
  OnePage& worker(Json sources, const Json& changes = Json::object()) {
    Json config = {{"maccms_url", "http://127.0.0.1:9/"},
                   {"api_key", "key"},
                   {"collect_urls", std::move(sources)},
                   {"category_mapping", {{"电影", 1}}},
                   {"threads", 1}};
    config.update(changes);
    settings_ = config::read_settings(config);
    mapping_ = testing_support::mapping_of(R"({"电影": 1})");
    mask_.emplace(settings_.api_key, true);
    events = RecordingEvents();
    counters.emplace();
    sink = RecordingSink();
    sink.counters = &*counters;
    console_.emplace(
        out, [](int) {}, true);
    pool_ =
        std::make_unique<source::ProxyPool>(settings_.proxy_pool, clock, net::default_transport());
    session_ = std::make_unique<net::HttpSession>(net::default_transport(), net::Headers{},
                                                  net::RetryPolicy{}, clock);
    scheduler_.emplace(settings_.sources, settings_.max_pages, 1);
    feeds_.emplace(*session_, *pool_, settings_.proxy_pool_enabled, settings_.feed_timeout, random);
    worker_.emplace(
        settings_, run::FetchParts{*scheduler_, *feeds_, *mask_, clock, random, stop_},
        run::PageParts{*scheduler_, sink, *counters, *console_, mapping_, stop_, &events});
    return *worker_;
  }

  std::string feed_url(const std::string& query) const { return server.url(kFeedPath + query); }

  // A worker of one source with a remark, whose pages are prepared before
  // validation.
  OnePage& remarked_worker() {
    return worker(Json::array({{{"url", server.url("/")}, {"remark", "备注"}}}),
                  {{"enable_name_mapping", false}});
  }
  // The records logged while `subject` handles the page at `path`.
  std::vector<testing_support::LogRecord> handled(OnePage& subject, const std::string& path) {
    std::size_t before = log.records().size();
    subject.handle(source::CollectTask{server.url(path), 0});
    std::vector<testing_support::LogRecord> records = log.records();
    return {records.begin() + static_cast<long>(before), records.end()};
  }

  std::vector<source::CollectTask> queued() {
    std::vector<source::CollectTask> tasks;
    while (auto task = scheduler_->take(std::chrono::milliseconds(0))) tasks.push_back(*task);
    return tasks;
  }

  // Messages at `level` from the first "开始采集" on.
  std::vector<std::string> page_messages(Level level) const {
    std::vector<testing_support::LogRecord> records = log.records();
    auto start = std::find_if(records.begin(), records.end(), [](const auto& record) {
      return record.message.rfind("开始采集: ", 0) == 0;
    });
    std::vector<std::string> messages;
    for (auto it = start; it != records.end(); ++it) {
      if (it->level == level) messages.push_back(it->message);
    }
    return messages;
  }

  testing_support::LogCapture log;
  testing_support::FakeClock clock;
  testing_support::FixedRandom random;
  testing_support::TestServer server;
  testing_support::TestServer proxy;  // outlives the session's open connections
  std::ostringstream out;
  RecordingSink sink;
  RecordingEvents events;
  std::optional<report::Counters> counters;  // new with each worker

 private:
  config::Settings settings_;
  process::CategoryMapping mapping_;
  std::optional<cms::SecretMask> mask_;
  run::RunStop stop_;
  std::optional<report::Console> console_;
  std::unique_ptr<source::ProxyPool> pool_;
  std::unique_ptr<net::HttpSession> session_;
  std::optional<run::PageScheduler> scheduler_;
  std::optional<run::FeedReader> feeds_;
  std::optional<OnePage> worker_;
};

TEST_F(PageWorkerTest, CapturedPageReachesTheSinkAndQueuesTheNextPage) {
  server.serve(kFeedPath, feed_fixture::reply("provide_list_pg1"));
  std::string url = feed_url("?ac=list");
  worker(Json::array({{{"url", url}, {"hours", 24}}})).handle(source::CollectTask{url, 0});

  std::string requested = url + "&h=24";
  EXPECT_EQ(counters->snapshot().collected, 20);
  // A list page carries no play links: validation refuses every record.
  EXPECT_EQ(sink.seen.size(), 20u);
  EXPECT_EQ(counters->snapshot().filtered, 20);
  ASSERT_EQ(server.requests().size(), 1u);
  testing_support::RecordedRequest request = server.requests()[0];
  EXPECT_EQ(request.target, std::string(kFeedPath) + "?ac=list&h=24");
  EXPECT_EQ(request.header("User-Agent"), source::kUserAgents[0]);
  EXPECT_EQ(request.header("Referer"), "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(request.header("Accept"), "application/json, text/plain, */*");
  EXPECT_EQ(request.header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8");

  std::vector<source::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].url, requested + "&pg=2");
  EXPECT_EQ(tasks[0].source, 0u);

  std::vector<std::string> info = page_messages(Level::kInfo);
  ASSERT_GE(info.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 3),
            (std::vector<std::string>{"开始采集: " + requested, "检测到分类名称: 喜剧片",
                                      "成功采集 20 条数据"}));
  std::vector<std::string> debug = page_messages(Level::kDebug);
  ASSERT_GE(debug.size(), 7u);
  EXPECT_EQ(debug[0], "不使用代理");
  EXPECT_EQ(debug[1], "请求URL: " + requested);
  EXPECT_EQ(debug[3], "检测到JSON格式响应");
  EXPECT_EQ(debug[4].rfind("从API响应中提取到分类信息: [{'type_id': 1", 0), 0u) << debug[4];
  EXPECT_EQ(debug[5].rfind(R"(数据样例 (第一条): {"vod_id": 1, "vod_name": "星河奇缘")", 0), 0u)
      << debug[5];
  EXPECT_TRUE(log.has(Level::kDebug, "添加下一页任务: " + requested + "&pg=2 (第2页 / 共3页)"));
  std::map<std::size_t, report::SourceFigures> sources = counters->sources();
  EXPECT_EQ(sources[0].pages, 1);
  EXPECT_EQ(sources[0].pages_failed, 0);
}

TEST_F(PageWorkerTest, FailedPagesGiveNoItemsAndNoNextPage) {
  testing_support::Reply missing;
  missing.status = 404;
  server.serve("/missing", missing);
  server.serve("/closed", feed_fixture::reply("provide_closed"));
  server.serve("/blank-xml", json_reply("\n<?xml version=\"1.0\"?><rss><list/></rss>"));
  server.serve(
      "/xml-without-list",
      json_reply(R"(<?xml version="1.0"?><rss><class><ty id="1">电影</ty></class></rss>)"));
  server.serve("/list-null", json_reply(R"({"list": null, "pagecount": 3})"));
  server.serve("/data-null", json_reply(R"({"data": null, "pagecount": 3})"));
  server.serve("/list-then-data-null",
               json_reply(R"({"list": [{"vod_name": "甲", "type_id": 1}], "data": null})"));
  server.serve("/page-text",
               json_reply(R"({"list": [{"type_id": 1}], "page": "一", "pagecount": 10})"));
  struct Case {
    const char* path;
    Level level;
    const char* message;  // the start of the record that ends the page
  } cases[] = {
      {"/missing", Level::kError, "请求失败，状态码: 404"},
      {"/closed", Level::kError, "来源 备注 的 vod 接口未开启(站点返回 closed)"},
      {"/blank-xml", Level::kError, "XML解析失败: 第 2 行第 0 列: XML声明不在文本开头"},
      {"/xml-without-list", Level::kWarning, "未从响应中提取到有效数据列表"},
      {"/list-null", Level::kWarning, "未从响应中提取到有效数据列表"},
      {"/data-null", Level::kError, "采集数据异常: "},
      {"/list-then-data-null", Level::kError, "采集数据异常: "},
      {"/page-text", Level::kError, "采集数据异常: 页面的 'page' 应为数字"},
  };
  OnePage& subject = remarked_worker();
  for (const auto& c : cases) {
    std::vector<testing_support::LogRecord> records = handled(subject, c.path);
    auto ending = std::find_if(records.begin(), records.end(),
                               [](const auto& r) { return r.level >= Level::kWarning; });
    ASSERT_NE(ending, records.end()) << c.path;
    EXPECT_EQ(ending->level, c.level) << c.path;
    EXPECT_EQ(ending->message.rfind(c.message, 0), 0u) << ending->message;
    EXPECT_TRUE(log.has(Level::kWarning, "从 " + server.url(c.path) + " 没有采集到有效数据"))
        << c.path;
  }
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(counters->snapshot().collected, 0);
  EXPECT_EQ(counters->sources()[0].pages_failed, 8);
  EXPECT_EQ(counters->sources()[0].pages_empty, 0);
  EXPECT_EQ(events.ends, std::vector<bool>(8, false));
  EXPECT_TRUE(sink.seen.empty());
}

// A feed with nothing in its window answers with an empty list: the page is
// done without records, paging ends there, and nothing about it is a failure.
TEST_F(PageWorkerTest, AnEmptyListIsADeliveredPageWithoutRecords) {
  server.serve("/window-json", feed_fixture::reply("provide_videolist_h1_empty"));
  server.serve("/window-xml", feed_fixture::reply("provide_videolist_xml_h1_empty"));
  server.serve("/past-end", feed_fixture::reply("provide_list_pg99"));
  server.serve("/list-first",
               json_reply(R"({"list": [], "videos": [{"vod_name": "甲"}], "pagecount": 3})"));
  server.serve("/bare", json_reply(R"({"list": []})"));
  struct Case {
    const char* path;
    const char* position;  // what the INFO line says of the page
  } cases[] = {
      {"/window-json", " (第1页 / 共0页)"},
      {"/window-xml", " (第1页 / 共0页)"},
      {"/past-end", " (第99页 / 共3页)"},
      {"/list-first", " (第1页 / 共3页)"},
      {"/bare", ""},
  };
  OnePage& subject = remarked_worker();
  for (const auto& c : cases) {
    std::vector<testing_support::LogRecord> records = handled(subject, c.path);
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const auto& r) {
      return r.level >= Level::kWarning;
    })) << c.path;
    EXPECT_TRUE(
        log.has(Level::kInfo, "本页没有数据" + std::string(c.position) + ": " + server.url(c.path)))
        << c.path;
  }
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(counters->snapshot().collected, 0);
  report::SourceFigures figures = counters->sources()[0];
  EXPECT_EQ(figures.pages, 5);
  EXPECT_EQ(figures.pages_failed, 0);
  EXPECT_EQ(figures.pages_empty, 5);
  EXPECT_EQ(events.ends, std::vector<bool>(5, true));
  EXPECT_TRUE(sink.seen.empty());
}

TEST_F(PageWorkerTest, XmlFeedsArePagedByTheirListAttributes) {
  server.serve(kFeedPath, feed_fixture::reply("provide_videolist_xml_pg2"));
  worker(Json::array({Json::object()}))
      .handle(source::CollectTask{feed_url("?ac=videolist&at=xml&pg=2"), 0});
  EXPECT_EQ(counters->snapshot().collected, 3);
  std::vector<source::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].url, feed_url("?ac=videolist&at=xml&pg=3"));
}

TEST_F(PageWorkerTest, EachRecordEndsOnceInTheSinkWithItsSourceNamed) {
  const Json play = "第01集$http://v.test/1.m3u8";
  Json list = Json::array(
      {{{"vod_name", "甲"}, {"type_name", "电影"}, {"vod_remarks", "甲站"}, {"vod_play_url", play}},
       {{"vod_name", ""}, {"vod_play_url", play}},
       // A number where a name belongs passes validation but not preparation.
       {{"vod_name", "乙"}, {"type_name", 123}, {"type_id", 5}, {"vod_play_url", play}},
       {{"vod_name", "丙"}, {"type_name", "电影"}, {"vod_play_url", play}}});
  server.serve("/feed", json_reply(Json{{"list", list}}.dump()));
  for (Json remark : {Json(), Json("甲")}) {
    SCOPED_TRACE(remark.dump());
    testing_support::LogCapture page_log;
    std::string url = server.url("/feed");
    worker(Json::array({{{"url", url}, {"remark", remark}}})).handle(source::CollectTask{url, 0});
    std::string naming = remark.is_null() ? " [来源: " + url + "]" : " [来源: 甲]";
    ASSERT_EQ(sink.seen.size(), 4u);
    EXPECT_EQ(sink.seen[0].rfind("refused ", 0), 0u) << sink.seen[0];
    EXPECT_EQ(sink.seen[1], "unprepared 乙" + naming);
    EXPECT_EQ(sink.seen[2], "take 甲" + naming);
    EXPECT_EQ(sink.seen[3], "take 丙" + naming);
    // The remark is appended once, although the record's own remark contains it.
    EXPECT_EQ(sink.taken[0]["vod_remarks"], remark.is_null() ? "甲站" : "甲站 - 甲");
    EXPECT_EQ(sink.taken[1]["type_id"], 1);
    EXPECT_EQ(page_log.count(Level::kInfo,
                             "处理完成 " + std::string(remark.is_null() ? "3" : "4") + " 条数据"),
              1);
    EXPECT_TRUE(page_log.has_containing(Level::kError, "第 2 条数据处理异常: "));
    report::Totals totals = counters->snapshot();
    EXPECT_EQ(totals.collected, 4);
    EXPECT_EQ(totals.filtered, 1);
    EXPECT_EQ(totals.failed, 1);
    EXPECT_EQ(counters->counted().failed.kept.at(0).page_url, url);
  }
}

TEST_F(PageWorkerTest, SourcesThatUseTheProxyGoThroughThePool) {
  proxy.serve(server.url("/proxied/feed"), json_reply(R"({"list": [{"vod_name": "经代理"}]})"));
  server.serve("/direct/feed", json_reply(R"({"list": [{"vod_name": "直连"}]})"));
  std::string proxied = server.url("/proxied/feed?ac=list");
  std::string direct = server.url("/direct/feed?ac=list");
  Json sources = Json::array({{{"url", proxied}, {"use_proxy", true}}, {{"url", direct}}});
  Json pool = {
      {"enabled", true},
      {"proxies", Json::array({"http://user:pw@127.0.0.1:" + std::to_string(proxy.port())})}};
  OnePage& subject = worker(sources, {{"proxy_pool", pool}});

  subject.handle(source::CollectTask{proxied, 0});
  subject.handle(source::CollectTask{direct, 1});
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, proxied);
  EXPECT_EQ(proxy.requests()[0].header("Proxy-Authorization"), "Basic dXNlcjpwdw==");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/direct/feed");
  EXPECT_TRUE(log.has(Level::kDebug,
                      "使用代理: http://user:***@127.0.0.1:" + std::to_string(proxy.port())));
  EXPECT_TRUE(log.has(Level::kDebug, "不使用代理"));
  EXPECT_EQ(counters->snapshot().collected, 2);
}

TEST_F(PageWorkerTest, EmptyPoolSendsTheRequestDirect) {
  server.serve(kFeedPath, json_reply(R"({"list": [{"vod_name": "直连", "type_id": 1}]})"));
  std::string url = feed_url("?ac=list");
  worker(Json::array({{{"url", url}, {"use_proxy", true}}}), {{"proxy_pool", {{"enabled", true}}}})
      .handle(source::CollectTask{url, 0});
  EXPECT_EQ(page_messages(Level::kWarning).front(), "无法获取可用代理，使用直连");
  EXPECT_EQ(log.count(Level::kWarning, "无法获取可用代理，使用直连"), 1);
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
