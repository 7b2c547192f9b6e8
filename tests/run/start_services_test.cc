/*
 * Runs the collector's start-up services in process against a local server: the release check with
 * its download, deployment and restart, then the notice with its countdown. The fixture builds
 * either a whole collector or the services alone, and wires both to the same output stream, fake
 * clock and launch recorder, with an exit that throws instead of ending the test program. A test
 * first sets the server's replies and the fixture's fields, then builds and runs, and last
 * compares console text, log records, requests, launches and the program directory. The package
 * layout is handed over while building, so it must be set before that, whereas the launch error is
 * read at the moment of the launch.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <sstream>

#include "common/failure.h"
#include "run/collector.h"
#include "run/start_services.h"
#include "support/collector_options.h"
#include "support/dir_snapshot.h"
#include "support/fake_clock.h"
#include "support/file_modes.h"
#include "support/log_capture.h"
#include "support/minisign_signer.h"
#include "support/test_server.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using common::Json;
using common::Level;
using service_testing::make_publisher_key;
using service_testing::make_zip;
using service_testing::minisign_file;
using service_testing::public_key_text;
using service_testing::PublisherKey;
using service_testing::read_file;
using service_testing::write_file;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::reply;
using testing_support::TempDir;
using testing_support::TestServer;

constexpr const char* kJson = "application/json";

// What the fake end of the process throws: not a std::exception, so that no
// handler of the collector can swallow it.
struct ProcessExit {
  int status;
};

// One recorded launch. The defaulted comparison lets a whole vector of launches be checked at
// once, which covers their number and order as well as their contents.
struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const Launch&) const = default;
};

// A fake clock that lets a test look at the console whenever the countdown sleeps.
class WatchedClock : public FakeClock {
 public:
  // Runs before the base class records the sleep, so it sees the console as it stands when the
  // wait begins. Left empty, it is skipped.
  std::function<void()> on_sleep;
  void sleep(double seconds) override {
    if (on_sleep) on_sleep();
    FakeClock::sleep(seconds);
  }
};

// Members are built in the order of declaration and destroyed in reverse. The last three rely on
// this: services_ is given the console and the session, so it has to go before them.
class StartServicesTest : public ::testing::Test {
 protected:
  TempDir scratch;
  // Initialised from scratch, which must therefore stay declared above it.
  fs::path program_dir = scratch / "program";
  TestServer server;
  WatchedClock clock;
  std::ostringstream out;
  LogCapture logs;
  PublisherKey publisher = make_publisher_key();
  std::vector<Launch> launches;
  std::string launch_error;               // set: the launch fails with it
  service::PackageLayout package_layout;  // the default: the program is not the package's
  // The path with a space shows that an argument reaches the launch as one element and is not
  // split or joined on the way.
  const std::vector<std::string> arguments{"-c", "/srv/site config.json", "-l", "DEBUG"};
  std::optional<report::Console> console_;
  std::optional<net::HttpSession> session_;
  std::optional<run::StartServices> services_;

  void SetUp() override {
    write_file(program_dir / "maccms-collector", "old program", 0755);
    // Each key stands for one case of the merge with the packaged config: a set value, a null, a
    // list and a nested object. The deployment test spells out the result.
    write_file(program_dir / "config.json",
               R"({"a": 1, "b": null, "list": [1, 2], "obj": {"x": 1}})");
  }

  std::string program_path() const { return (program_dir / "maccms-collector").string(); }

  std::unique_ptr<run::MacCmsCollector> collector(Json config = Json::object()) {
    // Replaces a logging section the test may have passed; the other keys of its config are kept.
    config["logging"] = {{"level", "DEBUG"}};
    run::CollectorOptions options = testing_support::test_options(out, &clock);
    options.update_url = server.url("/api/update.php");
    options.ad_url = server.url("/api/");
    options.update_pubkey = public_key_text(publisher);
    options.program_path = program_path();
    options.arguments = arguments;
    options.package_layout = package_layout;
    // Starts nothing: it notes the call and reports success exactly when launch_error is empty. It
    // reads the fixture through this, so the collector must not outlive the test.
    options.launch = [this](const std::string& program, const std::vector<std::string>& args,
                            std::string& error) {
      launches.push_back({program, args});
      error = launch_error;
      return launch_error.empty();
    };
    // Throwing hands control back to the test and, like a real exit, keeps the code after the call
    // from running.
    options.exit_process = [](int status) { throw ProcessExit{status}; };
    return std::make_unique<run::MacCmsCollector>(config::read_configuration(std::move(config)),
                                                  std::move(options));
  }

  // The services alone, through a session of their own; a build without
  // an endpoint has it empty.
  run::StartServices& services(bool update_endpoint = true, bool notice_endpoint = true) {
    // Each call replaces the console, the session and the services in place, so a reference
    // returned by an earlier call must not be used any more.
    console_.emplace(
        out, [](int status) { throw ProcessExit{status}; }, true);
    session_.emplace(net::default_transport(), net::Headers{}, net::RetryPolicy{}, clock);
    // Filled by position, so the order here has to follow that of the struct.
    run::ServiceEndpoints endpoints{
        update_endpoint ? server.url("/api/update.php") : "",
        notice_endpoint ? server.url("/api/") : "",
        public_key_text(publisher),
        1,
        program_path(),
        arguments,
        [this](const std::string& program, const std::vector<std::string>& args,
               std::string& error) {
          launches.push_back({program, args});
          error = launch_error;
          return launch_error.empty();
        },
        package_layout};
    services_.emplace(std::move(endpoints), *session_, *console_, clock);
    return *services_;
  }

  // Offers release 1.1.0 with `package`, signed by the publisher unless told otherwise.
  void offer_release(const std::string& package, bool signed_package = true) {
    server.serve(
        "/api/update.php",
        reply(200,
              R"({"code": 200, "data": [{"version": "1.1.0", "msg": "修复分页", "url": ")" +
                  server.url("/dl/update.zip") + R"("}]})",
              kJson));
    // The signature is served at the package's address with .minisig added. An unsigned release
    // answers 404 there, which tests a missing signature and not a wrong one.
    server.serve("/dl/update.zip", reply(200, package, "application/zip"));
    server.serve("/dl/update.zip.minisig",
                 signed_package ? reply(200, minisign_file(publisher, package), "text/plain")
                                : reply(404, "not found", "text/plain"));
  }

  // Ends at the line announcing the automatic update, the last one that success and failure share;
  // the tests append their own outcome.
  std::string update_block() const {
    return "\n====== 版本更新 ======\n发现新版本: v1.1.0\n更新说明: 修复分页\n下载地址: " +
           server.url("/dl/update.zip") + "\n正在自动更新...\n";
  }
};

std::string release_package() {
  // The config overlaps the installed one on purpose: a and obj.x differ, b replaces a null, the
  // lists share the 2, and c and obj.y are new.
  return make_zip(
      {{"maccms-collector", "new program", S_IFREG | 0755},
       {"config.json", R"({"a": 2, "b": 3, "c": 4, "list": [2, 3], "obj": {"x": 2, "y": 5}})"}});
}

TEST_F(StartServicesTest, ADeployedUpdateRestartsWithTheSameArgumentsAndEndsTheProcess) {
  offer_release(release_package());
  auto c = collector();
  // ProcessExit is the expected way out of start(); a normal return reaches FAIL.
  try {
    c->start();
    FAIL() << "the process was not ended";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(launches, (std::vector<Launch>{{program_path(), arguments}}));
  EXPECT_EQ(out.str(), update_block() + "更新成功! 程序将重启...\n=====================\n\n");
  EXPECT_TRUE(logs.has(Level::kInfo, "成功更新到版本 v1.1.0"));
  EXPECT_EQ(read_file(program_dir / "maccms-collector"), "new program");
  // Installed values win and gaps are filled: a stays 1, the null b becomes 3, [1,2] and [2,3]
  // join to [1,2,3] without a second 2, obj keeps x = 1 and gains y, and c goes to the end.
  // Comparing the dumped text checks the key order too.
  EXPECT_EQ(Json::parse(read_file(program_dir / "config.json")).dump(),
            R"({"a":1,"b":3,"list":[1,2,3],"obj":{"x":1,"y":5},"c":4})");
  // Nothing of start-up follows the restart: no notice request.
  EXPECT_TRUE(server.requests_to("/api/").empty());
}

TEST_F(StartServicesTest, AFailedLaunchIsReportedAndStartUpGoesOn) {
  offer_release(release_package());
  launch_error = "No such file or directory: '" + program_path() + "'";
  // Returning at all is part of the check: an exit would throw ProcessExit, which nothing here
  // catches, and fail the test.
  services().check_version_and_update();
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_TRUE(logs.has(Level::kError, "重启程序失败: " + launch_error));
  // The success line stays in the output because the files were already deployed; the launch alone
  // failed, and its error follows the closed block.
  EXPECT_EQ(out.str(), update_block() + "更新成功! 程序将重启...\n=====================\n\n" +
                           "重启失败，请手动重启程序: " + launch_error + "\n");
}

TEST_F(StartServicesTest, AFailedUpdateKeepsTheCurrentProgram) {
  offer_release(release_package(), /*signed_package=*/false);
  // Taken before the attempt, so that a partly deployed update would show up as a difference
  // afterwards.
  const auto before = service_testing::snapshot(program_dir);
  services().check_version_and_update();
  EXPECT_EQ(out.str(),
            update_block() + "更新失败，将继续使用当前版本。\n=====================\n\n");
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(service_testing::snapshot(program_dir), before);
  EXPECT_TRUE(logs.has_containing(Level::kError, "更新过程异常: 更新包没有签名"));
}

