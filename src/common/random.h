#pragma once

#include <cstddef>

namespace common {

class Clock;

/// A real number drawn uniformly between two bounds given in either order.
/// Safe to call from several threads (each thread has its own generator).
double random_between(double a, double b);

/// An index drawn uniformly from [0, count); count must be above 0.
std::size_t random_index(std::size_t count);

/// Random delay: draws between the bounds and sleeps that long on `clock`.
/// Throws common::Failure for a negative draw.
void random_delay(Clock& clock, double a, double b);

}  // namespace common
