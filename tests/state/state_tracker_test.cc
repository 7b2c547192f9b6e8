// The state a run keeps while its pages end: what a process killed at any
// moment leaves behind, and what the end of the run makes of it.
#include "state/state_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using testing_support::FakeClock;

constexpr const char* kPath = "/run/config.state.json";

// Keeps every version of the state written, as a kill would find it.
class WrittenStates : public common::Files {
 public:
  // Reading the text back through read_state means the tests see what a later run would load, not
  // the tracker's memory. A refused write throws before push_back, so states holds successful
  // writes only.
  void replace_file(const std::string& path, std::string_view text) override {
    if (refuse) throw common::Failure(common::FailureKind::kSystem, "磁盘已满");
    EXPECT_EQ(path, kPath);
    states.push_back(state::read_state(Json::parse(text)));
  }
  std::vector<state::RunState> states;
  bool refuse = false;
};

class StateTrackerTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the tracker is handed sources while it is still
  // empty. The URLs set here reach it only because it looks at the entries later, by the time of
  // begin.
  StateTrackerTest() {
    sources.resize(3);
    sources[0].url = "http://a.example/feed";
    sources[2].url = "http://c.example/feed";  // the entry between has no URL
  }
  // Needs at least one successful write, and at() throws for a URL the state lacks. Fetch the
  // reference again after each write, because a push_back may move the states.
  const state::SourceState& last(const std::string& url) const {
    return files.states.back().sources.at(url);
  }
  void done(std::size_t source, std::int64_t page, bool delivered = true) {
    tracker.page_done(source::CollectTask{"", source, page}, delivered);
  }

  std::vector<source::SourceEntry> sources;
  WrittenStates files;
  FakeClock clock{1797496200};
  // Declared last because it is built from the members above, which must exist before it and
  // outlive it.
  state::StateTracker tracker{kPath, sources, files, clock};
};

TEST_F(StateTrackerTest, PagesEndingOutOfOrderAdvanceTheDonePage) {
  tracker.begin({}, clock.now(), {});
  ASSERT_EQ(files.states.size(), 1u);
  EXPECT_TRUE(last("http://a.example/feed").unfinished);
  // Three entries give two states: the one without a URL is not tracked, yet the others keep their
  // indexes 0 and 2.
  EXPECT_EQ(files.states.back().sources.size(), 2u);

  // The first page as configured is page 1; page 3 ends before page 2.
  const struct {
    std::int64_t page;
    bool delivered;
    std::int64_t done_through;
  } steps[] = {{0, true, 1}, {3, true, 1}, {4, false, 1}, {2, true, 4}, {6, true, 4}};
  for (const auto& step : steps) {
    // Two seconds exceed the write interval, so each step reaches the file before it is checked.
    clock.advance(2);
    done(0, step.page, step.delivered);
    EXPECT_EQ(last("http://a.example/feed").done_through, step.done_through) << step.page;
  }
  // done_through has already passed page 4, so this set is the only record that it must be read
  // again.
  EXPECT_EQ(last("http://a.example/feed").failed_pages, (std::set<std::int64_t>{4}));
  EXPECT_TRUE(last("http://a.example/feed").unfinished);
  EXPECT_EQ(last("http://c.example/feed").done_through, 0);
}

TEST_F(StateTrackerTest, WritesAtMostAboutOnceASecondWhilePagesEnd) {
  tracker.begin({}, clock.now(), {});
  clock.advance(5);
  done(0, 0);
  done(0, 2);  // the same second: kept for the next write
  // One write from begin and one from the first page; page 2 is held in memory.
  ASSERT_EQ(files.states.size(), 2u);
  EXPECT_EQ(last("http://a.example/feed").done_through, 1);
  clock.advance(1);
  done(2, 0);
  ASSERT_EQ(files.states.size(), 3u);
  // The write set off by source 2 carries the whole state, including the page of source 0 held
  // back before.
  EXPECT_EQ(last("http://a.example/feed").done_through, 2);
  tracker.finish(true);  // the end is always written
  EXPECT_EQ(files.states.size(), 4u);
}

