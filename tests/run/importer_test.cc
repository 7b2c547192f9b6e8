// The receive-API import against a receive API served on
// 127.0.0.1; pauses go through a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "cms/form_encoding.h"
#include "common/json.h"
#include "common/logger.h"
#include "common/text.h"
#include "net/http.h"
#include "run/importer_rig.h"
#include "support/demo_site.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/maccms_fixtures.h"
#include "support/stderr_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::DemoSite;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::RecordedRequest;
using testing_support::Reply;
using testing_support::reply;
using testing_support::TestServer;

// Path that video records are posted to below maccms_url. The scripted replies and posts() both
// use it, so other kinds, which go to paths of their own, don't show up there.
constexpr const char* kEndpoint = "/api.php/receive/vod";
// Letters and digits only, so URL-encoding leaves it unchanged and a test can compare it directly
// with the posted pass field, even when values are encoded twice.
constexpr const char* kApiKey = "PeerPass20240601";

// Takes the fixture's name without its ".body" ending. The status is 200 even for a refusal such
// as receive_wrong_pass, because the site reports that in the body.
Reply fixture_reply(const std::string& name) {
  return reply(200, maccms_fixtures::read_fixture(name + ".body"));
}

// Every record has the same vod_id, so tests tell records apart by name, which is also part of the
// play address. `type_id` is a Json rather than an int so that a test can pass text such as "abc".
Json movie(const std::string& name, Json type_id = 1) {
  return {{"vod_id", 7},
          {"vod_name", name},
          {"type_id", type_id},
          {"type_name", "电影"},
          {"vod_remarks", "HD"},
          {"vod_play_from", "m3u8"},
          {"vod_play_url", "正片$https://v.example.test/" + name + ".m3u8"}};
}

// The five run totals as one comparable value. Tests fill it by position, so the field order
// matters: {3, 1, 1, 1, 1} is three successes, made up of one insert, one update and one unchanged
// record, plus one failure.
struct Totals {
  std::int64_t success, inserted, updated, unchanged, failed;
  bool operator==(const Totals&) const = default;
};

// Lets a failed EXPECT_EQ print the figures by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Totals& t) {
  return os << "{success " << t.success << ", inserted " << t.inserted << ", updated " << t.updated
            << ", unchanged " << t.unchanged << ", failed " << t.failed << "}";
}

// Holds the server, clock, output and log capture that a test shares with the rig it builds
// through make(). Tests that loop over cases often create their own set instead, so that counts
// from one case don't run into the next.
class ImportTest : public ::testing::Test {
 protected:
  // Keys in `changes` replace the defaults, so a test names only what it varies. The two delays
  // are equal, which makes the pause exactly 1.5 s and lets recorded sleeps be compared by value.
  Json config(const Json& changes = Json::object()) {
    Json document = {{"maccms_url", server.url("/")},
                     {"api_key", kApiKey},
                     {"check_update", false},
                     {"show_ad", false},
                     {"min_request_delay", 1.5},
                     {"max_request_delay", 1.5},
                     {"request_timeout", 5},
                     {"logging", {{"level", "DEBUG"}}},
                     // One attempt per post here; retries have tests of their own.
                     {"post_retries", 0}};
    document.update(changes);
    return document;
  }

  // A second call destroys the previous rig, so a reference returned earlier must not be used
  // after it. The new rig starts with its own counters at zero.
  run_testing::ImporterRig& make(const Json& document) {
    collector = std::make_unique<run_testing::ImporterRig>(document, out, clock);
    return *collector;
  }

  // Reads the rig of the latest make() call, which must therefore have happened. The importer's
  // no_update figure becomes `unchanged` here.
  Totals totals() const {
    report::Totals t = collector->totals();
    return {t.success, t.inserted, t.updated, t.no_update, t.failed};
  }

  // Sees only what reached the fixture's own server. Tests that start a separate site have to
  // query that one.
  std::vector<RecordedRequest> posts() const { return server.requests_to(kEndpoint); }

  LogCapture capture;
  FakeClock clock;
  std::ostringstream out;
  TestServer server;
  // Declared last so that it is destroyed first: the rig works with `out` and `clock` by
  // reference, and both have to outlive it.
  std::unique_ptr<run_testing::ImporterRig> collector;
};

