#pragma once

#include <mutex>
#include <vector>

#include "common/clock.h"

namespace testing_support {

/// A clock whose sleeps return at once and move its time forward; every
/// sleep is recorded. Safe for several threads.
class FakeClock : public common::Clock {
 public:
  explicit FakeClock(double start = 1'700'000'000.0) : now_(start) {}

  double now() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return now_;
  }
  void sleep(double seconds) override {
    std::lock_guard<std::mutex> guard(mutex_);
    sleeps_.push_back(seconds);
    if (seconds > 0) now_ += seconds;
  }
  void advance(double seconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    now_ += seconds;
  }
  std::vector<double> sleeps() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  double now_;                  // guarded by mutex_
  std::vector<double> sleeps_;  // guarded by mutex_
};

}  // namespace testing_support
