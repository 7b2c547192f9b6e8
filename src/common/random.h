#pragma once

#include <cstddef>

namespace common {

class Clock;

/// Random draws, behind one seam so that tests can fix them.
class Random {
 public:
  virtual ~Random() = default;
  /// A real number drawn uniformly between two bounds given in either order.
  virtual double between(double a, double b) = 0;
  /// An index drawn uniformly from [0, count); count must be above 0.
  virtual std::size_t index(std::size_t count) = 0;
};

/// The real draws. Safe to call from several threads (each thread has its
/// own generator).
class SystemRandom : public Random {
 public:
  double between(double a, double b) override;
  std::size_t index(std::size_t count) override;
};

/// The process's shared real draws.
Random& system_random();

/// Random delay: draws between the bounds and sleeps that long on `clock`.
/// Throws common::Failure for a negative draw.
void random_delay(Clock& clock, Random& random, double a, double b);

}  // namespace common
