// Resuming a source whose feed moved on during the break: the records
// changed since the interrupted run began, a page that keeps failing, and the
// "since the last run" window after the resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "run/collector.h"
#include "support/collector_options.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/maccms_fixtures.h"
#include "support/responses.h"
#include "support/run_config.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::contains;
using testing_support::FakeClock;

constexpr const char* kPass = "resume-pass-0123456789";
constexpr double kStart = 1797496200;
constexpr int kPageSize = 2;

// A MacCMS feed sorted by update time, newest first, two records a page,
// honouring `pg` and `h`, and a receive API that stores each record's play
// URL by name. A record updated moves to the first page.
class MovingFeedSite : public net::Transport {
 public:
  explicit MovingFeedSite(FakeClock& clock) : clock_(clock) {}

  void put(const std::string& name, const std::string& play_url) {
    std::lock_guard<std::mutex> guard(mutex_);
    records_[name] = {clock_.now() + static_cast<double>(++order_) / 1000, play_url};
  }
  /// Requests of this page without an hour window answer 500.
  void fail_page(std::int64_t page) { failing_page_ = page; }

  net::Response exchange(const net::Request& request) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (contains(request.url, "/feed")) {
      requests_.push_back(request.url);
      return feed_page(request.url);
    }
    cms::Form form = maccms_fixtures::as_stored(maccms_fixtures::decode_body(request.body));
    std::string name = field(form, "vod_name");
    std::string play = field(form, "vod_play_url");
    std::string& stored = stored_[name];
    std::string answer = stored.empty()   ? R"({"code":1,"msg":"新加入库，成功ok。"})"
                         : stored == play ? R"({"code":1001,"msg":"无需更新。"})"
                                          : R"({"code":1,"msg":"播放组(m3u8)，更新ok。"})";
    stored = play;
    return testing_support::answered(200, answer);
  }

  std::map<std::string, std::string> stored() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return stored_;
  }
  /// The feed requests so far, taken: each call gives the ones since the last.
  std::vector<std::string> take_requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::exchange(requests_, {});
  }

 private:
  struct Record {
    double updated;
    std::string play_url;
  };
  static std::string field(const cms::Form& form, const std::string& name) {
    for (const auto& [key, value] : form) {
      if (key == name) return value;
    }
    return "";
  }
  static std::int64_t number_after(const std::string& url, const std::string& key) {
    std::size_t at = url.find(key);
    return at == std::string::npos ? 0 : std::stoll(url.substr(at + key.size()));
  }

  net::Response feed_page(const std::string& url) {
    std::int64_t page = std::max<std::int64_t>(number_after(url, "pg="), 1);
    std::int64_t hours = number_after(url, "h=");
    if (hours == 0 && page == failing_page_) return testing_support::answered(500, "error");
    std::vector<std::pair<double, std::string>> newest;
    for (const auto& [name, record] : records_) {
      if (hours == 0 || record.updated >= clock_.now() - static_cast<double>(hours) * 3600) {
        newest.emplace_back(record.updated, name);
      }
    }
    std::sort(newest.rbegin(), newest.rend());
    auto count = static_cast<std::int64_t>(newest.size());
    Json list = Json::array();
    for (std::int64_t i = (page - 1) * kPageSize; i < std::min(count, page * kPageSize); ++i) {
      const std::string& name = newest[static_cast<std::size_t>(i)].second;
      list.push_back({{"vod_id", name},
                      {"vod_name", name},
                      {"type_name", "电影"},
                      {"vod_play_from", "m3u8"},
                      {"vod_play_url", records_.at(name).play_url}});
    }
    std::int64_t pages = std::max<std::int64_t>(1, (count + kPageSize - 1) / kPageSize);
    return testing_support::answered(
        200, Json{{"code", 1}, {"page", page}, {"pagecount", pages}, {"list", list}}.dump());
  }

  FakeClock& clock_;
  mutable std::mutex mutex_;
  std::map<std::string, Record> records_;      // guarded by mutex_
  int order_ = 0;                              // guarded by mutex_
  std::int64_t failing_page_ = 0;              // guarded by mutex_
  std::map<std::string, std::string> stored_;  // guarded by mutex_
  std::vector<std::string> requests_;          // guarded by mutex_
};

class ResumeWindowTest : public ::testing::Test {
 protected:
  ResumeWindowTest() {
    for (int i = 1; i <= 10; ++i)
      site.put("影片" + std::to_string(i), "正片$v1-" + std::to_string(i));
  }