TEST_F(StartServicesTest, AProgramInstalledByThePackageIsToldHowToUpgradeAndDeploysNothing) {
  offer_release(release_package());
  const auto before = service_testing::snapshot(program_dir);
  // The two settings together make the program count as the package's own: it lies in the
  // package's bin directory and may not be replaced. They come before services(), which passes the
  // layout on.
  package_layout.bin_dir = program_dir;
  package_layout.replaceable = [](const fs::path&) { return false; };
  services().check_version_and_update();
  EXPECT_EQ(out.str(),
            "\n====== 版本更新 ======\n发现新版本: v1.1.0\n更新说明: 修复分页\n下载地址: " +
                server.url("/dl/update.zip") +
                "\n本程序由软件包安装，不会自动更新。请用 apt 升级:\n"
                "  sudo apt update && sudo apt install --only-upgrade maccms-collector\n"
                "或下载 v1.1.0 的 .deb 软件包后安装:\n"
                "  sudo apt install ./maccms-collector_1.1.0_*.deb\n=====================\n\n");
  // The release is announced from the version reply alone; the archive is not even requested.
  EXPECT_TRUE(server.requests_to("/dl/update.zip").empty());
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(service_testing::snapshot(program_dir), before);
}

TEST_F(StartServicesTest, AnUpToDateProgramPrintsNothingAndDownloadsNothing) {
  // The server offers "1.0" while the log line names v1.0.0, so the shorter form counts as the
  // same version.
  server.serve("/api/update.php",
               reply(200, R"({"code": 200, "data": [{"version": "1.0", "url": "x"}]})", kJson));
  services().check_version_and_update();
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(logs.has(Level::kInfo, "当前已是最新版本 v1.0.0"));
  EXPECT_EQ(server.requests().size(), 1u);
}