TEST_F(ImportTest, CountsEveryReplyEchoesItsMessageAndPausesAfterEach) {
  server.script(
      kEndpoint,
      {fixture_reply("receive_insert"), fixture_reply("receive_update_new_episode_and_remarks"),
       fixture_reply("receive_same_again"), fixture_reply("receive_wrong_pass")});
  auto& c = make(config());
  Json items = {movie("甲"), movie("乙"), movie("丙"), movie("丁")};
  c.import_page(items);

  // The refused fourth record is the single failure. The other three all count as successes,
  // including the one that changed nothing on the site.
  EXPECT_EQ(totals(), (Totals{3, 1, 1, 1, 1}));
  EXPECT_EQ(out.str(), "新加入库，成功ok。\n播放组(m3u8)，更新ok。\n无需更新。\n非法使用err\n");
  // Four records give four pauses: a refusal is followed by one as well, and so is the last record
  // of the page.
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{1.5, 1.5, 1.5, 1.5}));
  EXPECT_TRUE(capture.has(Level::kInfo, "开始导入 4 条数据到苹果CMS"));
  EXPECT_TRUE(capture.has(Level::kError, "'丁' 导入失败: 非法使用err"));
  EXPECT_TRUE(capture.has(
      Level::kInfo, "导入完成: 总计 4 条数据，成功 3 条，失败 1 条(全局失败: 1 条)，过滤 0 条"));
}

// `post_pause`, when set, is the pause after each record in place of the
// request delays (1.5 s here).
TEST_F(ImportTest, PostPauseIsThePauseAfterEachRecord) {
  server.serve(kEndpoint, fixture_reply("receive_insert"));
  // Spelling out std::pair for the first entry fixes the list's element type, so the second can be
  // a plain braced pair. A pause of zero is still requested from the clock, hence the expected 0.0
  // entries rather than an empty list.
  for (const auto& [pause, expected] : {std::pair{Json{0.25, 0.25}, 0.25}, {Json{0, 0}, 0.0}}) {
    FakeClock case_clock;
    run_testing::ImporterRig rig(config({{"post_pause", pause}}), out, case_clock);
    Json items = {movie("甲"), movie("乙")};
    rig.import_page(items);
    EXPECT_EQ(case_clock.sleeps(), (std::vector<double>{expected, expected})) << pause.dump();
  }
}

TEST_F(ImportTest, DataCountsAddUpAndTheSummaryShowsRunTotals) {
  // Replies are used in order across both pages: the first two fail the earlier page, and the last
  // three belong to the second page.
  server.script(kEndpoint,
                {reply(500, "Internal Error"), reply(500, "Internal Error"),
                 reply(200, R"({"code":1,"msg":"ok","data":{"total":3,"insert":1,"update":1}})"),
                 reply(200, "入库成功，共 2 条数据，插入 2 条"), reply(500, "Internal Error")});
  auto& c = make(config());
  Json earlier_page = {movie("旧一"), movie("旧二")};
  c.import_page(earlier_page);
  Json items = {movie("甲"), movie("乙"), movie("丙")};
  c.import_page(items);

  // Success counts records, not the totals inside replies: two here. Inserts are 1 from the JSON
  // data plus 2 from the text reply, giving 3. Unchanged is what the JSON total leaves over, 3 - 1
  // - 1 = 1. Failures are 2 from the earlier page plus 1 from this one.
  EXPECT_EQ(totals(), (Totals{2, 3, 1, 1, 3}));
  // Only the JSON reply's msg is echoed; the plain-text success adds nothing to the output.
  EXPECT_EQ(out.str(), "ok\n");
  EXPECT_EQ(clock.sleeps().size(), 5u);
  // The first failure figure covers this page alone, while the one in brackets covers the run so
  // far, including the two failures of the earlier page.
  EXPECT_TRUE(capture.has(
      Level::kInfo, "导入完成: 总计 3 条数据，成功 2 条，失败 1 条(全局失败: 3 条)，过滤 0 条"));
}

