// The demo site as bench/run uses it: a generated feed of any size, every
// posted body written down for a client that sends them again, and replies
// that go out uncompressed like the v10 site's.
#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "site_decoding.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/run_config.h"

namespace {

using common::Json;
using testing_support::DemoSite;
using testing_support::TempDir;

// Gives a null Json when the request fails or the status is not 200, so a caller has to check for
// an object before it reads any field.
Json feed_page(const DemoSite& site, long page) {
  httplib::Client client(site.url());
  auto reply = client.Get("/load/api.php/provide/vod/?ac=videolist&pg=" + std::to_string(page));
  if (!reply || reply->status != 200) return nullptr;
  return Json::parse(reply->body);
}

std::string load_config(const DemoSite& site) {
  // The pauses between requests are set to zero to keep the run short, and four threads work at
  // once, so the order in which records are posted is not fixed.
  Json config = testing_support::run_config(
      site.url() + "/", "demo-receive-pass-2024",
      {{{"url", site.url() + "/load/api.php/provide/vod/?ac=videolist"}}});
  config.update({{"category_mapping",
                  {{"国产剧", 13}, {"剧情片", 11}, {"日韩剧", 15}, {"综艺", 3}, {"纪录片", 20}}},
                 {"threads", 4},
                 {"min_request_delay", 0},
                 {"max_request_delay", 0}});
  return config.dump();
}

TEST(DemoSiteLoadTest, GeneratedFeedServesEveryRecordOnceInPagesOfTwenty) {
  DemoSite site({"--generate", "45"});
  std::set<std::string> names;
  std::set<long> ids;
  // 45 records fill two pages of 20 and leave 5 for the third. Page 4 lies past the end: it must
  // still answer with the same pagecount and total, but with an empty list.
  const std::size_t page_sizes[] = {20, 20, 5, 0};
  for (long page = 1; page <= 4; ++page) {
    Json body = feed_page(site, page);
    // Stops the test here if the page could not be fetched, since the lines below index into the
    // body.
    ASSERT_TRUE(body.is_object()) << "page " << page;
    EXPECT_EQ(body["page"], page);
    EXPECT_EQ(body["pagecount"], 3);
    EXPECT_EQ(body["total"], 45);
    EXPECT_EQ(body["limit"], 20);
    ASSERT_EQ(body["list"].size(), page_sizes[page - 1]) << "page " << page;
    for (const auto& record : body["list"]) {
      names.insert(record["vod_name"].get<std::string>());
      ids.insert(record["vod_id"].get<long>());
      EXPECT_FALSE(record.value("vod_play_url", "").empty());
    }
  }
  // The list sizes already add up to 45, and a set drops duplicates, so 45 distinct names and 45
  // distinct ids mean that no record was served twice.
  EXPECT_EQ(names.size(), 45u);
  EXPECT_EQ(ids.size(), 45u);
}

TEST(DemoSiteLoadTest, RefusesAGenerateCountThatIsNoPositiveNumber) {
  TempDir dir;
  // The count 12x starts with valid digits and must still be refused as a whole, not read as 12.
  for (const char* count : {"0", "-3", "12x", ""}) {
    testing_support::RunResult run = testing_support::run_program(
        std::string(COLLECTOR_BINARY_DIR) + "/tools/demo-site/demo-site",
        {"--port", "0", "--generate", count}, dir.path());
    EXPECT_EQ(run.status, 2) << count;
    // The error output is compared in full, so the program may print nothing there besides this
    // one message with the count as it was given.
    EXPECT_EQ(run.err, std::string("bad record count: ") + count + "\n");
  }
}

TEST(DemoSiteLoadTest, EveryPostIsWrittenDownOneALineAsTheCollectorSentIt) {
  TempDir dir;
  std::string posts = dir.path("posts.txt");
  DemoSite site({"--generate", "30", "--record-posts", posts});
  dir.write("config.json", load_config(site));
  testing_support::RunResult run = testing_support::run_program(
      testing_support::collector_binary(), {"-q", "-c", "config.json"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("新增: 30 条"), std::string::npos) << run.out;

  std::istringstream lines(testing_support::read_file(posts));
  std::set<std::string> posted_names;
  // Each line is decoded on its own as one posted body, which holds only as long as the site
  // writes exactly one body per line.
  for (std::string line; std::getline(lines, line);) {
    auto fields = demo::received_fields(line);
    EXPECT_EQ(fields["pass"], "demo-receive-pass-2024");
    posted_names.insert(fields["vod_name"]);
  }
  std::set<std::string> stored_names;
  for (const auto& record : site.records()) {
    stored_names.insert(record["vod_name"].get<std::string>());
  }
  EXPECT_EQ(posted_names.size(), 30u);
  // Sets are compared because four threads post in no fixed order; what matters is that the names
  // posted and the names stored are the same 30.
  EXPECT_EQ(posted_names, stored_names);
}

TEST(DemoSiteLoadTest, RepliesGoOutUncompressedWhateverTheClientAccepts) {
  DemoSite site;
  httplib::Client client(site.url());
  // Keeps httplib from unpacking bodies by itself, so a compressed reply would reach the checks
  // below as it was sent.
  client.set_decompress(false);
  httplib::Headers accepts = {{"Accept-Encoding", "gzip, deflate, br"}};
  auto page = client.Get("/site-a/api.php/provide/vod/?ac=videolist", accepts);
  // The body carries the password but no name, so the site answers with the message about the
  // missing name that is checked at the end. That gives a receive reply to examine without posting
  // a full record.
  auto reply = client.Post("/api.php/receive/vod", accepts, "pass=demo-receive-pass-2024",
                           "application/x-www-form-urlencoded");
  // Both results must hold a response before value() is called on them in the loop.
  ASSERT_TRUE(page && reply);
  for (const auto* response : {&page.value(), &reply.value()}) {
    EXPECT_FALSE(response->has_header("Content-Encoding"));
    EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
  }
  EXPECT_EQ(Json::parse(page->body)["page"], 1);
  EXPECT_EQ(Json::parse(reply->body)["msg"], "名称必须err");
}

}  // namespace
