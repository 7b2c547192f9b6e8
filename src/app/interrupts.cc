#include "app/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "common/failure.h"
#include "common/logger.h"
#include "common/mutex.h"

namespace app {

namespace {

struct LastWords {
  common::Mutex mutex;
  std::function<void()> call GUARDED_BY(mutex);
  double limit_seconds GUARDED_BY(mutex) = 0;
};

std::atomic<int> interrupt_status{0};

LastWords& last_words() {
  static LastWords* words = new LastWords;  // outlives every thread
  return *words;
}

// The last words run on a thread of their own, so that a call that hangs
// (a notice endpoint that never answers) cannot keep the process alive.
void say_last_words() {
  std::function<void()> call;
  double limit = 0;
  {
    LastWords& words = last_words();
    common::MutexLock lock(words.mutex);
    call = words.call;
    limit = words.limit_seconds;
  }
  if (!call) return;
  auto said = std::make_shared<std::promise<void>>();
  std::future<void> done = said->get_future();
  std::thread([call, said] {
    try {
      call();
    } catch (const std::exception& failure) {
      common::log_error("中断后保存运行状态失败: " + common::describe(failure));
    }
    said->set_value();
  }).detach();
  done.wait_for(std::chrono::duration<double>(limit));
}

}  // namespace

void set_interrupt_status(int status) { interrupt_status = status; }

void set_last_words(std::function<void()> call, double limit_seconds) {
  LastWords& words = last_words();
  common::MutexLock lock(words.mutex);
  words.call = std::move(call);
  words.limit_seconds = limit_seconds;
}

void end_on_interrupt() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int signal_number = 0;
    while (sigwait(&set, &signal_number) != 0) {
    }
    // The progress line, when one is shown, leaves the terminal first.
    common::Logger::instance().set_status_line(nullptr);
    common::log_info("用户中断程序");
    say_last_words();
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(interrupt_status.load());
  }).detach();
}

}  // namespace app