TEST_F(ImportTest, FormCarriesTheCapturedFieldsInOrder) {
  server.serve(kEndpoint, fixture_reply("receive_insert"));
  auto& c = make(config());
  // Json::array makes the one-record list explicit; braces around a single Json could be taken as
  // a copy of the record itself.
  Json items = Json::array({movie("新剧甲")});
  c.import_page(items);

  ASSERT_EQ(posts().size(), 1u);
  cms::Form sent = maccms_fixtures::decode_body(posts()[0].body);
  cms::Form captured = maccms_fixtures::request_fields("receive_insert");
  ASSERT_EQ(sent.size(), captured.size());
  // Only names and their order are compared, since the captured request was made for another
  // record's values. The size check above keeps the indexing within both forms.
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].first, captured[i].first);
  EXPECT_EQ(posts()[0].param("pass"), kApiKey);
  EXPECT_EQ(posts()[0].param("vod_name"), "新剧甲");
  EXPECT_EQ(posts()[0].param("type_id"), "1");
  EXPECT_EQ(posts()[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(ImportTest, ValuesReachTheSiteIntactUnlessDoubleEncodingIsOff) {
  const std::string name = "C++入门 100%好看";
  const std::string play = "正片$https://example.test/rg/a%20b.m3u8?x=1+2&z=50%";
  // With double encoding off, the stored text has been decoded once too often: each "+" becomes a
  // space and "%20" becomes a space. The "%" in "100%好看" and the one after "50" survive, because
  // no two hex digits follow them.
  struct Case {
    Json setting;  // form_double_encode; null: missing
    std::string stored_name;
    std::string stored_play;
  } cases[] = {
      {Json(), name, play},
      {Json(true), name, play},
      {Json(false), "C  入门 100%好看", "正片$https://example.test/rg/a b.m3u8?x=1 2&z=50%"},
  };
  for (const auto& c : cases) {
    TestServer site;
    site.serve(kEndpoint, fixture_reply("receive_encoding_plus_percent_emoji"));
    Json changes = {{"maccms_url", site.url("/")}};
    // A null setting leaves the key out altogether, which checks that the default behaves like
    // true.
    if (!c.setting.is_null()) changes["form_double_encode"] = c.setting;
    Json item = movie(name);
    item["vod_play_url"] = play;
    Json items = Json::array({item});
    make(config(changes)).import_page(items);

    auto requests = site.requests_to(kEndpoint);
    ASSERT_EQ(requests.size(), 1u);
    cms::Form stored = maccms_fixtures::as_stored(maccms_fixtures::decode_body(requests[0].body));
    // 7 and 21 are the positions of vod_name and vod_play_url in the posted form. Adding or moving
    // a field ahead of them means changing these indexes.
    EXPECT_EQ(stored[7].second, c.stored_name) << c.setting;
    EXPECT_EQ(stored[21].second, c.stored_play) << c.setting;
  }
}

TEST_F(ImportTest, EachBadReplyEndsItsItemAsOneFailureOrSuccess) {
  // Carries a Location header to show that the redirect is not followed: the record fails with
  // status 302 itself.
  Reply redirect = reply(302, "");
  redirect.headers = {{"Location", "/login"}};
  Reply dropped = reply(200, "");
  dropped.drop = true;
  // The site's whole answer, then the connection ends before the promised length.
  Reply cut_short = reply(200, R"({"code":1,"msg":"新加入库，成功ok。"})");
  // The promise exceeds the body by 100 bytes, yet the JSON that did arrive is complete, so the
  // record counts as a success.
  cut_short.promised_length = cut_short.body.size() + 100;
  // Replies that can be judged, including error statuses and unreadable text, are followed by a
  // pause. Replies whose JSON has the wrong shape, and broken connections, end in an exception and
  // skip it. The message is echoed before the data is read, so "data null" and "text total" print
  // theirs and then still fail.
  struct Case {
    const char* label;
    Reply answer;
    bool success;
    const char* error;  // the ERROR record's beginning; "" for none
    bool paused;
    const char* echoed;
  } cases[] = {
      {"status 500", reply(500, "oops"), false, "'片名' 导入失败，HTTP状态码: 500", true, ""},
      {"status 302", redirect, false, "'片名' 导入失败，HTTP状态码: 302", true, ""},
      {"JSON array", reply(200, R"([{"code":1}])"), false, "第 1 条数据导入异常: ", false, ""},
      {"data null", reply(200, R"({"code":1,"msg":"新加入库","data":null})"), false,
       "第 1 条数据导入异常: ", false, "新加入库\n"},
      {"text total", reply(200, R"({"code":1,"msg":"ok","data":{"total":"1"}})"), false,
       "第 1 条数据导入异常: ", false, "ok\n"},
      {"msg null", reply(200, R"({"code":3,"msg":null})"), false, "第 1 条数据导入异常: ", false,
       "None\n"},
      {"empty body", reply(200, ""), false, "'片名' 导入失败: ", true, ""},
      {"HTML error page", reply(200, "<h1>系统错误</h1>"), false,
       "'片名' 导入失败: <h1>系统错误</h1>", true, ""},
      {"GBK declared",
       reply(200, "{\"code\":1,\"msg\":\"\xd0\xc2\xbc\xd3\xc8\xeb\xbf\xe2\"}",
             "text/html; charset=gbk"),
       true, "", true, "新加入库\n"},
      {"GBK undeclared", reply(200, "\xd0\xc2\xbc\xd3\xc8\xeb\xbf\xe2", "text/html"), false,
       "'片名' 导入失败: ", true, ""},
      {"connection reset", dropped, false, "第 1 条数据导入请求异常: ", false, ""},
      {"whole answer cut short", cut_short, true, "", true, "新加入库，成功ok。\n"},
  };
  for (const auto& c : cases) {
    TestServer site;
    site.serve(kEndpoint, c.answer);
    LogCapture records;
    FakeClock case_clock;
    std::ostringstream case_out;
    run_testing::ImporterRig importer(
        config({{"maccms_url", site.url("/")}, {"request_timeout", 0.5}}), case_out, case_clock);
    Json items = Json::array({movie("片名")});
    importer.import_page(items);

    EXPECT_EQ(importer.totals().success, c.success ? 1 : 0) << c.label;
    EXPECT_EQ(importer.totals().failed, c.success ? 0 : 1) << c.label;
    auto errors = records.messages(Level::kError);
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1u) << c.label;
      // rfind with position 0 tests for a prefix. The rest of the line may be exception text,
      // which is deliberately not pinned down.
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.label << ": " << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << c.label;
    }
    EXPECT_EQ(case_clock.sleeps().size(), c.paused ? 1u : 0u) << c.label;
    EXPECT_EQ(case_out.str(), c.echoed) << c.label;
    EXPECT_TRUE(records.has_containing(Level::kInfo,
                                       c.success ? "成功 1 条，失败 0 条" : "成功 0 条，失败 1 条"))
        << c.label;
  }
}