std::string countdown_text() {
  std::string text;
  // Each step starts with a carriage return and has no newline, so on a terminal it overwrites the
  // one before; in the captured text all 30 remain, from 30 down to 1.
  for (int i = 30; i >= 1; --i) text += "\r倒计时: " + std::to_string(i) + "秒 ";
  return text + "\r广告展示完毕，开始采集任务...     \n";
}

TEST_F(StartServicesTest, TheNoticeBlockIsShownAndCountedDownOneSecondAtATime) {
  // The entries cover both fields, a missing url, a missing msg, an empty object, and a number
  // with a null. Missing fields print as empty text, the number as 5 and the null as None.
  server.serve("/api/", reply(200, R"({"code": 200, "msg": "本周公告", "data": [
      {"msg": "新资源站上线", "url": "https://example.com/news"},
      {"msg": "只有文字"}, {"url": "https://only.url"}, {}, {"msg": 5, "url": null}]})",
                              kJson));
  run::StartServices& c = services();
  std::vector<std::string> seen_at_sleep;
  clock.on_sleep = [&] {
    std::string text = out.str();
    // Keeps the text from the last carriage return on, which is what the current line shows. Each
    // step must be printed before its sleep: with no carriage return yet, substr would throw.
    seen_at_sleep.push_back(text.substr(text.rfind('\r')));
  };

  EXPECT_TRUE(c.show_notice());

  EXPECT_EQ(out.str(),
            "\n====== 广告信息 ======\n新资源站上线: https://example.com/news\n只有文字: \n"
            ": https://only.url\n: \n5: None\n=====================\n\n"
            "广告展示中，将在30秒后开始采集...\n" +
                countdown_text());
  EXPECT_EQ(clock.sleeps(), std::vector<double>(30, 1.0));
  // Asserted, since front() and back() below need a vector that is not empty.
  ASSERT_EQ(seen_at_sleep.size(), 30u);
  EXPECT_EQ(seen_at_sleep.front(), "\r倒计时: 30秒 ");
  EXPECT_EQ(seen_at_sleep.back(), "\r倒计时: 1秒 ");
  EXPECT_EQ(logs.messages(Level::kInfo),
            (std::vector<std::string>{"正在获取广告信息...", "成功获取并显示广告信息: 本周公告",
                                      "广告展示中，将在30秒后开始采集..."}));
  auto requests = server.requests_to("/api/");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/");
}

