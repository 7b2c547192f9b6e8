/*
 * Draws random numbers from an engine kept per thread, so the one shared source needs no lock, and
 * turns a draw into a pause.
 */
#include "common/random.h"

#include <random>

#include "common/clock.h"
#include "common/failure.h"
#include "common/values.h"

namespace common {

namespace {

std::mt19937_64& generator() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

}  // namespace

double SystemRandom::between(double a, double b) {
  if (a > b) std::swap(a, b);
  if (a == b) return a;
  return std::uniform_real_distribution<double>(a, b)(generator());
}

std::size_t SystemRandom::index(std::size_t count) {
  // Both bounds are inclusive: a count of 5 draws 0 to 4, and 0 would wrap round.
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator());
}

Random& system_random() {
  static SystemRandom random;
  return random;
}

void random_delay(Clock& clock, Random& random, double a, double b) {
  double seconds = random.between(a, b);
  // Tests the draw, not the bounds: -1 and 3 throw only when the draw is negative.
  if (seconds < 0)
    throw Failure(FailureKind::kForm, "暂停时间不能为负数: " + real_text(seconds) + " 秒");
  clock.sleep(seconds);
}

}  // namespace common