// A page's forms are built before its first post; each record's lines still
// come at its own turn, between the reply lines of the records around it.
TEST_F(ImportTest, EachRecordLogsItsLinesAtItsTurn) {
  // Two replies are enough for three records, because the middle one never gets as far as a post.
  server.script(kEndpoint, {fixture_reply("receive_insert"), fixture_reply("receive_insert")});
  auto& c = make(config());
  Json unreadable = movie("乙");
  // A number where the form needs text makes building this record's form fail. That happens before
  // the first post, but must be logged only at the second record's turn.
  unreadable["vod_tag"] = 5;
  Json items = {movie("甲"), unreadable, movie("丙")};
  c.import_page(items);

  std::vector<std::string> order;
  for (const auto& record : capture.records()) {
    // Keeps just the line that opens a record and the line that ends it, so unrelated log lines
    // can't disturb the expected order.
    for (const char* kind : {"导入数据前检查分类ID", "苹果CMS响应", "第 2 条数据导入异常"}) {
      if (record.message.starts_with(kind)) order.push_back(record.message);
    }
  }
  using testing::StartsWith;
  EXPECT_THAT(order,
              testing::ElementsAre(
                  StartsWith("导入数据前检查分类ID: 《甲》"), StartsWith("苹果CMS响应"),
                  StartsWith("导入数据前检查分类ID: 《乙》"), StartsWith("第 2 条数据导入异常"),
                  StartsWith("导入数据前检查分类ID: 《丙》"), StartsWith("苹果CMS响应")));
  EXPECT_EQ(totals(), (Totals{2, 2, 0, 0, 1}));
  // The rig puts back what the import leaves of the list, and nothing is left, not even the record
  // that failed.
  EXPECT_TRUE(items.empty());
}

// Lines are kept to be written together, but never across a wait: when a
// post goes out, its record's first lines and the reply lines before it
// have been written, with a pause after each reply and with none.
TEST_F(ImportTest, LinesAreWrittenBeforeEachPostWaits) {
  for (double pause : {1.5, 0.0}) {
    testing_support::StderrCapture written;
    // With the sink cleared, log lines go to stderr, where `written` can read them.
    common::Logger::instance().set_sink({});
    std::vector<std::string> before_post;
    // Runs while the importer is waiting for its reply, so the snapshot holds exactly what had
    // been written when the post went out. It captures this pass's locals by reference; the next
    // pass installs its own handler before posting.
    server.on(kEndpoint, [&](const RecordedRequest&) {
      before_post.push_back(written.so_far());
      return fixture_reply("receive_insert");
    });
    auto& c = make(config({{"min_request_delay", pause}, {"max_request_delay", pause}}));
    Json items = {movie("甲"), movie("乙")};
    c.import_page(items);

    ASSERT_EQ(before_post.size(), 2u) << pause;
    EXPECT_TRUE(common::contains(before_post[0], "导入数据前检查分类ID: 《甲》")) << pause;
    EXPECT_TRUE(common::contains(before_post[1], "'甲' 接口返回消息")) << pause;
    EXPECT_TRUE(common::contains(before_post[1], "导入数据前检查分类ID: 《乙》")) << pause;
    EXPECT_TRUE(common::contains(written.so_far(), "导入完成")) << pause;
    EXPECT_EQ(totals(), (Totals{2, 2, 0, 0, 0})) << pause;
  }
}

TEST_F(ImportTest, FailuresNameTheRecordAndThePagesSource) {
  server.script(kEndpoint, {reply(500, "oops"), reply(200, R"([{"code":1}])")});
  auto& c = make(config());
  // The page must be set before the import, which takes the source number, address and label from
  // it. The label is appended to log lines as it stands, so its leading space is needed.
  c.page = source::PageContext{3, "http://feed.test/?pg=2", " [来源: 站C]"};
  Json items = {movie("甲"), movie("乙")};
  c.import_page(items);

  EXPECT_TRUE(capture.has(Level::kError, "'甲' 导入失败，HTTP状态码: 500 [来源: 站C]"));
  std::vector<std::string> errors = capture.messages(Level::kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].rfind("第 2 条数据导入异常: ", 0), 0u) << errors[1];
  EXPECT_TRUE(errors[1].ends_with(" - 《乙》 [来源: 站C]")) << errors[1];
  report::FailedRecords failed = c.counters().counted().failed;
  ASSERT_EQ(failed.kept.size(), 2u);
  EXPECT_EQ(failed.kept[0].source, 3u);
  EXPECT_EQ(failed.kept[0].page_url, "http://feed.test/?pg=2");
  // Totals per source are keyed by the source number from the page, 3 here, and not by the order
  // in which sources appear.
  EXPECT_EQ(c.counters().sources().at(3).totals.failed, 2);
}