TEST_F(StartServicesTest, AnEmptyNoticeListStillShowsTheFrameAndTheCountdown) {
  server.serve("/api/", reply(200, R"({"code": 200, "data": []})", kJson));
  EXPECT_TRUE(services().show_notice());
  // An empty list is still a valid reply, unlike a missing or non-array data field, so the
  // countdown runs in full.
  EXPECT_EQ(out.str(),
            "\n====== 广告信息 ======\n=====================\n\n"
            "广告展示中，将在30秒后开始采集...\n" +
                countdown_text());
  EXPECT_TRUE(logs.has(Level::kInfo, "成功获取并显示广告信息: 无消息"));
  EXPECT_EQ(clock.sleeps().size(), 30u);
}

TEST_F(StartServicesTest, UnusableNoticeRepliesShowNothingAndDoNotWait) {
  // Longer than the 200 characters the debug record shows, so that the cut and its "..." can be
  // seen.
  const std::string long_text(300, 'y');
  // Each case looks for one record at one level, which is why the reply that is not JSON appears
  // twice: once for its error and once for the debug copy of the body.
  struct Case {
    const char* label;
    Reply answer;
    Level level;
    std::string message;  // the record's beginning
  } cases[] = {
      {"missing endpoint", reply(404, "nope", "text/plain"), Level::kError,
       "获取广告信息失败: 服务器返回状态码 404: "},
      {"not JSON", reply(200, long_text, "text/html"), Level::kError, "无法解析广告JSON数据"},
      {"not JSON, body shown", reply(200, long_text, "text/html"), Level::kDebug,
       "广告接口响应内容: " + long_text.substr(0, 200) + "..."},
      {"code not 200", reply(200, R"({"code": 0, "data": []})", kJson), Level::kWarning,
       "广告接口返回异常数据: {'code': 0, 'data': []}"},
      {"no data", reply(200, R"({"code": 200, "msg": "x"})", kJson), Level::kWarning,
       "广告接口返回异常数据: {'code': 200, 'msg': 'x'}"},
      {"data not an array", reply(200, R"({"code": 200, "data": {"msg": "x"}})", kJson),
       Level::kWarning, "广告接口返回异常数据: "},
      {"reply not an object", reply(200, R"(["x"])", kJson), Level::kError, "处理广告信息异常: "},
  };
  for (const auto& c : cases) {
    // A capture for each case, so that a record from an earlier case cannot satisfy this one.
    LogCapture case_logs;
    server.serve("/api/", c.answer);
    // The stream is shared by all cases and has to be emptied for the comparison below.
    out.str("");
    EXPECT_FALSE(services().show_notice()) << c.label;
    EXPECT_EQ(out.str(), "") << c.label;
    bool found = false;
    for (const auto& message : case_logs.messages(c.level)) {
      found = found || message.rfind(c.message, 0) == 0;
    }
    EXPECT_TRUE(found) << c.label << ": no record beginning with " << c.message;
  }
  // Checked once after the loop, as the clock keeps the sleeps of all cases.
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(StartServicesTest, AnEntryThatIsNotAnObjectEndsTheBlockWhereItStands) {
  server.serve("/api/",
               reply(200, R"({"code": 200, "data": [{"msg": "A", "url": "u"}, "B"]})", kJson));
  EXPECT_FALSE(services().show_notice());
  // The entry before the bad one is already printed, and neither the closing line of the frame nor
  // the countdown follows.
  EXPECT_EQ(out.str(), "\n====== 广告信息 ======\nA: u\n");
  EXPECT_TRUE(logs.has_containing(Level::kError, "处理广告信息异常: "));
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(StartServicesTest, StartRunsEachServiceOnlyWhenItsSwitchIsSet) {
  server.serve("/api/update.php",
               reply(200, R"({"code": 200, "data": [{"version": "1.0.0"}]})", kJson));
  server.serve("/api/", reply(200, R"({"code": 200, "data": []})", kJson));
  // A missing key leaves the service on. Otherwise the value's truth decides: the text "false" is
  // not empty and switches on, as do true and 1, while false, 0, "" and null switch off.
  struct Case {
    std::optional<Json> check_update;  // none: the key is missing
    std::optional<Json> show_ad;
    std::vector<std::string> paths;  // the services asked, in order
  } cases[] = {
      {std::nullopt, std::nullopt, {"/api/update.php", "/api/"}},
      {true, "false", {"/api/update.php", "/api/"}},
      {false, true, {"/api/"}},
      {1, 0, {"/api/update.php"}},
      {"", nullptr, {}},
  };
  // The server keeps its requests for the whole test, so each case reads from where the last one
  // stopped: the first makes two, and the second starts at index 2.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    Json config = Json::object();
    if (c.check_update) config["check_update"] = *c.check_update;
    if (c.show_ad) config["show_ad"] = *c.show_ad;
    collector(config)->start();
    std::vector<std::string> paths;
    auto requests = server.requests();
    for (std::size_t i = seen; i < requests.size(); ++i) paths.push_back(requests[i].path);
    seen = requests.size();
    EXPECT_EQ(paths, c.paths) << config.dump();
  }
}

TEST_F(StartServicesTest, AServiceTheBuildHasNoEndpointForIsSkippedInOneInfoLineWithoutWaiting) {
  server.serve("/api/update.php",
               reply(200, R"({"code": 200, "data": [{"version": "1.0.0"}]})", kJson));
  server.serve("/api/", reply(200, R"({"code": 200, "data": []})", kJson));
  const std::string skipped = "本程序构建时未设置作者的服务地址，跳过";
  // The skip line names just the services that are switched on and have no endpoint; with both
  // switches off there is no line, even though both endpoints are missing.
  struct Case {
    bool update_endpoint;
    bool notice_endpoint;
    bool check_version;
    bool notice;
    std::vector<std::string> paths;  // the services asked, in order
    std::string skip_line;           // empty: none
  } cases[] = {
      {false, false, true, true, {}, skipped + "版本检查和广告信息"},
      {false, true, true, true, {"/api/"}, skipped + "版本检查"},
      {true, false, true, true, {"/api/update.php"}, skipped + "广告信息"},
      {false, false, false, true, {}, skipped + "广告信息"},
      {false, false, false, false, {}, ""},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    LogCapture case_logs;
    // The clock is shared too, and a case with a notice endpoint adds its countdown's sleeps, so
    // the count is compared with the one before the case.
    const std::size_t sleeps_before = clock.sleeps().size();
    services(c.update_endpoint, c.notice_endpoint).start(c.check_version, c.notice);
    std::vector<std::string> paths;
    auto requests = server.requests();
    for (std::size_t i = seen; i < requests.size(); ++i) paths.push_back(requests[i].path);
    seen = requests.size();
    const std::string label = std::to_string(c.update_endpoint) + std::to_string(c.notice_endpoint);
    EXPECT_EQ(paths, c.paths) << label;
    // Collects every line with the common beginning, so two separate skip lines would fail as
    // surely as none.
    std::vector<std::string> skip_lines;
    for (const auto& line : case_logs.messages(Level::kInfo)) {
      if (line.rfind(skipped, 0) == 0) skip_lines.push_back(line);
    }
    EXPECT_EQ(skip_lines, c.skip_line.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.skip_line})
        << label;
    EXPECT_TRUE(case_logs.messages(Level::kError).empty()) << label;
    // With a notice endpoint the countdown does sleep, so the check is limited to the cases
    // without one.
    if (!c.notice_endpoint) {
      EXPECT_EQ(clock.sleeps().size(), sleeps_before) << label;
    }
  }
}

}  // namespace
