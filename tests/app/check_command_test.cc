// `maccms-collector check` run from outside against the demo site and
// against sites that are closed, missing or unreachable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/maccms_fixtures.h"
#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::contains;
using testing_support::DemoSite;
using testing_support::RunResult;
using testing_support::TempDir;

// Runs check on a configuration the test builds as JSON. The file is written anew on each call, so
// one test can alter its configuration and check again in the same folder.
class CheckCommandTest : public ::testing::Test {
 protected:
  RunResult check(const Json& config, std::vector<std::string> arguments = {"check"}) {
    dir.write("config.json", config.dump());
    return testing_support::run_collector(dir, std::move(arguments));
  }
  TempDir dir;
};

// The 3002 reply counts as a ready API: the run must still end with status 0 and the line that all
// is well. Unmapped names are likewise only a hint, not a problem.
TEST_F(CheckCommandTest, GoodSetupShowsPagesMappingAndAReadyApi) {
  DemoSite site;
  Json config = Json::parse(site.demo_config());
  RunResult result = check(config);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "【来源 1】 " + site.url() + "/site-a/")) << result.out;
  EXPECT_TRUE(contains(result.out, "状态: HTTP 200，格式: JSON，条目: ")) << result.out;
  EXPECT_TRUE(contains(result.out, "格式: XML")) << result.out;
  EXPECT_TRUE(contains(result.out, "分类 动作片 → 6 (exact name)")) << result.out;
  EXPECT_TRUE(contains(result.out, "回复: 3002 非法使用err")) << result.out;
  // Names the mapping does not know come back as a snippet to paste.
  ASSERT_TRUE(contains(result.out, "\"category_mapping\": {")) << result.out;
  EXPECT_TRUE(contains(result.out, "检查完成: 全部正常"));
  EXPECT_FALSE(contains(result.out, "api_key 只有"));
  // The check asks the receive API for an answer but must not store a record on the site.
  EXPECT_TRUE(site.records().empty());

  // --check is the same command.
  EXPECT_EQ(check(config, {"--check"}).status, 0);
}

// Each case breaks one thing in a setup that otherwise works, so the summary must count exactly
// one problem. Unlike 3002, the 3001 reply is such a problem.
TEST_F(CheckCommandTest, EveryProblemIsOneClearLineAndStatusOne) {
  DemoSite site;
  testing_support::TestServer closed;
  // Answers as a site whose receive API is switched off, and records the requests so that the
  // password can be looked for afterwards.
  closed.on("/api.php/receive/vod", [](const testing_support::RecordedRequest&) {
    testing_support::Reply reply;
    reply.body = R"({"code":3001,"msg":"接口关闭err"})";
    return reply;
  });

  struct Case {
    const char* name;
    std::string maccms_url;
    std::string extra_source;
    std::string expected;
  };
  // The first two cases replace the target and leave the extra source empty; the third keeps the
  // demo site as target and adds a source path that answers 404.
  const std::vector<Case> cases = {
      {"closed API", closed.url("/"), "", "回复: 3001 接口关闭err — 接收接口已关闭"},
      {"unreachable site", "http://127.0.0.1:1/", "", "回复: 无法连接: "},
      {"source answering 404", site.url() + "/", site.url() + "/nosuch/api.php/provide/vod/",
       "状态: HTTP 404\n"},
  };
  // The configuration is parsed afresh in each round, so a source added by one case does not carry
  // over to the next.
  for (const Case& c : cases) {
    Json config = Json::parse(site.demo_config());
    config["maccms_url"] = c.maccms_url;
    if (!c.extra_source.empty()) config["collect_urls"].push_back({{"url", c.extra_source}});
    RunResult result = check(config);
    EXPECT_EQ(result.status, 1) << c.name << "\n" << result.out;
    EXPECT_TRUE(contains(result.out, c.expected)) << c.name << "\n" << result.out;
    EXPECT_TRUE(contains(result.out, "检查完成: 有 1 处需要处理\n")) << c.name << "\n"
                                                                     << result.out;
  }
  // Nothing the check sent reached the receive API with the password.
  for (const auto& request : closed.requests()) EXPECT_EQ(request.param("pass"), "");
}

// The demo site is started with the same password, so the two sides agree and its length is what
// draws the warning. short-pass has 10 characters, the number the message gives.
TEST_F(CheckCommandTest, ShortPasswordIsWarnedAbout) {
  DemoSite site({"--pass", "short-pass"});
  Json config = Json::parse(site.demo_config());
  config["api_key"] = "short-pass";
  RunResult result = check(config);
  EXPECT_TRUE(contains(result.out, "警告: api_key 只有 10 个字符")) << result.out;
  // The warning states the length but neither output stream may show the password itself.
  EXPECT_FALSE(contains(result.out + result.err, "short-pass"));
}

}  // namespace