TEST_F(ImportTest, ReplySlowerThanTheTimeoutIsARequestFailure) {
  // Silent for longer than the read time-out.
  Reply slow = reply(200, R"({"code":1,"msg":"新加入库，成功ok。"})");
  // 600 ms against the 0.2 s limit set below leaves a wide margin, so the time-out comes first
  // even on a slow machine.
  slow.delay_ms = 600;
  server.serve(kEndpoint, slow);
  auto& c = make(config({{"request_timeout", 0.2}}));
  Json items = Json::array({movie("甲")});
  c.import_page(items);

  EXPECT_EQ(totals(), (Totals{0, 0, 0, 0, 1}));
  EXPECT_TRUE(capture.has_containing(Level::kError, "第 1 条数据导入请求异常: "));
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_EQ(out.str(), "");
}

TEST_F(ImportTest, RefusedConnectionFailsEveryItemWithoutPausing) {
  int closed_port = 0;
  {
    // Started only to obtain a port number. The server is gone at the end of this block, so
    // nothing listens there when the import connects.
    TestServer gone;
    closed_port = gone.port();
  }
  auto& c = make(config({{"maccms_url", "http://127.0.0.1:" + std::to_string(closed_port) + "/"}}));
  Json items = {movie("甲"), movie("乙")};
  c.import_page(items);

  EXPECT_EQ(totals(), (Totals{0, 0, 0, 0, 2}));
  EXPECT_TRUE(clock.sleeps().empty());
  // An error for the second record shows that a refused connection doesn't end the page: each
  // record is still tried.
  EXPECT_TRUE(capture.has_containing(Level::kError, "第 2 条数据导入请求异常: "));
  EXPECT_TRUE(capture.has(
      Level::kInfo, "导入完成: 总计 2 条数据，成功 0 条，失败 2 条(全局失败: 2 条)，过滤 0 条"));
}

TEST_F(ImportTest, MissingSiteUrlFailsEveryRecordOfThePageAtOnce) {
  auto& c = make(config({{"maccms_url", ""}}));
  Json items = {movie("甲"), movie("乙")};
  c.import_page(items);

  // One error line stands for the whole page although both records count as failed. No summary
  // follows either, because the import stops before its posting loop.
  EXPECT_EQ(capture.count(Level::kError, "苹果CMS URL未配置"), 1);
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(totals(), (Totals{0, 0, 0, 0, 2}));
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_FALSE(capture.has_containing(Level::kInfo, "导入完成"));
}

TEST_F(ImportTest, EmptyListIsOnlyWarnedAbout) {
  auto& c = make(config());
  Json items = Json::array();
  c.import_page(items);
  EXPECT_TRUE(capture.has(Level::kWarning, "没有可导入的数据"));
  EXPECT_FALSE(capture.has_containing(Level::kInfo, "开始导入"));
}

TEST_F(ImportTest, TypeIdIsRemappedByNameThenConverted) {
  server.serve(kEndpoint, fixture_reply("receive_insert"));
  auto& c = make(config({{"enable_name_mapping", true},
                         {"default_type_id", 7},
                         {"category_mapping", {{"电影", 1}}}}));
  Json documentary = movie("乙", 3);
  documentary["type_name"] = "纪录片";
  Json unnamed = movie("丙", "abc");
  unnamed.erase("type_name");
  // 甲 has a mapped name, so 99 becomes 1. 乙 has a name outside the mapping, so its own 3 gives way
  // to the default 7. 丙 has no name to map and keeps "abc", which can't be converted and becomes
  // 0.
  Json items = {movie("甲", 99), documentary, unnamed};
  c.import_page(items);

  auto requests = posts();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].param("type_id"), "1");
  EXPECT_EQ(requests[1].param("type_id"), "7");
  EXPECT_EQ(requests[2].param("type_id"), "0");
  EXPECT_TRUE(capture.has(Level::kInfo, "找到分类映射: 电影 -> 1"));
  EXPECT_TRUE(capture.has(Level::kInfo, "未找到分类映射，使用默认ID: 7"));
  EXPECT_TRUE(capture.has(Level::kWarning, "最终type_id无法转换为整数: abc, 使用默认值0 - 《丙》"));
  EXPECT_TRUE(capture.has(Level::kInfo, "最终使用的分类ID: 《乙》, ID: 7, 分类名称: 纪录片"));
}

