// The operator's console: whole lines from several threads, the echo switch,
// the report and a closed output.
#include "report/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace {

using common::Level;

TEST(ConsoleTest, LinesFromSeveralThreadsStayWhole) {
  std::ostringstream out;
  report::Console console(
      out, [](int) { FAIL() << "the process was ended"; }, true);
  const std::string line(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) console.print_line(line);
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream written(out.str());
  int count = 0;
  for (std::string got; std::getline(written, got); ++count) ASSERT_EQ(got, line);
  EXPECT_EQ(count, 200);
}

TEST(ConsoleTest, EchoedLinesReachTheOutputOnlyWhenEchoing) {
  for (bool echo : {true, false}) {
    std::ostringstream out;
    report::Console console(
        out, [](int) {}, echo);
    console.echo("新加入库，成功ok。");
    console.print_line("报告");
    EXPECT_EQ(out.str(), echo ? "新加入库，成功ok。\n报告\n" : "报告\n") << echo;
  }
}

TEST(ConsoleTest, ReportIsTheStatisticsThenOneLinePerSource) {
  std::ostringstream out;
  report::Console console(
      out, [](int) {}, true);
  report::Totals totals;
  totals.collected = 3;
  totals.success = 2;
  totals.failed = 1;
  report::SourceReport source;
  source.url = "http://a.test/";
  source.figures.pages = 1;
  console.print_report(totals, 1.0, {source});
  EXPECT_EQ(out.str(), report::statistics_report(totals, 1.0) + report::source_report({source}));
  out.str("");
  console.print_report(totals, 1.0, {});
  EXPECT_EQ(out.str(), report::statistics_report(totals, 1.0));
}

TEST(ConsoleTest, AnOutputThatCannotBeWrittenEndsTheProcessAsFailed) {
  testing_support::LogCapture log;
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  std::vector<int> ends;
  report::Console console(
      out, [&](int status) { ends.push_back(status); }, true);
  console.print_line("报告");
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_TRUE(log.has(Level::kError, "程序异常: 标准输出无法写入"));
}

TEST(ConsoleTest, TheProgressLineIsDrawnOnlyWhileShown) {
  testing_support::FakeClock clock;
  std::string drawn;
  std::ostringstream out;
  report::Console console(
      out, [](int) {}, true);
  console.tick_progress();  // none shown: nothing happens
  EXPECT_EQ(drawn, "");
  int asked = 0;
  console.show_progress(
      clock,
      [&] {
        ++asked;
        return report::ProgressFigures{};
      },
      [&](std::string_view text) { drawn += text; });
  EXPECT_EQ(asked, 1);
  clock.advance(report::ProgressLine::kInterval);
  console.tick_progress();
  EXPECT_EQ(asked, 2);
  console.hide_progress();
  EXPECT_NE(drawn, "");
}

}  // namespace
