#pragma once

namespace common {

/// Wall-clock time and sleeping, behind one seam so that back-off, pauses
/// and countdowns take no real time in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Wall-clock time in seconds since the epoch.
  virtual double now() = 0;
  /// Sleeps `seconds` (a non-negative real number).
  virtual void sleep(double seconds) = 0;
};

/// The real clock.
class SystemClock : public Clock {
 public:
  double now() override;
  void sleep(double seconds) override;
};

/// The process's shared real clock.
Clock& system_clock();

}  // namespace common