TEST_F(ImportTest, ItemFailuresOfItsOwnAreCountedAndTheNextItemFollows) {
  server.serve(kEndpoint, fixture_reply("receive_insert"));
  auto& c = make(config({{"enable_name_mapping", true}}));
  Json classed = movie("甲");
  classed["type_name"] = "";
  classed["vod_class"] = 5;
  Json tagged = movie("丙");
  tagged["type_name"] = "";
  tagged["vod_tag"] = 5;
  Json untyped = movie("丁");
  untyped["type_name"] = "";
  // Three records fail in different ways: a numeric vod_class, an element that isn't an object,
  // and a numeric vod_tag. The last has an empty type_name like two of the others but is otherwise
  // sound, so it is the only one posted and the only one followed by a pause.
  Json items = {classed, "not an item", tagged, untyped};
  c.import_page(items);

  EXPECT_EQ(posts().size(), 1u);
  EXPECT_EQ(totals(), (Totals{1, 1, 0, 0, 3}));
  EXPECT_EQ(clock.sleeps().size(), 1u);
  for (const char* failed :
       {"第 1 条数据导入异常: ", "第 2 条数据导入异常: ", "第 3 条数据导入异常: "}) {
    EXPECT_TRUE(capture.has_containing(Level::kError, failed)) << failed;
  }
}

TEST_F(ImportTest, PauseThatCannotBeTakenIsReportedOnceAndTheItemStaysCounted) {
  struct Case {
    // Both bounds are negative, so no valid pause can be drawn from them.
    Json low, high;
  } cases[] = {{Json(-2), Json(-1)}};
  for (const auto& c : cases) {
    TestServer site;
    site.serve(kEndpoint, fixture_reply("receive_insert"));
    LogCapture records;
    FakeClock case_clock;
    std::ostringstream case_out;
    run_testing::ImporterRig importer(config({{"maccms_url", site.url("/")},
                                              {"min_request_delay", c.low},
                                              {"max_request_delay", c.high}}),
                                      case_out, case_clock);
    Json items = {movie("甲"), movie("乙")};
    importer.import_page(items);

    EXPECT_EQ(importer.totals().success, 2) << c.low;
    EXPECT_EQ(importer.totals().failed, 0) << c.low;
    EXPECT_TRUE(case_clock.sleeps().empty()) << c.low;
    auto errors = records.messages(Level::kError);
    // One error per record, and it concerns the pause only: the post had already succeeded, so the
    // record stays a success and no import exception is logged.
    ASSERT_EQ(errors.size(), 2u) << c.low;
    EXPECT_EQ(errors[0].rfind("第 1 条数据导入后的暂停无法进行: ", 0), 0u) << errors[0];
    EXPECT_FALSE(records.has_containing(Level::kError, "导入异常"));
  }
}

TEST_F(ImportTest, ReceivePasswordNeverReachesLogsOrOutput) {
  const std::string key = "Secret+Key%2024!abcdef";
  // Sites that echo what they received: an error page, a message, a text page.
  server.on(kEndpoint, [](const RecordedRequest& request) {
    // Echoes the key in two forms at once: as encoded in the raw body, and as the site sees it
    // after decoding the form.
    std::string echo = request.body + " pass=" + request.param("pass");
    if (request.param("vod_name") == "甲") return reply(500, echo);
    if (request.param("vod_name") == "乙")
      return reply(200, Json({{"code", 2}, {"msg", echo}}).dump());
    if (request.param("vod_name") == "丙") return reply(200, "成功 " + echo);
    return reply(200, Json({{"code", 1}, {"msg", "ok"}, {"data", {{"total", echo}}}}).dump());
  });
  auto& c = make(config({{"api_key", key}}));
  Json items = {movie("甲"), movie("乙"), movie("丙"), movie("丁")};
  c.import_page(items);

  ASSERT_EQ(posts().size(), 4u);
  // pass is the first field of the form. With double encoding on, one decoding still leaves the
  // key encoded, which the next check confirms by decoding it again.
  std::string sent_key = maccms_fixtures::decode_body(posts()[0].body)[0].second;
  EXPECT_EQ(demo::php_urldecode(sent_key), key);
  std::string logs;
  for (const auto& line : capture.lines()) logs += line + "\n";
  // Proves that the echoes did reach the log. Without it, the searches below would also pass if
  // nothing had been logged.
  EXPECT_NE(logs.find("pass=******"), std::string::npos);
  // The key as configured, encoded once and encoded twice. Its "+", "%" and "!" are there to make
  // these forms differ.
  for (const std::string& form : {key, sent_key, cms::form_encode(sent_key)}) {
    EXPECT_EQ(logs.find(form), std::string::npos) << form;
    EXPECT_EQ(out.str().find(form), std::string::npos) << form;
  }
}

