// The real program interrupted at random moments, from the very start of
// `main` on: every time the line "用户中断程序" and status 0, never a death
// by the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "support/program_runner.h"
#include "support/silent_listener.h"

namespace {

// Whether the process blocks SIGINT and SIGTERM yet, which `main` does as
// its first step (the program's loader cannot be helped before that).
bool blocks_interrupts(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (mask & wanted) == wanted;
  }
  return false;
}

TEST(InterruptTest, TwentyInterruptsAtRandomMomentsEachEndTheRunWithStatusZero) {
  testing_support::SilentListener feed;
  testing_support::TempDir dir;
  dir.write("config.json", R"({"maccms_url": "x", "api_key": "k", "check_update": false,
      "show_ad": false, "threads": 10, "collect_urls": [{"url": ")" +
                               feed.url("/feed") + R"("}]})");
  std::mt19937 random(20261217);
  for (int round = 0; round < 20; ++round) {
    // The first interrupt lands within 5 ms of `main`, the others anywhere
    // in the first 60 ms of the run.
    int delay_us = std::uniform_int_distribution<int>(0, round == 0 ? 5'000 : 60'000)(random);
    int signal_number = round % 2 == 0 ? SIGINT : SIGTERM;
    testing_support::RunningProgram program(testing_support::collector_binary(), {}, dir.path());
    auto waited = std::chrono::steady_clock::now();
    while (!blocks_interrupts(program.pid()) &&
           std::chrono::steady_clock::now() - waited < std::chrono::seconds(10)) {
      std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    program.send_signal(signal_number);
    EXPECT_EQ(program.wait(), 0) << "round " << round << ", " << delay_us << " µs";
    EXPECT_NE(program.err().find("INFO - 用户中断程序"), std::string::npos)
        << "round " << round << "\n"
        << program.err();
  }
}

}  // namespace