TEST_F(StateTrackerTest, TheEndDecidesWhichSourcesCompleted) {
  state::RunState before;
  before.sources["http://a.example/feed"] = {.completed_run_started = 1.0};
  before.sources["http://gone.example/feed"] = {.unfinished = true, .done_through = 9};
  double started = clock.now();
  tracker.begin(before, started, {});
  done(0, 0);
  done(2, 0);
  done(2, 2, false);
  tracker.finish(false);

  const state::SourceState& a = last("http://a.example/feed");
  // Completion is dated by the start of the run, not by its end.
  EXPECT_EQ(a.completed_run_started, started);
  EXPECT_FALSE(a.unfinished);
  // A failed page leaves its source unfinished, its start of completion unchanged.
  const state::SourceState& c = last("http://c.example/feed");
  EXPECT_TRUE(c.unfinished);
  // Reading to the end and completing are separate: the failed page 2 blocks only the second.
  EXPECT_TRUE(c.all_pages_read);
  EXPECT_EQ(c.failed_pages, (std::set<std::int64_t>{2}));
  EXPECT_FALSE(c.completed_run_started);
  // A source no longer configured keeps what it had.
  EXPECT_EQ(last("http://gone.example/feed").done_through, 9);

  std::size_t writes = files.states.size();
  done(0, 2);
  tracker.finish(true);
  EXPECT_EQ(files.states.size(), writes) << "nothing changes after the end";
}

TEST_F(StateTrackerTest, AStoppedRunLeavesEverySourceUnfinished) {
  state::RunState before;
  before.sources["http://a.example/feed"] = {.completed_run_started = 5.0};
  tracker.begin(before, clock.now(), {});
  done(0, 0);
  // The flag says the run was stopped. No failed page is known, but the page done may not have
  // been the last, so neither source may count as complete.
  tracker.finish(true);
  EXPECT_TRUE(last("http://a.example/feed").unfinished);
  EXPECT_FALSE(last("http://a.example/feed").all_pages_read);
  EXPECT_EQ(last("http://a.example/feed").completed_run_started, 5.0);
  EXPECT_TRUE(last("http://c.example/feed").unfinished);
}

TEST_F(StateTrackerTest, ASourceStoppedAtItsPageLimitStaysUnfinishedAfterItsLastPage) {
  state::RunState before;
  before.sources["http://a.example/feed"] = {.completed_run_started = 5.0};
  tracker.begin(before, clock.now(), {});
  done(0, 0);
  done(0, 2);
  done(2, 0);
  // The cap names source 0 by its index, so source 2 completes in the same run.
  tracker.finish(false, {.capped = {0}});
  const state::SourceState& a = last("http://a.example/feed");
  EXPECT_TRUE(a.unfinished);
  EXPECT_EQ(a.done_through, 2);
  EXPECT_FALSE(a.all_pages_read) << "a resume goes on at page 3";
  EXPECT_EQ(a.completed_run_started, 5.0) << "the next window still reaches back to it";
  EXPECT_FALSE(last("http://c.example/feed").unfinished);
}

TEST_F(StateTrackerTest, AResumedSourceKeepsItsProgressAndClearsPagesThatNowArrive) {
  state::RunState before;
  before.sources["http://a.example/feed"] = {
      .unfinished = true, .done_through = 5, .failed_pages = {2}};
  before.sources["http://c.example/feed"] = {
      .unfinished = true, .done_through = 8, .failed_pages = {3}};
  // The set holds the indexes of the resumed sources. Only source 0 takes over its earlier
  // progress.
  tracker.begin(before, clock.now(), {0});
  EXPECT_EQ(last("http://a.example/feed").done_through, 5);
  EXPECT_EQ(last("http://c.example/feed").done_through, 0) << "not resumed: starts over";
  EXPECT_TRUE(last("http://c.example/feed").failed_pages.empty());
  // Page 2 arrives now and leaves the failed pages, while page 6 follows on from 5. Both are
  // needed for the source to complete.
  done(0, 2);
  done(0, 6);
  done(2, 0);
  tracker.finish(false);
  EXPECT_FALSE(last("http://a.example/feed").unfinished);
  EXPECT_FALSE(last("http://c.example/feed").unfinished);
}

TEST_F(StateTrackerTest, AResumeCompletesAsOfTheInterruptedRunsStartUnlessItsChangesFailed) {
  state::RunState before;
  before.sources["http://a.example/feed"] = {
      .unfinished = true, .unfinished_run_started = 100.0, .done_through = 5};
  before.sources["http://c.example/feed"] = {
      .unfinished = true, .unfinished_run_started = 200.0, .done_through = 5};
  tracker.begin(before, clock.now(), {0, 2});
  // Pages of the changed records leave the pages done as they are.
  tracker.page_done(source::CollectTask{"", 0, 0, true}, true);
  // As an ordinary page, 7 would be noted as ended beyond the gap at 6. The last argument marks it
  // as a page of changed records, which has its own numbering.
  tracker.page_done(source::CollectTask{"", 0, 7, true}, true);
  tracker.page_done(source::CollectTask{"", 2, 0, true}, false);
  EXPECT_EQ(last("http://a.example/feed").done_through, 5);
  EXPECT_TRUE(last("http://a.example/feed").failed_pages.empty());
  done(0, 6);
  done(2, 6);
  tracker.finish(false);
  // The completion takes the interrupted run's start, 100.0, and not this run's clock time.
  EXPECT_EQ(last("http://a.example/feed").completed_run_started, 100.0);
  EXPECT_FALSE(last("http://a.example/feed").unfinished);
  // A page of its changed records failed: read again by the next resume.
  const state::SourceState& c = last("http://c.example/feed");
  EXPECT_TRUE(c.unfinished);
  EXPECT_EQ(c.unfinished_run_started, 200.0);
  EXPECT_FALSE(c.completed_run_started);
}

