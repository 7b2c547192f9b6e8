#include "common/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/log_capture.h"

namespace {

using common::Level;

TEST(LoggerTest, LevelTable) {
  struct Case {
    const char* name;
    std::optional<Level> threshold;
  } cases[] = {{"debug", Level::kDebug},    {"INFO", Level::kInfo},
               {"Warn", Level::kWarning},   {"WARNING", Level::kWarning},
               {"notset", Level::kWarning}, {"error", Level::kError},
               {"fatal", Level::kCritical}, {"CRITICAL", Level::kCritical},
               {"verbose", std::nullopt},   {" info", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(common::threshold_for_name(c.name), c.threshold) << c.name;
}

TEST(LoggerTest, LineFormatAndThreshold) {
  testing_support::LogCapture capture(Level::kInfo);
  common::log_debug("dropped");
  common::log_info("kept\nwith a second line");
  common::Logger::instance().set_threshold(Level::kCritical);
  common::log_error("dropped too");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      lines[0],
      std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - INFO - kept\nwith a second line\n)")))
      << lines[0];
}

TEST(LoggerTest, ThreadedRecordsStayWhole) {
  testing_support::LogCapture capture(Level::kInfo);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) common::log_info("thread " + std::to_string(t) + " record");
    });
  }
  for (auto& thread : threads) thread.join();
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(.* - INFO - thread \d record\n)"))) << line;
  }
}

}  // namespace
