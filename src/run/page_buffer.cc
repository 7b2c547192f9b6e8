#include "run/page_buffer.h"

#include <stdexcept>
#include <utility>

namespace run {

PageBuffer::PageBuffer(std::size_t places, std::size_t most_places)
    : most_places_(most_places), places_(places) {
  if (places == 0) throw std::logic_error("页面缓冲区的容量必须大于 0");
  if (most_places < places) throw std::logic_error("页面缓冲区的最大容量小于初始容量");
}

// With 4 places, 2 reserved and 2 queued pages leave none free: 2 + 2 < 4 is false.
bool PageBuffer::place_free() const { return reserved_ + pages_.size() < places_; }

void PageBuffer::widen() {
  {
    common::MutexLock lock(mutex_);
    if (places_ >= most_places_) return;
    ++places_;
  }
  place_freed_.notify_one();
}

bool PageBuffer::reserve(std::chrono::milliseconds timeout) {
  // One fixed deadline, so that spurious or lost wakeups do not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  common::MutexLock lock(mutex_);
  while (!closed_ && !place_free()) {
    if (place_freed_.wait_until(mutex_, deadline) == std::cv_status::timeout) break;
  }
  // Checked again after a timeout: a place freed right at the deadline is still used.
  if (closed_ || !place_free()) return false;
  ++reserved_;
  return true;
}

void PageBuffer::release() {
  {
    common::MutexLock lock(mutex_);
    if (reserved_ == 0) throw std::logic_error("页面缓冲区释放了未预留的位置");
    --reserved_;
  }
  place_freed_.notify_one();
}

void PageBuffer::put(FetchedPage page) {
  {
    common::MutexLock lock(mutex_);
    if (reserved_ == 0) throw std::logic_error("页面放入了未预留的位置");
    // The sum of reserved and queued stays the same, so no place is announced as free.
    --reserved_;
    pages_.push_back(std::move(page));
  }
  page_put_.notify_one();
}

std::optional<FetchedPage> PageBuffer::take(std::chrono::milliseconds timeout) {
  std::optional<FetchedPage> page;
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    common::MutexLock lock(mutex_);
    while (!closed_ && pages_.empty()) {
      if (page_put_.wait_until(mutex_, deadline) == std::cv_status::timeout) break;
    }
    // Once closed, pages still queued are no longer handed out.
    if (closed_ || pages_.empty()) return std::nullopt;
    page = std::move(pages_.front());
    pages_.pop_front();
  }
  place_freed_.notify_one();
  return page;
}

void PageBuffer::close() {
  {
    common::MutexLock lock(mutex_);
    closed_ = true;
  }
  place_freed_.notify_all();
  page_put_.notify_all();
}

std::size_t PageBuffer::ready() const {
  common::MutexLock lock(mutex_);
  return pages_.size();
}

}  // namespace run
