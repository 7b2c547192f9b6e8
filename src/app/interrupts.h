#pragma once

#include <functional>

namespace app {

/// From now on the terminal's interrupt (SIGINT) and a request to terminate
/// (SIGTERM, what cron time-outs and service managers send) end the process
/// with INFO "用户中断程序" and the interrupt status (0 unless
/// `set_interrupt_status` chose another), whatever it is doing. The signals
/// are blocked in the calling thread, and so in every thread it starts
/// later, and taken by a watcher thread of their own. Call it first in
/// `main`, before any other thread exists.
void end_on_interrupt();

/// The exit status of a process ended by an interrupt from now on. Safe
/// from any thread.
void set_interrupt_status(int status);

/// What the process does after an interrupt before it ends (the run's last
/// state, its report and its notice), given at most `limit_seconds`;
/// empty: nothing.
/// Runs on another thread while the rest of the process goes on.
void set_last_words(std::function<void()> last_words, double limit_seconds);

/// Clears the last words for as long as it lives; for an object whose
/// methods the last words call, declared after it.
class LastWordsScope {
 public:
  LastWordsScope(std::function<void()> last_words, double limit_seconds) {
    set_last_words(std::move(last_words), limit_seconds);
  }
  ~LastWordsScope() { set_last_words(nullptr, 0); }
  LastWordsScope(const LastWordsScope&) = delete;
  LastWordsScope& operator=(const LastWordsScope&) = delete;
};

}  // namespace app
