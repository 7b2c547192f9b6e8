/*
 * Turns the first SIGINT into one plain call on a detached thread, free of the limits on code
 * inside a signal handler.
 */
#include "run/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>

namespace run {

void watch_interrupts(std::function<void()> on_interrupt) {
  static std::once_flag once;
  std::call_once(once, [&on_interrupt] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    // Blocked before the thread starts, so that it inherits the mask and sigwait receives the
    // signal.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, handler = std::move(on_interrupt)] {
      int signal_number = 0;
      while (sigwait(&set, &signal_number) == 0) {
        if (signal_number == SIGINT) {
          handler();
          return;
        }
      }
    }).detach();
  });
}

}  // namespace run
