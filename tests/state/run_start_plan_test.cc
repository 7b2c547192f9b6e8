// What the state of the last runs makes of this one: resumed sources and
// "since the last run" windows.
#include "state/run_start_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;

constexpr double kNow = 1797496200;

// Turns the zero-based index into the one-based number shown in messages.
std::string named(std::size_t source) { return "源" + std::to_string(source + 1); }

// Goes through read_source_entry so that `hours` is interpreted as it is in a configuration,
// "auto" included.
std::vector<source::SourceEntry> entries(const std::vector<Json>& configured) {
  std::vector<source::SourceEntry> read;
  for (const Json& entry : configured) read.push_back(source::read_source_entry(entry));
  return read;
}

// The window is the elapsed time in whole hours, rounded down, plus one, so that it reaches back
// past the start of the last completed run. 59 minutes give 0 + 1 = 1, exactly one hour gives 2,
// and 7210 seconds give 2 + 1 = 3. A start in the future still gives 1.
TEST(AutoWindowTest, WholeHoursSinceTheLastCompletedRunPlusOne) {
  const double now = 1797496200;
  struct Case {
    const char* what;
    std::optional<double> completed;  // seconds before now
    std::string window;
  } cases[] = {
      {"just completed", 60, "1"},     {"59 minutes ago", 59 * 60, "1"},
      {"an hour ago", 3600, "2"},      {"a missed cron run", 2 * 3600 + 10, "3"},
      {"a clock set back", -600, "1"}, {"never completed", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::vector<source::SourceEntry> sources = entries({{{"url", "http://a/"}, {"hours", "auto"}}});
    state::RunState state;
    // State is keyed by the source's URL. For the "never completed" row no entry is made at all,
    // and the window must stay empty, which means a full collection.
    if (c.completed) state.sources["http://a/"].completed_run_started = now - *c.completed;
    LogCapture logs;
    state::apply_auto_windows(state, sources, now, named);
    EXPECT_EQ(sources[0].hour_window, c.window) << c.what;
    EXPECT_EQ(logs.has(Level::kInfo, "没有上次完成采集的记录，完整采集: 源1"), c.window.empty())
        << c.what;
  }
}

// Both sources have a recorded run, so only the missing "auto" keeps their windows as they are.
TEST(AutoWindowTest, OnlyAutoSourcesChange) {
  std::vector<source::SourceEntry> sources =
      entries({{{"url", "http://a/"}, {"hours", 24}}, {{"url", "http://b/"}}});
  state::RunState state;
  state.sources["http://a/"].completed_run_started = 0;
  state.sources["http://b/"].completed_run_started = 0;
  state::apply_auto_windows(state, sources, 1e9, named);
  EXPECT_EQ(sources[0].hour_window, "24");
  EXPECT_EQ(sources[1].hour_window, "");
}

// Four sources for the cases a plan must tell apart: stopped midway with a failed page, completed,
// read to the end with a failed page, and unknown to the state.
class ResumePlanTest : public ::testing::Test {
 protected:
  ResumePlanTest() {
    state.sources["http://a/"] = {.unfinished = true, .done_through = 6, .failed_pages = {2}};
    state.sources["http://b/"] = {.completed_run_started = 1};
    state.sources["http://c/"] = {
        .unfinished = true, .done_through = 30, .all_pages_read = true, .failed_pages = {7}};
    // Left unfinished by a run that began 2 hours and 10 seconds ago.
    state.sources["http://c/"].unfinished_run_started = kNow - 2 * 3600 - 10;
  }
  std::vector<source::SourceEntry> sources = entries({{{"url", "http://a/"}},
                                                      {{"url", "http://b/"}},
                                                      {{"url", "http://c/"}},
                                                      {{"url", "http://new/"}}});
  state::RunState state;
  LogCapture logs;
};

// The plan is empty, so nothing is skipped; the completed and the unknown source are not
// mentioned.
TEST_F(ResumePlanTest, WithoutResumeUnfinishedSourcesAreOnlyToldAbout) {
  EXPECT_TRUE(state::plan_resume(state, sources, false, kNow, named).empty());
  EXPECT_EQ(logs.messages(Level::kInfo),
            (std::vector<std::string>{
                "上次运行未完成: 源1 已完成到第 6 页，使用 --resume 从第 7 页继续",
                "上次运行未完成: 源3 已完成到第 30 页，使用 --resume 从第 31 页继续"}));
}

TEST_F(ResumePlanTest, ResumeStartsUnfinishedSourcesWhereTheyStopped) {
  std::map<std::size_t, state::ResumePoint> points =
      state::plan_resume(state, sources, true, kNow, named);
  // Keyed by index in `sources`: 0 and 2 are the unfinished ones.
  ASSERT_EQ(points.size(), 2u);
  // One past the last finished page, 6 + 1. Page 2 lies before that point and is listed separately
  // to be read again.
  EXPECT_EQ(points.at(0).first_page, 7);
  EXPECT_EQ(points.at(0).done_through, 6);
  EXPECT_EQ(points.at(0).failed_pages, std::vector<std::int64_t>{2});
  EXPECT_EQ(points.at(2).first_page, 0) << "every page was read: only the failed ones";
  EXPECT_EQ(points.at(2).failed_pages, std::vector<std::int64_t>{7});
  // The records changed since the interrupted run began, in whole hours
  // plus one; a state of an earlier release does not know that start.
  EXPECT_EQ(points.at(2).changed_window, "3");
  EXPECT_TRUE(logs.has(Level::kInfo, "读取上次中断以来更新的数据: 源3 时间窗口 3 小时"));
  // The fixture sets no start for this source's interrupted run, so no window can be worked out.
  EXPECT_EQ(points.at(0).changed_window, "");
  EXPECT_TRUE(logs.has(
      Level::kInfo,
      "继续上次未完成的采集: 源1 已完成到第 6 页，重新采集失败的页面 1 个，从第 7 页继续"));
}

}  // namespace
