// The end of a run: what it prints, saves and sends, in which order, and
// when the run counts as one with errors.
#include "report/run_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "common/failure.h"
#include "common/json.h"
#include "support/fake_clock.h"
#include "support/fault_transport.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;

constexpr double kStart = 1'700'000'000.0;

// Files that keep what is written, or refuse every write.
class KeptFiles : public common::Files {
 public:
  void replace_file(const std::string& path, std::string_view text) override {
    if (refuse) throw common::Failure(common::FailureKind::kSystem, "磁盘已满");
    written[path] = std::string(text);
  }
  bool refuse = false;
  std::map<std::string, std::string> written;
};

source::SourceEntry entry(std::string url, std::string name = "") {
  source::SourceEntry source;
  source.url = std::move(url);
  source.name = std::move(name);
  return source;
}

service::RunNoticeSettings notice_to(service::RunNoticeSettings::Format format,
                                     service::RunNoticeSettings::When on) {
  return service::RunNoticeSettings{"http://notice.test/hook", format, on};
}

// A run's parts as its end sees them, with the files, the notice's
// transport and the clock watched.
struct Rig {
  Rig() {
    settings.api_key = "secret-pass-0123456789";
    // The second entry has no URL: it is no source of the report.
    settings.sources = {entry("http://a.test/api.php?pass=secret-pass-0123456789", "站A"),
                        entry(""), entry("http://b.test/api.php")};
    settings.site_outage_wait = 120;
  }

  report::RunEnd end(report::RunEndChoices choices = {}) {
    return report::RunEnd(settings, std::move(choices),
                          report::RunEndParts{counters, console, mask, files, transport, clock});
  }
  // Every source gave a page and one record was posted.
  void good_run() {
    counters.add_page(0, true, kStart);
    counters.add_page(2, true, kStart);
    counters.add_success({0, "http://a.test/api.php?pg=1", ""}, 1, 0, 0);
  }
  std::vector<Json> notices() const {
    std::vector<Json> bodies;
    for (const net::Request& request : transport.requests()) {
      bodies.push_back(Json::parse(request.body));
    }
    return bodies;
  }

  LogCapture log;  // first made, last gone: it hears every line
  config::Settings settings;
  testing_support::FakeClock clock{kStart};
  report::Counters counters{clock};
  std::ostringstream out;
  report::Console console{out, [](int) { FAIL() << "the process was ended"; }, true};
  cms::SecretMask mask{"secret-pass-0123456789", true};
  KeptFiles files;
  testing_support::FaultTransport transport;
};

TEST(RunEndTest, EachReasonARunHadErrorsIsNamed) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> setup;
    report::StopReason reason;
    bool had_errors;
  };
  auto second_source_pages = [](Rig& t) { t.counters.add_page(2, true, kStart); };
  const Case cases[] = {
      {"every source gave a page, nothing failed", second_source_pages, report::StopReason::kNone,
       false},
      {"a record failed",
       [&](Rig& t) {
         second_source_pages(t);
         t.counters.add_failed({2, "http://b.test/api.php", ""}, "甲", "超时");
       },
       report::StopReason::kNone, true},
      {"a source's every page failed", [](Rig& t) { t.counters.add_page(2, false, kStart); },
       report::StopReason::kNone, true},
      {"a source was never requested", [](Rig&) {}, report::StopReason::kNone, true},
      {"the site stayed down", second_source_pages, report::StopReason::kSiteDown, true},
      {"the run was interrupted", second_source_pages, report::StopReason::kInterrupted, true},
      {"the JSON report could not be written",
       [&](Rig& t) {
         second_source_pages(t);
         t.files.refuse = true;
       },
       report::StopReason::kNone, true},
  };
  for (const Case& c : cases) {
    Rig t;
    t.counters.add_page(0, true, kStart);
    c.setup(t);
    report::RunEnd run_end = t.end({.report_json_path = "report.json"});
    run_end.began(kStart);
    run_end.finish(c.reason);
    EXPECT_EQ(run_end.had_errors(), c.had_errors) << c.name;
  }
}

TEST(RunEndTest, ReportFileAndNoticeTellTheSameRunThenADryRunIsMarked) {
  Rig t;
  t.settings.notify = notice_to(service::RunNoticeSettings::Format::kChat,
                                service::RunNoticeSettings::When::kAlways);
  t.good_run();
  report::RunEnd run_end = t.end(
      {.report_json_path = "out/report.json", .state_file = "run.state.json", .dry_run = true});
  run_end.began(kStart);
  run_end.resumed({{2, {.first_page = 7}}});
  t.clock.advance(90);
  run_end.finish(report::StopReason::kSiteDown);

  report::Totals totals = t.counters.snapshot();
  std::string report_lines = report::statistics_report(totals, 1.5, report::site_down_line(120));
  std::string printed = t.out.str();
  ASSERT_TRUE(printed.starts_with(report_lines)) << printed;
  EXPECT_TRUE(printed.ends_with(std::string("\n") + report::kDryRunMarker + "\n")) << printed;
  EXPECT_EQ(printed.find("secret-pass"), std::string::npos) << printed;

  Json saved = Json::parse(t.files.written.at("out/report.json"));
  EXPECT_EQ(saved["started_at"], report::utc_timestamp(kStart));
  EXPECT_EQ(saved["duration_seconds"], 90);
  EXPECT_EQ(saved["dry_run"], true);
  EXPECT_EQ(saved["finished"], false);
  EXPECT_EQ(saved["resumed"], true);
  EXPECT_EQ(saved["state_file"], "run.state.json");
  ASSERT_EQ(saved["sources"].size(), 2u) << "the entry without a URL is no source";
  EXPECT_EQ(saved["sources"][1]["resumed_from_page"], 7);

  std::vector<Json> sent = t.notices();
  ASSERT_EQ(sent.size(), 1u);
  std::string content = sent[0]["text"]["content"];
  EXPECT_TRUE(content.starts_with("运行未完成\n" + report_lines)) << content;
  // A dry run writes no state: where the state lies is not logged.
  EXPECT_FALSE(t.log.has_containing(Level::kInfo, "运行记录已保存"));
  EXPECT_EQ(t.log.messages(Level::kInfo).back(), report::summary_line(totals, 1.5));
}

