#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace demo {

/// A site whose PHP workers stop for a while (an overloaded PHP-FPM, a
/// database lock): the first post starts the stall, every post that comes
/// before it ends waits, and when it ends the held posts are handled
/// together, each looking its name up before any of them stores, so copies
/// of one record held together are both inserted, as with MacCMS's
/// duplicate check (a SELECT, then an INSERT); then they are answered
/// together. One stall a run; posts after it are answered at once. Writes a line to stdout for
/// every held post and for the stall's end. Safe for several threads.
class PostStall {
 public:
  /// One held post. Its end tells the stall it has looked its name up (if
  /// `looked_up` did not) and is handled, and waits until every post held
  /// with it is handled: only then is it answered.
  class Held {
   public:
    explicit Held(PostStall& stall) : stall_(stall) {}
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    /// Waits until every post held with this one has looked its name up.
    void looked_up();

   private:
    PostStall& stall_;
    bool done_ = false;
  };

  explicit PostStall(std::chrono::milliseconds length) : length_(length) {}

  /// Holds the post of `name` ("" for one without a record) until the stall
  /// ends, when it comes while the stall lasts; null when it comes after.
  std::unique_ptr<Held> hold(const std::string& name);

 private:
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds length_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;    // guarded by mutex_
  bool over_ = false;       // guarded by mutex_
  Clock::time_point ends_;  // guarded by mutex_
  int held_ = 0;            // guarded by mutex_
  int looked_up_ = 0;       // guarded by mutex_
  int handled_ = 0;         // guarded by mutex_
};

}  // namespace demo