// A site echoes the password HTML-escaped, in JSON with "\/", URL-encoded
// twice, or runs it across the cut of the quoted reply: no line, report
// reason or output keeps any of it.
TEST_F(ImportTest, ThePasswordIsHiddenInEveryEchoAndBeforeTheQuoteIsCut) {
  const std::string key = "Zq7/Wv&9'K+p3%Lm5<Nx>8";
  const std::string html = "Zq7/Wv&amp;9&#039;K+p3%Lm5&lt;Nx&gt;8";
  const std::string json_slashed = R"(Zq7\/Wv&9'K+p3%Lm5<Nx>8)";
  server.on(kEndpoint, [&](const RecordedRequest& request) {
    const std::string name = request.param("vod_name");
    // The password's first ten characters before the 200-character cut.
    if (name == "甲") {
      // 190 filler characters plus the 22 of the key pass the 200-character limit. Cutting before
      // hiding would leave a fragment that no longer matches the whole key, so the key has to be
      // hidden first.
      return reply(200, Json({{"code", 2}, {"msg", std::string(190, 'x') + key}}).dump());
    }
    if (name == "乙") return reply(500, "<pre>pass=" + html + "</pre>");
    // Written by hand because dumping a Json value would not produce the escaped slash.
    if (name == "丙") return reply(200, "{\"code\":2,\"msg\":\"pass " + json_slashed + "\"}");
    return reply(200, "错误 pass=" + cms::form_encode(cms::form_encode(key)));
  });
  auto& c = make(config({{"api_key", key}, {"form_double_encode", false}}));
  Json items = {movie("甲"), movie("乙"), movie("丙"), movie("丁")};
  c.import_page(items);

  ASSERT_EQ(posts().size(), 4u);
  std::string logs;
  for (const auto& line : capture.lines()) logs += line + "\n";
  EXPECT_NE(logs.find("xxxxx******"), std::string::npos) << logs;
  EXPECT_NE(logs.find("pass=******"), std::string::npos) << logs;
  // Reasons kept for failed records are quoted from replies as well, so they are searched together
  // with the log and the output.
  for (const auto& failed : c.counters().counted().failed.kept) logs += failed.reason + "\n";
  logs += out.str();
  // Searches for just the first five characters, in plain, JSON-escaped, once-encoded and
  // twice-encoded form, so a partly hidden key is caught too. The HTML form starts like the plain
  // one and needs no entry of its own.
  for (const std::string& start : {std::string("Zq7/W"), std::string("Zq7\\/W"),
                                   std::string("Zq7%2FW"), std::string("Zq7%252FW")}) {
    EXPECT_EQ(logs.find(start), std::string::npos) << start << "\n" << logs;
  }
}

TEST_F(ImportTest, PostsOfOneTitleNeverOverlap) {
  std::mutex mutex;
  std::map<std::string, int> in_flight;
  std::map<std::string, int> most;
  server.on(kEndpoint, [&](const RecordedRequest& request) {
    std::string name = request.param("vod_name");
    {
      std::lock_guard<std::mutex> guard(mutex);
      // Records the highest number of posts of one title open at the same moment; any overlap
      // would raise it to 2.
      most[name] = std::max(most[name], ++in_flight[name]);
    }
    // Hold the post open long enough for an overlapping one to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      std::lock_guard<std::mutex> guard(mutex);
      --in_flight[name];
    }
    return reply(200, R"({"code":1,"msg":"新加入库，成功ok。"})");
  });
  auto& c = make(config());
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    // All four threads share one importer, but each has its own list because an import empties it.
    // The shared title is posted eight times in all, twice per thread.
    workers.emplace_back([&c, w] {
      Json items = {movie("同名"), movie("独有" + std::to_string(w)), movie("同名")};
      c.import_page(items);
    });
  }
  for (auto& worker : workers) worker.join();

  EXPECT_EQ(posts().size(), 12u);
  // Read without the lock: the workers are joined, and every post has updated the map before its
  // reply was sent.
  EXPECT_EQ(most["同名"], 1);
  EXPECT_EQ(c.totals().success, 12);
}