namespace {

// One configuration mixes sources of several kinds. The added actor feed answers HTTP 200 with a
// body that means closed, so the status line alone does not make a source good and the run ends
// with status 1.
TEST_F(CheckCommandTest, EveryKindsFeedAndReceiveApiIsChecked) {
  DemoSite site;
  testing_support::TestServer closed;
  testing_support::Reply off;
  off.body = maccms_fixtures::read_kind_fixture("a_art_closed.body");  // any module's feed
  closed.serve("/api.php/provide/actor/", off);
  Json config = Json::parse(site.example_config("demo.json"));
  config["collect_urls"].push_back(
      {{"url", closed.url("/api.php/provide/actor/?ac=detail")}, {"kind", "actor"}});
  RunResult result = check(config);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  // The expected text spans two lines, which ties the status to this very source and not to
  // another one in the output.
  EXPECT_TRUE(contains(result.out, "【来源 3】 " + site.url() +
                                       "/news/api.php/provide/art/?ac=detail (art)\n"
                                       "  状态: HTTP 200，格式: JSON，条目: 2"))
      << result.out;
  EXPECT_TRUE(contains(result.out, "(actor)\n  状态: HTTP 200，接口未开启(站点返回 closed)"))
      << result.out;
  // There must be a separate receive section for each of these kinds, with the kind as the last
  // part of its address.
  for (const char* kind : {"vod", "art", "manga", "role", "actor"}) {
    EXPECT_TRUE(contains(result.out, "【接收接口】 " + site.url() + "/api.php/receive/" + kind +
                                         "\n  回复: 3002 非法使用err"))
        << kind << "\n"
        << result.out;
  }
  EXPECT_TRUE(site.records().empty());
}

}  // namespace

namespace {

// A feed that serves the `pagesize` asked for, one that keeps 20 a page, and
// the note on a pause after each record that holds posting back.
TEST_F(CheckCommandTest, SaysWhetherEachFeedHonoursThePageSize) {
  DemoSite site;
  testing_support::TestServer feeds;
  // Builds a first page of `size` records out of 9 pages. The limit is text here, so the check has
  // to cope with a feed that gives it as a string.
  auto page_of = [](std::size_t size, const char* limit) {
    Json list = Json::array();
    for (std::size_t n = 0; n < size; ++n) {
      list.push_back(
          {{"vod_id", n}, {"vod_name", "片" + std::to_string(n)}, {"type_name", "电影"}});
    }
    testing_support::Reply reply;
    reply.body = Json{{"page", 1}, {"pagecount", 9}, {"limit", limit}, {"list", list}}.dump();
    return reply;
  };
  // Serves as many records as asked for: pagesize=50 gives 50 records and a limit of 50.
  feeds.on("/sized/", [&page_of](const testing_support::RecordedRequest& request) {
    return page_of(std::stoul(request.param("pagesize")), request.param("pagesize").c_str());
  });
  // Ignores the request and stays at 20 records, which the check must report as a feed without
  // page_size support.
  feeds.on("/fixed/",
           [&page_of](const testing_support::RecordedRequest&) { return page_of(20, "20"); });
  Json config = Json::parse(site.demo_config());
  // The first URL already carries pagesize=20, which page_size must replace and not merely follow;
  // the second has none.
  config["collect_urls"] = {{{"url", feeds.url("/sized/?ac=list&pagesize=20")}},
                            {{"url", feeds.url("/fixed/?ac=list")}}};
  config["page_size"] = 50;
  config.erase("min_request_delay");  // the default pauses
  config.erase("max_request_delay");
  RunResult result = check(config);
  // The recorded target shows one pagesize, with 50 in the place of 20.
  EXPECT_EQ(feeds.requests_to("/sized/").at(0).target, "/sized/?ac=list&pagesize=50");
  EXPECT_TRUE(
      contains(result.out, "条目: 50，页数: 9\n  page_size: 请求每页 50 条，源站按此分页\n"))
      << result.out;
  EXPECT_TRUE(contains(result.out,
                       "条目: 20，页数: 9\n  page_size: 请求每页 50 条，源站仍按每页 20 条分页，"
                       "不支持 page_size\n"))
      << result.out;
  EXPECT_TRUE(contains(result.out, "提示: 每条数据之后平均暂停 1.2 秒")) << result.out;

  // A pause range of 0 to 0 holds nothing back, so the note must disappear while the rest of the
  // configuration stays as it was.
  config["post_pause"] = {0, 0};
  EXPECT_FALSE(contains(check(config).out, "提示: 每条数据之后平均暂停 "));
}

}  // namespace
