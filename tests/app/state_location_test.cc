// Where a run keeps its memory: one state file and one lock per
// configuration wherever the program is started from, and a state file
// that cannot be used stops the run before it reads a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "state/run_lock.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::collector_binary;
using testing_support::contains;
using testing_support::DemoSite;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;

// Runs the collector against a local demo site and checks where its state file, lock and JSON
// report end up, and that a state file it cannot use stops it before any request. The
// configuration lives in conf/ while the program is started from elsewhere/, so a path resolved
// against the wrong folder shows up as a file in the wrong place. configure() must come before
// run_in(), and site_was_asked() then tells from the site's request log whether a page was
// fetched.
class StateLocationTest : public ::testing::Test {
 protected:
  StateLocationTest() : site({"--record-requests", site_dir.path() + "/requests.txt"}) {
    std::filesystem::create_directories(dir.path("elsewhere"));
  }

  // conf/config.json: the demo's first source with `extra` members added.
  void configure(const Json& extra) {
    Json config = Json::parse(site.demo_config());
    // One source is enough to show whether the site is asked, and it keeps the run short.
    config["collect_urls"] = Json::array({config["collect_urls"][0]});
    config["check_update"] = false;
    config["show_ad"] = false;
    // Applied last, so that a test's own members win over the settings above.
    config.update(extra);
    dir.write("conf/config.json", config.dump());
  }
  RunResult run_in(const std::string& folder, const std::string& config,
                   std::vector<std::string> arguments) {
    // `config` is handed on as written and therefore counts from `folder`, the program's working
    // folder. The test's own arguments stay in front, so a subcommand could lead them.
    arguments.insert(arguments.end(), {"-q", "-c", config});
    return testing_support::run_program(collector_binary(), arguments, dir.path(folder));
  }
  // The log covers the site's whole life, that is, one test. A check that nothing was fetched must
  // therefore come before the first run that succeeds.
  bool site_was_asked() const {
    return contains(read_file(site_dir.path() + "/requests.txt"), "/provide/vod");
  }

  // Members are built in the order of declaration, and the constructor gives `site` a path inside
  // this folder; it must stay declared before `site`, which also makes it outlive the site.
  TempDir site_dir;
  TempDir dir;
  DemoSite site;
};

TEST_F(StateLocationTest, RelativePathsAreTakenFromTheConfigurationsFolder) {
  configure({{"state_file", "site.state.json"}});
  const std::string state = dir.path("conf/site.state.json");

  // Another run of the same configuration from another folder holds the
  // very lock this run needs.
  std::string holder;
  // The lock is taken here in the test process, on the full path of the state file. The program
  // can only collide with it if it resolves its relative `state_file` to the same file.
  std::optional<state::RunLock> other =
      state::RunLock::take(state, 0, common::system_clock(), holder);
  ASSERT_TRUE(other);
  RunResult locked = run_in("elsewhere", "../conf/config.json", {});
  EXPECT_EQ(locked.status, 4) << locked.err;
  EXPECT_FALSE(site_was_asked());
  // Releases the lock; while it is held, the next run would end with status 4 as well.
  other.reset();

  // The report's path is relative too and follows the same rule: it belongs in conf/, next to the
  // configuration, and not in the folder the program starts from.
  RunResult run = run_in("elsewhere", "../conf/config.json", {"--report-json", "last-run.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(state));
  EXPECT_TRUE(std::filesystem::exists(dir.path("conf/last-run.json")));
  EXPECT_FALSE(std::filesystem::exists(dir.path("elsewhere/site.state.json")));
  EXPECT_FALSE(std::filesystem::exists(dir.path("elsewhere/last-run.json")));
  // A temporary file of the atomic replacement never stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path("conf"))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(StateLocationTest, AStateFileThatCannotBeUsedStopsTheRunBeforeAnyPage) {
  // A regular file named blocker makes blocker/site.state.json impossible, since no folder of that
  // name can be created.
  dir.write("conf/blocker", "a file, not a folder");
  dir.write("victim.txt", "kept");
  // The lock's name is the state file's name with .lock added, so this link sits exactly where the
  // lock for planted.state.json would go. victim.txt must still read "kept" afterwards, which
  // shows that the link was not written through.
  std::filesystem::create_symlink(dir.path("victim.txt"), dir.path("conf/planted.state.json.lock"));
  struct Case {
    const char* what;
    const char* state_file;
    const char* error;
  } cases[] = {
      {"its folder cannot exist", "blocker/site.state.json",
       "无法锁定状态文件，本次运行退出: 无法访问文件 '"},
      {"a link planted as its lock", "planted.state.json",
       "无法锁定状态文件，本次运行退出: 无法访问文件 '"},
      {"the configuration itself", "config.json",
       "配置问题: state_file 指向配置文件本身，本次运行退出: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configure({{"state_file", c.state_file}});
    // Read after configure(), which rewrites the file for each case; the comparison below then
    // covers just the two runs.
    const std::string config_text = read_file(dir.path("conf/config.json"));

    RunResult strict = run_in("elsewhere", "../conf/config.json", {"--fail-on-errors"});
    EXPECT_EQ(strict.status, 5) << strict.err;
    EXPECT_TRUE(contains(strict.err, c.error)) << strict.err;
    // Without --fail-on-errors the run does not start either.
    RunResult plain = run_in("elsewhere", "../conf/config.json", {});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(contains(plain.err, c.error)) << plain.err;

    // Because the request log accumulates, this covers both runs of this case and those of the
    // cases before it.
    EXPECT_FALSE(site_was_asked());
    EXPECT_EQ(read_file(dir.path("conf/config.json")), config_text);
    EXPECT_FALSE(std::filesystem::exists(dir.path("conf/config.json.corrupt")));
    EXPECT_EQ(read_file(dir.path("victim.txt")), "kept");
  }
}

TEST_F(StateLocationTest, AStateFileThatIsTheJsonReportIsRefused) {
  configure({{"state_file", "last-run.json"}});
  // The two paths are spelled differently on purpose: taken from conf/, last-run.json and
  // ../conf/last-run.json name the same file, so comparing the texts alone would not notice it.
  RunResult run = run_in("elsewhere", "../conf/config.json",
                         {"--fail-on-errors", "--report-json", "../conf/last-run.json"});
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_TRUE(contains(run.err, "配置问题: state_file 与 --report-json 是同一个文件")) << run.err;
  EXPECT_FALSE(site_was_asked());
}

}  // namespace
