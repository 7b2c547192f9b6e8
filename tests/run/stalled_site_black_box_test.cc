// The collector against the demo site whose PHP workers stall: every post
// that comes within four seconds of the first waits past the collector's
// read time-out, then the site handles them together, each looking its name
// up before any stores. A record is posted again only once the site has
// answered a later request, so no two copies of one record are ever at the
// site together and none is stored twice.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/run_config.h"

namespace {

using common::Json;
using testing_support::DemoSite;
using testing_support::TempDir;

TEST(StalledSiteBlackBoxTest, NoRecordIsStoredTwiceWhenTheSitesWorkersStall) {
  DemoSite site({"--generate", "80", "--stall-posts", "4000"});
  Json config = testing_support::run_config(
      site.url() + "/", "demo-receive-pass-2024",
      {{{"url", site.url() + "/load/api.php/provide/vod/?ac=videolist"}}});
  config.update(
      {{"threads", 4}, {"request_timeout", 2}, {"min_request_delay", 0}, {"max_request_delay", 0}});
  TempDir dir;
  dir.write("config.json", config.dump());
  testing_support::RunResult run = testing_support::run_program(testing_support::collector_binary(),
                                                                {"-c", "config.json"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(site.output().find("stall: over, answering"), std::string::npos) << site.output();

  std::map<std::string, int> stored;
  for (const Json& record : site.records()) ++stored[record["vod_name"].get<std::string>()];
  EXPECT_EQ(stored.size(), 80u);
  for (const auto& [name, times] : stored) EXPECT_EQ(times, 1) << name;
  Json outstanding = site.outstanding_posts();
  EXPECT_EQ(outstanding.size(), 80u);
  for (const auto& [name, most] : outstanding.items()) EXPECT_EQ(most, 1) << name;
  EXPECT_NE(run.out.find("总采集数据: 80 条\n成功处理: 80 条\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(其中重发后确认: 4条)"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("可能仍在站点队列中: 站点答复其后的请求之前不重发"), std::string::npos)
      << run.err;
}

}  // namespace
