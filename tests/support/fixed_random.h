#pragma once

#include <algorithm>
#include <cstddef>

#include "common/random.h"

namespace testing_support {

/// Draws at a fixed place: `fraction` of the way from the lower bound to the
/// upper one, and the index at that fraction of the count.
class FixedRandom : public common::Random {
 public:
  explicit FixedRandom(double fraction = 0) : fraction_(fraction) {}

  double between(double a, double b) override {
    return std::min(a, b) + (std::max(a, b) - std::min(a, b)) * fraction_;
  }
  std::size_t index(std::size_t count) override {
    return std::min(count - 1, static_cast<std::size_t>(fraction_ * static_cast<double>(count)));
  }

 private:
  double fraction_;
};

}  // namespace testing_support
