// `maccms-collector --dry-run` run from outside against the demo site, which
// writes every body posted to its receive API to a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/text.h"

namespace {

using testing_support::contains;
using testing_support::DemoSite;
using testing_support::read_file;
using testing_support::run_collector;
using testing_support::RunResult;
using testing_support::TempDir;

class DryRunCommandTest : public ::testing::Test {
 protected:
  DryRunCommandTest() : site({"--record-posts", posts_path()}) {
    dir.write("config.json", site.demo_config());
  }

  std::string posts_path() const { return site_dir.path() + "/posts.txt"; }
  std::string posted() const { return read_file(posts_path()); }

  TempDir site_dir;
  TempDir dir;
  DemoSite site;
};

TEST_F(DryRunCommandTest, FeedsAreReadAndNothingIsPosted) {
  RunResult dry = run_collector(dir, {"--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(posted(), "");
  EXPECT_TRUE(site.records().empty());
  // Both feeds were read: records of each source are shown with what a post
  // would carry.
  EXPECT_TRUE(contains(dry.out, "【试运行】《")) << dry.out;
  EXPECT_TRUE(contains(dry.out, "(exact name)，播放源: ")) << dry.out;
  EXPECT_TRUE(contains(dry.out, " [来源: 资源站B]\n")) << dry.out;
  EXPECT_TRUE(contains(dry.out, " [来源: " + site.url() + "/site-a/")) << dry.out;
  EXPECT_TRUE(contains(dry.out, "------- 来源统计 -------")) << dry.out;
  EXPECT_TRUE(dry.out.ends_with("（试运行：未提交任何数据）\n")) << dry.out;
  // Standard error is a pipe here: no progress line.
  EXPECT_FALSE(contains(dry.err, "\x1b[K"));
  EXPECT_FALSE(contains(dry.err, "进度: "));

  // Quiet: the report alone.
  RunResult quiet = run_collector(dir, {"--dry-run", "-q"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_FALSE(contains(quiet.out, "【试运行】")) << quiet.out;
  EXPECT_TRUE(quiet.out.ends_with("（试运行：未提交任何数据）\n")) << quiet.out;
  EXPECT_EQ(posted(), "");

  // The same run without --dry-run posts, and the site's log shows it.
  RunResult real = run_collector(dir, {});
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_NE(posted(), "");
  EXPECT_FALSE(site.records().empty());
  EXPECT_FALSE(contains(real.out, "试运行"));
}

}  // namespace