  // One run of the configuration with the source's `more` settings.
  std::string run(bool resume, const Json& more = Json::object()) {
    Json source = {{"url", "http://feeds.test/feed?ac=videolist"}, {"hours", "auto"}};
    source.update(more);
    Json document = testing_support::run_config("http://site.test/", kPass, Json::array({source}));
    document["state_file"] = dir.path("run.state.json");
    document["threads"] = 1;
    std::ostringstream out;
    run::CollectorOptions options = testing_support::test_options(out, &clock);
    options.transport = &site;
    options.resume = resume;
    options.report_json_path = dir.path("report.json");
    run::MacCmsCollector collector(config::read_configuration(document), options);
    collector.run();
    return out.str();
  }
  Json state() const {
    return Json::parse(testing_support::read_file(
        dir.path("run.state.json")))["sources"]["http://feeds.test/feed?ac=videolist"];
  }
  Json report() const {
    return Json::parse(testing_support::read_file(dir.path("report.json")))["sources"][0];
  }

  testing_support::TempDir dir;
  FakeClock clock{kStart};
  MovingFeedSite site{clock};
};

TEST_F(ResumeWindowTest, AResumeReadsTheRecordsThatMovedOntoTheDonePages) {
  // The first run stops at its page limit after pages 1 and 2.
  run(false, {{"max_pages", 2}});
  EXPECT_EQ(site.stored().size(), 4u);
  EXPECT_EQ(state()["done_through_page"], 2);
  site.take_requests();

  // Two hours on, five records changed: the feed moved them onto page 1,
  // and records of pages 1 and 2 now stand on pages 3 to 5.
  clock.advance(2 * 3600 + 10);
  for (int i : {1, 5, 6, 9, 10})
    site.put("影片" + std::to_string(i), "正片$v2-" + std::to_string(i));
  std::string printed = run(true);

  for (int i = 1; i <= 10; ++i) {
    std::string name = "影片" + std::to_string(i);
    bool changed = i == 1 || i == 5 || i == 6 || i == 9 || i == 10;
    EXPECT_EQ(site.stored()[name], (changed ? "正片$v2-" : "正片$v1-") + std::to_string(i)) << name;
  }
  std::vector<std::string> requests = site.take_requests();
  EXPECT_TRUE(
      std::count(requests.begin(), requests.end(), "http://feeds.test/feed?ac=videolist&h=3") == 1)
      << "the changed records, since the interrupted run began";
  EXPECT_TRUE(contains(printed, "| 从第 3 页继续 | 中断以来的更新: 3小时")) << printed;
  EXPECT_EQ(report()["changed_hours_window"], "3");

  // Completed by the resume as of the first run's start: the next "auto"
  // window covers the whole break.
  EXPECT_FALSE(state()["unfinished"]);
  EXPECT_EQ(state()["completed_run_started"], kStart);
  clock.advance(600);
  run(false);
  for (const std::string& request : site.take_requests()) {
    EXPECT_TRUE(contains(request, "h=3")) << request;
  }
}

TEST_F(ResumeWindowTest, HourlyResumesCollectNewRecordsWhileAPageFailsUntilItIsGivenUp) {
  site.fail_page(3);
  run(false);
  EXPECT_EQ(state()["failed_pages"], Json::array({3}));
  std::size_t before = site.stored().size();
  EXPECT_EQ(before, 8u);
  site.take_requests();

  for (int hour = 1; hour <= 2; ++hour) {
    clock.advance(3600);
    std::string name = "新片" + std::to_string(hour);
    site.put(name, "正片$new");
    std::string printed = run(true);
    EXPECT_EQ(site.stored().count(name), 1u) << "hour " << hour;
    std::vector<std::string> requests = site.take_requests();
    EXPECT_NE(
        std::find(requests.begin(), requests.end(), "http://feeds.test/feed?ac=videolist&pg=3"),
        requests.end())
        << "the failed page again, hour " << hour;
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                             [](const std::string& url) {
                               return url == "http://feeds.test/feed?ac=videolist" ||
                                      contains(url, "videolist&pg=1");
                             }))
        << "done pages are not read again: " << testing::PrintToString(requests);
    bool given_up = hour == 2;
    EXPECT_EQ(contains(printed, "放弃第 3 页"), given_up) << printed;
    EXPECT_EQ(state()["unfinished"], !given_up) << "hour " << hour;
    EXPECT_EQ(report()["given_up_pages"], given_up ? Json::array({3}) : Json::array()) << hour;
  }
  // Given up after failing in three runs: the next run is a plain one.
  EXPECT_TRUE(state()["failed_pages"].empty());
  EXPECT_EQ(state()["completed_run_started"], kStart);
}

}  // namespace
