// The state of one run from its start to its end: where the file lies,
// whether pages are tracked, and what the last run's state makes of this one.
#include "state/state_keeper.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;

constexpr double kNow = 1797496200;
constexpr const char* kPass = "secret-pass-0123456789";

// Keeps the last text written to each path.
class KeptFiles : public common::Files {
 public:
  // Only the latest text per path is kept, copied out of the view. A missing path therefore means
  // that nothing was written there.
  void replace_file(const std::string& path, std::string_view text) override {
    written[path] = std::string(text);
  }
  std::map<std::string, std::string> written;
};

// Everything a StateKeeper is built from. The keeper changes `sources` in place, as the tests read
// the new window from there, so the rig must outlive it.
struct Rig {
  Rig() {
    sources.resize(2);
    // The password sits in the URL, and this source has no name, so messages that fall back to the
    // URL would show it if the mask were not applied.
    sources[0].url = std::string("http://a.test/api.php?pass=") + kPass;
    sources[1].url = "http://b.test/api.php";
    sources[1].name = "站B";
    sources[1].hours_auto = true;
  }
  state::StateKeeper keeper(const std::optional<std::string>& state_file,
                            const std::string& config_path, bool tracks) {
    return state::StateKeeper(sources, state_file, config_path, {}, tracks, mask, files, clock);
  }

  testing_support::LogCapture log;
  std::vector<source::SourceEntry> sources;
  cms::SecretMask mask{kPass, true};
  KeptFiles files;
  testing_support::FakeClock clock{kNow};
};

// An unset state file means the default beside the configuration, while an empty string switches
// state off. Without a configuration path there is no default either. A dry run keeps its path,
// since it still reads the last state, but gets no page events.
TEST(StateKeeperTest, TheStateFileLiesWhereConfiguredAndOnlyARunThatPostsTracksPages) {
  const struct {
    const char* what;
    std::optional<std::string> state_file;
    std::string config_path;
    bool tracks;
    std::string path;
    bool tracked;
  } cases[] = {
      {"beside the configuration", std::nullopt, "/etc/site.json", true, "/etc/site.state.json",
       true},
      {"named", "/var/run.json", "/etc/site.json", true, "/var/run.json", true},
      {"switched off", "", "/etc/site.json", true, "", false},
      {"no configuration file", std::nullopt, "", true, "", false},
      {"a dry run reads only", std::nullopt, "/etc/site.json", false, "/etc/site.state.json",
       false},
  };
  for (const auto& c : cases) {
    Rig rig;
    state::StateKeeper keeper = rig.keeper(c.state_file, c.config_path, c.tracks);
    EXPECT_EQ(keeper.path(), c.path) << c.what;
    EXPECT_EQ(keeper.page_events() != nullptr, c.tracked) << c.what;
  }
}

// Follows one run from begin to finish, with one source to resume and one with an automatic
// window.
TEST(StateKeeperTest, TheLastRunsStateSetsWindowsResumesSourcesAndIsKeptToTheEnd) {
  testing_support::TempDir dir;
  state::RunState last;
  Rig rig;
  last.sources[rig.sources[0].url] = {.unfinished = true, .done_through = 4, .failed_pages = {2}};
  last.sources[rig.sources[1].url] = {.completed_run_started = kNow - 2 * 3600 - 10};
  // The last state is a real file because begin reads it from disk; what the keeper writes goes to
  // `rig.files` in memory, so the two cannot be confused.
  std::string path = dir.write("run.state.json", state::state_json(last).dump());

  state::StateKeeper keeper = rig.keeper(path, "", true);
  std::map<std::size_t, state::ResumePoint> resumed = keeper.begin(kNow, true);
  ASSERT_EQ(resumed.size(), 1u);
  // Pages up to 4 were done, so reading goes on at 5.
  EXPECT_EQ(resumed.at(0).first_page, 5);
  EXPECT_EQ(resumed.at(0).failed_pages, std::vector<std::int64_t>{2});
  // 2 hours and 10 seconds since the last completed run: two whole hours plus one.
  EXPECT_EQ(rig.sources[1].hour_window, "3");
  // A source without a name is named by its URL, the password hidden.
  EXPECT_TRUE(rig.log.has_containing(Level::kInfo, "继续上次未完成的采集: http://a.test/"));
  EXPECT_TRUE(rig.log.has(Level::kInfo, "自上次完成采集以来的时间窗口: 3 小时: 站B"));
  // Looks through every captured record, not only the two expected ones, for the bare password.
  for (const auto& record : rig.log.records()) {
    EXPECT_EQ(record.message.find(kPass), std::string::npos) << record.message;
  }

  // The resumed source keeps its progress in the file; a finished run
  // without failed pages completes it.
  ASSERT_EQ(rig.files.written.count(path), 1u);
  // Taken before finish, so it shows the state was already written when the run began; a run cut
  // short would leave its progress behind.
  state::RunState begun = state::read_state(Json::parse(rig.files.written.at(path)));
  EXPECT_EQ(begun.sources.at(rig.sources[0].url).done_through, 4);
  keeper.finish(false);
  state::RunState ended = state::read_state(Json::parse(rig.files.written.at(path)));
  EXPECT_FALSE(ended.sources.at(rig.sources[1].url).unfinished);
  // The start of the run is recorded, not its end, so that the next automatic window also covers
  // changes made while this run was reading.
  EXPECT_EQ(ended.sources.at(rig.sources[1].url).completed_run_started, kNow);
}

// Built with tracking off, as for a dry run: the last state is read and reported, but nothing is
// resumed.
TEST(StateKeeperTest, WithoutResumeTheUnfinishedSourceIsOnlyToldAbout) {
  testing_support::TempDir dir;
  state::RunState last;
  Rig rig;
  last.sources[rig.sources[1].url] = {.unfinished = true, .done_through = 2};
  std::string path = dir.write("run.state.json", state::state_json(last).dump());

  state::StateKeeper keeper = rig.keeper(path, "", false);
  EXPECT_TRUE(keeper.begin(kNow, false).empty());
  EXPECT_TRUE(rig.log.has(Level::kInfo,
                          "上次运行未完成: 站B 已完成到第 2 页，使用 --resume 从第 3 页继续"));
  keeper.finish(true);
  EXPECT_TRUE(rig.files.written.empty()) << "a run that posts nothing writes no state";
}

}  // namespace
