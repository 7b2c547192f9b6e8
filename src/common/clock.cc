/*
 * Implements the real clock on the standard library's system clock and thread sleep, with one
 * instance shared by the whole process.
 */
#include "common/clock.h"

#include <chrono>
#include <thread>

namespace common {

double SystemClock::now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(double seconds) {
  if (seconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Clock& system_clock() {
  // Built on the first call; C++ makes that initialisation thread-safe.
  static SystemClock clock;
  return clock;
}

}  // namespace common
