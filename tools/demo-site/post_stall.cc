/*
 * Makes posts meet at three points: the end of the stall in hold, then the lookups, then the end
 * of handling, the last two by counting up to `held_`.
 */
#include "post_stall.h"

#include <iostream>

namespace demo {

std::unique_ptr<PostStall::Held> PostStall::hold(const std::string& name) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (over_ || (started_ && Clock::now() >= ends_)) {
    over_ = true;
    return nullptr;
  }
  if (!started_) {
    started_ = true;
    ends_ = Clock::now() + length_;
  }
  ++held_;
  std::cout << "stall: holding the post of " << (name.empty() ? "no record" : name) << " (" << held_
            << " held)" << std::endl;
  // The condition is never true, so only the clock ends this wait. `held_` is therefore final
  // before a Held exists.
  changed_.wait_until(lock, ends_, [] { return false; });
  if (!over_) {
    over_ = true;
    std::cout << "stall: over, answering " << held_ << " held posts together" << std::endl;
  }
  return std::make_unique<Held>(*this);
}

void PostStall::Held::looked_up() {
  if (done_) return;
  done_ = true;
  std::unique_lock<std::mutex> lock(stall_.mutex_);
  ++stall_.looked_up_;
  stall_.changed_.notify_all();
  stall_.changed_.wait(lock, [this] { return stall_.looked_up_ >= stall_.held_; });
}

PostStall::Held::~Held() {
  // A post that inserts nothing never called this, and the others would wait for it.
  looked_up();
  std::unique_lock<std::mutex> lock(stall_.mutex_);
  ++stall_.handled_;
  stall_.changed_.notify_all();
  stall_.changed_.wait(lock, [this] { return stall_.handled_ >= stall_.held_; });
}

}  // namespace demo