TEST_F(StateTrackerTest, APageThatFailedInThreeRunsIsGivenUp) {
  testing_support::LogCapture logs;
  state::RunState state;
  for (int run = 1; run <= 3; ++run) {
    state::StateTracker each{kPath, sources, files, clock};
    std::set<std::size_t> resumed;
    // The first run has no earlier state to resume. The later ones must resume, or the failure
    // counts would start over.
    if (run > 1) resumed = {0};
    each.begin(state, 1000.0 * run, resumed);
    each.page_done(source::CollectTask{"", 0, 4}, false);
    each.page_done(source::CollectTask{"", 0, 4}, false);  // twice in one run counts once
    // Page 5 fails in run 2 only and arrives in run 3, which leaves page 4 alone to hold the
    // source back.
    each.page_done(source::CollectTask{"", 0, 5}, run != 2);
    auto given_up = each.finish(false);
    // The next run starts from what was written, so the counts have to survive the file.
    state = files.states.back();
    const state::SourceState& a = state.sources.at("http://a.example/feed");
    if (run < 3) {
      EXPECT_TRUE(given_up.empty()) << run;
      EXPECT_EQ(a.page_failures.at(4), run);
      EXPECT_TRUE(a.unfinished);
    } else {
      EXPECT_EQ(given_up, (std::map<std::size_t, std::vector<std::int64_t>>{{0, {4}}}));
      EXPECT_FALSE(a.unfinished) << "no longer held by page 4; page 5 arrived";
      // Runs 2 and 3 resumed run 1, so its start, 1000.0 * 1, is the one recorded.
      EXPECT_EQ(a.completed_run_started, 1000.0);
    }
  }
  EXPECT_TRUE(logs.has(common::Level::kWarning,
                       "第 4 页在 3 次运行中都失败，不再重新采集: http://a.example/feed"));
  // A failed page past the page count the feed now announces is given up at
  // once; one within it is kept.
  state::StateTracker shrunk{kPath, sources, files, clock};
  state.sources["http://a.example/feed"] = {
      .unfinished = true, .done_through = 12, .all_pages_read = true, .failed_pages = {6, 11}};
  shrunk.begin(state, 4000.0, {0});
  // Source 0 now announces 9 pages: 11 lies beyond them and is dropped without three failures,
  // while 6 stays.
  EXPECT_EQ(shrunk.finish(false, {.page_counts = {{0, 9}}}),
            (std::map<std::size_t, std::vector<std::int64_t>>{{0, {11}}}));
  EXPECT_EQ(last("http://a.example/feed").failed_pages, (std::set<std::int64_t>{6}));
  EXPECT_TRUE(
      logs.has(common::Level::kWarning, "第 11 页超出末页 9，不再重新采集: http://a.example/feed"));
  state = files.states.back();

  // A stopped run gives nothing up.
  state::StateTracker stopped{kPath, sources, files, clock};
  // Page 4 already has the three failures that would end it in a run that was not stopped.
  state.sources["http://a.example/feed"] = {
      .unfinished = true, .failed_pages = {4}, .page_failures = {{4, 3}}};
  stopped.begin(state, 5000.0, {0});
  EXPECT_TRUE(stopped.finish(true).empty());
  EXPECT_EQ(last("http://a.example/feed").failed_pages, (std::set<std::int64_t>{4}));
}

TEST_F(StateTrackerTest, AFileThatCannotBeWrittenIsOneError) {
  testing_support::LogCapture logs;
  files.refuse = true;
  // The refusal must not escape as an exception from begin, page_done or finish, and repeated
  // trouble is logged once.
  tracker.begin({}, clock.now(), {});
  clock.advance(2);
  done(0, 0);
  tracker.finish(false);
  EXPECT_EQ(logs.messages(common::Level::kError),
            std::vector<std::string>{"状态文件无法写入 /run/config.state.json: 磁盘已满"});
  EXPECT_TRUE(logs.messages(common::Level::kWarning).empty());
}

// Without begin the tracker has not been given the earlier state, so a write here would replace a
// file whose contents it never took in.
TEST_F(StateTrackerTest, NothingIsWrittenBeforeTheRunBegins) {
  done(0, 0);
  tracker.finish(true);
  EXPECT_TRUE(files.states.empty());
}

}  // namespace