TEST(RunEndTest, TheStateLineSaysWhetherTheRunWentOnWhereTheLastStopped) {
  for (bool went_on : {false, true}) {
    Rig t;
    report::RunEnd run_end = t.end({.state_file = "run.state.json"});
    if (went_on) run_end.resumed({{0, {.first_page = 0}}});
    run_end.finish(report::StopReason::kNone);
    EXPECT_TRUE(t.log.has(Level::kInfo, std::string("运行记录已保存: run.state.json") +
                                            (went_on ? "，本次从上次中断处继续" : "")))
        << went_on;
    EXPECT_FALSE(t.out.str().ends_with(std::string(report::kDryRunMarker) + "\n"));
  }
}

// A notice that asks only for problems: a good run sends none, and the same
// run interrupted sends one after its report. The interrupt's end is the
// run's only one: the run's thread coming to its own end later adds nothing.
TEST(RunEndTest, AnInterruptedRunIsAProblemToTellAndAGoodOneIsNot) {
  for (bool interrupted : {false, true}) {
    Rig t;
    t.settings.notify = notice_to(service::RunNoticeSettings::Format::kJson,
                                  service::RunNoticeSettings::When::kProblems);
    t.good_run();
    report::RunEnd run_end = t.end({.report_json_path = "report.json"});
    run_end.began(kStart);
    run_end.resumed({{0, {.first_page = 3}}});
    t.clock.advance(30);
    if (!interrupted) {
      run_end.finish(report::StopReason::kNone);
      EXPECT_TRUE(t.notices().empty());
      EXPECT_FALSE(run_end.had_errors());
      continue;
    }
    run_end.finish(report::StopReason::kInterrupted);
    const std::string printed = t.out.str();
    EXPECT_TRUE(printed.starts_with(report::statistics_report(t.counters.snapshot(), 0.5)))
        << printed;
    t.clock.advance(5);
    run_end.finish(report::StopReason::kNone);
    EXPECT_EQ(t.out.str(), printed);
    EXPECT_TRUE(run_end.had_errors());
    EXPECT_EQ(Json::parse(t.files.written.at("report.json"))["finished"], false);
    std::vector<Json> sent = t.notices();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["finished"], false);
    EXPECT_EQ(sent[0]["duration_seconds"], 30);
    EXPECT_EQ(sent[0]["sources"][0]["resumed_from_page"], 3);
  }
}

// A robot's message: the configuration and site, that the run did not
// finish, its totals, how it ended, then the sources with problems first.
TEST(RunEndTest, TheRobotsMessageNamesTheSiteAndPutsTheSourcesWithProblemsFirst) {
  Rig t;
  service::RunNoticeSettings notify = notice_to(service::RunNoticeSettings::Format::kFeishu,
                                                service::RunNoticeSettings::When::kAlways);
  notify.name = "夜间";
  notify.site = "cms.test";
  t.settings.notify = notify;
  t.counters.add_page(0, true, kStart);
  t.counters.add_page(2, true, kStart);
  t.counters.add_success({0, "http://a.test/api.php?pg=1", ""}, 1, 0, 0);
  t.counters.add_failed({2, "http://b.test/api.php", ""}, "甲", "超时");
  report::RunEnd run_end = t.end();
  run_end.began(kStart);
  t.clock.advance(90);
  run_end.finish(report::StopReason::kSiteDown);

  std::vector<Json> sent = t.notices();
  ASSERT_EQ(sent.size(), 1u);
  std::string text = sent[0]["content"]["text"];
  EXPECT_TRUE(
      text.starts_with("夜间 · cms.test\n运行未完成\n采集 2 条: 新增 1, 更新 0, "
                       "无需更新 0, 过滤 0, 失败 1; 耗时 1.5 分钟\n" +
                       report::site_down_line(120) + "\n来源 3: http://b.test/api.php"))
      << text;
  EXPECT_NE(text.find("\n来源 1: 站A"), std::string::npos) << text;
  EXPECT_GT(text.find("\n来源 1: 站A"), text.find("\n来源 3: ")) << text;
  EXPECT_EQ(text.find("secret-pass"), std::string::npos) << text;
}

// A start-up that failed after the run's parts were made tells its notice,
// and nothing else.
TEST(RunEndTest, AFailedStartSendsTheNoticeWithoutAReport) {
  Rig t;
  t.settings.notify = notice_to(service::RunNoticeSettings::Format::kJson,
                                service::RunNoticeSettings::When::kProblems);
  report::RunEnd run_end = t.end({.report_json_path = "report.json"});
  run_end.began(kStart);
  run_end.notice_now(report::StopReason::kInterrupted);
  ASSERT_EQ(t.notices().size(), 1u);
  EXPECT_EQ(t.notices()[0]["finished"], false);
  EXPECT_EQ(t.out.str(), "");
  EXPECT_TRUE(t.files.written.empty());
}

}  // namespace
