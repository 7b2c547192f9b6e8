/*
 * Passes Json tasks from producers to consumers, oldest first, under one mutex. A task stays
 * unfinished from put until task_done, so join also waits for those taken but still being worked
 * on.
 */
#include "common/task_queue.h"

#include <stdexcept>

namespace common {

void TaskQueue::put(Json task) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    items_.push_back(std::move(task));
    ++unfinished_;
  }
  not_empty_.notify_one();
}

std::optional<Json> TaskQueue::take(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Closing wins over items: tasks still queued are then not handed out.
  if (!not_empty_.wait_for(lock, timeout, [this] { return closed_ || !items_.empty(); }) ||
      closed_) {
    return std::nullopt;
  }
  Json task = std::move(items_.front());
  items_.pop_front();
  return task;
}

void TaskQueue::task_done() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (unfinished_ == 0) throw std::logic_error("task_done() called too many times");
  if (--unfinished_ == 0) all_done_.notify_all();
}

void TaskQueue::join() {
  std::unique_lock<std::mutex> lock(mutex_);
  all_done_.wait(lock, [this] { return unfinished_ == 0; });
}

void TaskQueue::close() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
  }
  // Every waiting taker has to see the close, so waking one is not enough.
  not_empty_.notify_all();
}

bool TaskQueue::closed() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return closed_;
}

std::size_t TaskQueue::unfinished() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return unfinished_;
}

}  // namespace common