TEST_F(ImportTest, ProxyOfThePoolOnlyWhenTheTopLevelSwitchIsSet) {
  TestServer proxy;
  // A proxy receives the full address as its request target, so that is what the reply is
  // registered under. Names ending in .invalid never resolve, so a successful import must have
  // gone through the proxy.
  const std::string target = "http://cms.example.invalid/api.php/receive/vod";
  proxy.serve(target, fixture_reply("receive_insert"));
  Json pool = {{"enabled", true}, {"proxies", {proxy.url("")}}};
  Json items = Json::array({movie("甲")});

  make(config({{"maccms_url", "http://cms.example.invalid/"},
               {"use_proxy", true},
               {"proxy_pool", pool}}))
      .import_page(items);
  EXPECT_EQ(proxy.requests_to(target).size(), 1u);
  EXPECT_EQ(collector->totals().inserted, 1);

  // The first import emptied the list, so it is filled again.
  items = Json::array({movie("甲")});
  // The pool is still enabled here but use_proxy is missing: the post goes straight to the
  // fixture's server and the proxy's count stays at 1.
  make(config({{"proxy_pool", pool}})).import_page(items);
  EXPECT_EQ(posts().size(), 1u);
  EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST_F(ImportTest, DemoSiteAnswersInBothReplyStylesAndStoresWhatWasSent) {
  for (const std::vector<std::string>& style : {std::vector<std::string>{}, {"--data-replies"}}) {
    DemoSite site(style);
    std::ostringstream site_out;
    run_testing::ImporterRig importer(config({{"maccms_url", site.url()},
                                              {"api_key", "demo-receive-pass-2024"},
                                              {"min_request_delay", 0},
                                              {"max_request_delay", 0}}),
                                      site_out, clock);
    Json newer = movie("山海长歌");
    newer["vod_play_url"] =
        "第01集$https://v.example.test/1.m3u8#第02集$https://v.example.test/2.m3u8";
    Json plus = movie("C++入门 100%好看");
    plus["vod_play_url"] = "正片$https://v.example.test/a%20b.m3u8?x=1+2";
    // Insert, identical repeat, same title with new episodes, then a second title: 2 inserted, 1
    // unchanged and 1 updated, in either reply style. The site ends up with two records, the first
    // holding the newer episode list.
    Json items = {movie("山海长歌"), movie("山海长歌"), newer, plus};
    importer.import_page(items);

    std::string label = style.empty() ? "message replies" : "data replies";
    EXPECT_EQ(importer.totals().success, 4) << label;
    EXPECT_EQ(importer.totals().inserted, 2) << label;
    EXPECT_EQ(importer.totals().updated, 1) << label;
    EXPECT_EQ(importer.totals().no_update, 1) << label;
    EXPECT_EQ(site_out.str(),
              "新加入库，成功ok。\n无需更新。\n播放组(m3u8)，更新ok。\n新加入库，成功ok。\n")
        << label;
    Json stored = site.records();
    ASSERT_EQ(stored.size(), 2u) << label;
    EXPECT_EQ(stored[0]["vod_play_url"], newer["vod_play_url"]) << label;
    EXPECT_EQ(stored[1]["vod_name"], "C++入门 100%好看") << label;
    EXPECT_EQ(stored[1]["vod_play_url"], plus["vod_play_url"]) << label;
    EXPECT_EQ(site.stop(), 0) << label;
  }
}

TEST_F(ImportTest, DemoSiteRefusesAWrongPassword) {
  DemoSite site;
  auto& c = make(config({{"maccms_url", site.url()}, {"api_key", "wrong-password-1234"}}));
  Json items = Json::array({movie("甲")});
  c.import_page(items);
  // A refusal is an ordinary reply: its message is echoed and the record fails, with nothing
  // stored.
  EXPECT_EQ(totals(), (Totals{0, 0, 0, 0, 1}));
  EXPECT_EQ(out.str(), "非法使用err\n");
  EXPECT_TRUE(site.records().empty());
}

}  // namespace

namespace {

TEST_F(ImportTest, OtherKindsGoToTheirOwnApiAndRecordsTheSiteWouldRefuseStayHome) {
  server.serve("/api.php/receive/actor",
               reply(200, maccms_fixtures::read_kind_fixture("receive_actor_insert.body")));
  auto& c = make(config({{"min_request_delay", 0}, {"max_request_delay", 0}}));
  // The kind in the page decides both how the items are read as records and which path they are
  // posted to.
  c.page =
      source::PageContext{0, "http://feed.test/", " [来源: 演员站]", process::ContentKind::kActor};
  Json actor = {{"actor_name", "宋雨"}, {"actor_sex", "女"}, {"type_id", 26}};
  // Lacks actor_sex, so it is turned away before any post, yet still counts as failed and is kept
  // with its reason.
  Json no_sex = {{"actor_name", "周九"}, {"type_id", 26}};
  Json items = {actor, no_sex};
  c.import_page(items);

  std::vector<RecordedRequest> sent = server.requests_to("/api.php/receive/actor");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params.find("actor_name")->second, "宋雨");
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(totals(), (Totals{1, 1, 0, 0, 1}));
  EXPECT_TRUE(capture.has(Level::kError, "'周九' 未导入: 性别必须 [来源: 演员站]"));
  report::FailedRecords failed = c.counters().counted().failed;
  ASSERT_EQ(failed.kept.size(), 1u);
  // The kept reason is the bare text; the record's name and the source label appear only in the
  // log line.
  EXPECT_EQ(failed.kept[0].reason, "性别必须");
}

}  // namespace
