// The progress line: its text, its renewal a few times a second at most, and
// its place below the log records (cleared before each, drawn after).
#include "report/progress_line.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/logger.h"
#include "support/fake_clock.h"

namespace {

using common::Level;
using common::Logger;
using testing_support::FakeClock;

constexpr const char* kClear = "\r\x1b[K";

TEST(ProgressLineTest, TextShowsPagesPostedOutcomesAndRate) {
  struct Case {
    const char* name;
    report::ProgressFigures figures;
    std::string text;
  };
  report::ProgressFigures running;
  running.pages_done = 3;
  running.pages_known = 6;
  running.totals = {.collected = 20,
                    .success = 15,
                    .inserted = 11,
                    .updated = 1,
                    .no_update = 3,
                    .filtered = 1,
                    .failed = 2};
  running.seconds = 4;
  report::ProgressFigures at_start;
  at_start.pages_known = 2;
  const Case cases[] = {
      {"running", running,
       "进度: 页面 3/6 | 已提交 17 条 (新增 11, 更新 1, 无需更新 3, 失败 2) | 4.2 条/秒"},
      {"no time passed yet", at_start,
       "进度: 页面 0/2 | 已提交 0 条 (新增 0, 更新 0, 无需更新 0, 失败 0) | 0.0 条/秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::progress_text(c.figures), c.text) << c.name;
}

// Log records and terminal writes in the order they happened.
class ProgressLineLoggerTest : public ::testing::Test {
 protected:
  ProgressLineLoggerTest() : saved_threshold_(Logger::instance().threshold()) {
    Logger::instance().set_threshold(Level::kInfo);
    Logger::instance().set_sink([this](Level, const std::string& message, const std::string&) {
      transcript.push_back("record " + message);
    });
  }
  ~ProgressLineLoggerTest() override {
    Logger::instance().set_sink({});
    Logger::instance().set_threshold(saved_threshold_);
  }

  report::ProgressLine make_line() {
    return report::ProgressLine(
        clock, [this] { return figures; },
        [this](std::string_view text) { transcript.push_back("terminal " + std::string(text)); });
  }
  std::string drawn() const { return "terminal " + report::progress_text(figures); }

  FakeClock clock;
  report::ProgressFigures figures;
  // Written under the logger's lock only.
  std::vector<std::string> transcript;

 private:
  Level saved_threshold_;
};

TEST_F(ProgressLineLoggerTest, RecordsAreWrittenWithTheLineClearedAndItIsDrawnAgainAfter) {
  report::ProgressLine line = make_line();
  {
    report::StatusLineSet shown(line);
    common::log_info("甲");  // nothing drawn yet: nothing to clear
    figures.pages_known = 1;
    line.tick();
    std::string first = drawn();
    common::log_info("乙");
    common::log_debug("below the threshold");
    EXPECT_EQ(transcript,
              (std::vector<std::string>{"record 甲", first, std::string("terminal ") + kClear,
                                        "record 乙", first}));
    transcript.clear();
  }
  // Taken off the logger: cleared once, then records come alone.
  common::log_info("丙");
  EXPECT_EQ(transcript, (std::vector<std::string>{std::string("terminal ") + kClear, "record 丙"}));
}

TEST_F(ProgressLineLoggerTest, FiguresAreRenewedAFewTimesASecondAtMost) {
  report::ProgressLine line = make_line();
  report::StatusLineSet shown(line);
  line.tick();
  std::string first = drawn();
  figures.pages_done = 1;
  clock.advance(report::ProgressLine::kInterval / 2);
  line.tick();  // too soon: the figures stay as drawn
  common::log_info("甲");
  EXPECT_EQ(transcript.back(), first);

  clock.advance(report::ProgressLine::kInterval / 2);
  transcript.clear();
  line.tick();
  EXPECT_EQ(transcript, (std::vector<std::string>{std::string("terminal ") + kClear, drawn()}));
  EXPECT_NE(drawn(), first);
}

}  // namespace
