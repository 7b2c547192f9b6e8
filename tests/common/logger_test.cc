#include "common/logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "support/log_capture.h"
#include "support/stderr_capture.h"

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
  common::log_info("kept\nwith an escaped line break");
  common::Logger::instance().set_threshold(Level::kCritical);
  common::log_error("dropped too");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      lines[0],
      std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - INFO - kept\\nwith an escaped line break\n)")))
      << lines[0];
}

// A title from a feed cannot forge a record of its own or reach the terminal.
TEST(LoggerTest, ControlCharactersInMessagesAreEscaped) {
  testing_support::LogCapture capture(Level::kInfo);
  std::string title = "片名\n2024-01-01 00:00:00 - INFO - 采集完成!\r\x1b[31m红\x7f\u009b2J";
  common::log_info("导入: " + title);
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  std::string expected =
      R"(导入: 片名\n2024-01-01 00:00:00 - INFO - 采集完成!\r\x1b[31m红\x7f\u009b2J)";
  EXPECT_EQ(lines[0].substr(lines[0].find(" - INFO - ") + 10), expected + "\n");
  EXPECT_EQ(capture.messages(Level::kInfo), std::vector<std::string>{expected});
}

// The sink is called for one record at a time: a record still inside the
// sink when another arrives means two records would interleave on stderr.
TEST(LoggerTest, RecordsFromManyThreadsNeverOverlap) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> records{0};
  common::Logger& logger = common::Logger::instance();
  Level saved = logger.threshold();
  logger.set_threshold(Level::kInfo);
  logger.set_sink([&](Level, const std::string&, const std::string&) {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    for (int i = 0; i < 50; ++i) std::this_thread::yield();
    inside.fetch_sub(1);
    records.fetch_add(1);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) common::log_info("thread " + std::to_string(t) + " record");
    });
  }
  for (auto& thread : threads) thread.join();
  logger.set_sink({});
  logger.set_threshold(saved);
  EXPECT_EQ(records.load(), 1600);
  EXPECT_EQ(overlaps.load(), 0);
}

// Without a sink, records go straight to the standard error stream. Through
// a pipe that its reader drains slowly, short records from many threads,
// batched or not, and records longer than the pipe writes atomically still
// arrive whole.
TEST(LoggerTest, RecordsOnAPipeArriveWhole) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(pipe_ends[1], STDERR_FILENO);
  ::close(pipe_ends[1]);
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    ssize_t got;
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
      std::this_thread::yield();
    }
  });

  common::Logger& logger = common::Logger::instance();
  Level saved = logger.threshold();
  logger.set_threshold(Level::kInfo);
  const std::string long_text(3 * PIPE_BUF, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t, &long_text] {
      // Odd threads keep their records in batches of ten.
      std::optional<common::LogBatch> batch;
      for (int i = 0; i < 150; ++i) {
        if (t % 2 == 1 && i % 10 == 0) batch.emplace();
        common::log_info(t == 0 && i % 10 == 0 ? long_text : "thread " + std::to_string(t));
        if (i % 10 == 9) batch.reset();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  logger.set_threshold(saved);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  reader.join();
  ::close(pipe_ends[0]);

  std::istringstream lines(received);
  std::string line;
  int short_records = 0;
  int long_records = 0;
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - INFO - )");
  while (std::getline(lines, line)) {
    ASSERT_GT(line.size(), 29u) << line;
    ASSERT_TRUE(std::regex_match(line.substr(0, 29), stamp)) << line.substr(0, 120);
    std::string message = line.substr(29);
    if (message == long_text) {
      ++long_records;
    } else {
      ASSERT_TRUE(std::regex_match(message, std::regex("thread [0-5]"))) << message.substr(0, 120);
      ++short_records;
    }
  }
  EXPECT_EQ(long_records, 15);
  EXPECT_EQ(short_records, 6 * 150 - 15);
}

// A batch's records arrive only when the outermost batch ends, in the order
// written; a record too long to keep makes the kept ones go first, and a
// batch larger than the pipe writes atomically leaves in whole records.
TEST(LoggerTest, BatchedRecordsLeaveTogetherInOrder) {
  testing_support::StderrCapture written;
  // The messages of the records that have arrived so far.
  auto arrived = [&written] {
    std::vector<std::string> messages;
    std::istringstream lines(written.so_far());
    for (std::string line; std::getline(lines, line);) messages.push_back(line.substr(29));
    return messages;
  };

  common::Logger& logger = common::Logger::instance();
  Level saved = logger.threshold();
  logger.set_threshold(Level::kInfo);
  const std::string long_text(2 * PIPE_BUF, 'x');
  std::vector<std::string> expected;
  {
    common::LogBatch batch;
    for (const char* message : {"one", "two"}) {
      common::log_info(message);
      expected.push_back(message);
    }
    {
      common::LogBatch inner;
      common::log_info("three");
      expected.push_back("three");
    }
    EXPECT_TRUE(arrived().empty());
    common::log_info(long_text);
    expected.push_back(long_text);
    EXPECT_EQ(arrived(), expected);
    // More than a pipe takes at once: it leaves before the batch ends.
    for (int i = 0; i < 200; ++i) {
      common::log_info("record " + std::to_string(i));
      expected.push_back("record " + std::to_string(i));
    }
    std::vector<std::string> early = arrived();
    EXPECT_GT(early.size(), 4u);
    EXPECT_LT(early.size(), expected.size());
  }
  EXPECT_EQ(arrived(), expected);
  logger.set_threshold(saved);
}

}  // namespace
