/*
 * Grows a set of threads that all run the same fetch function, one at a time on demand, and joins
 * them at the end.
 */
#include "run/fetch_pool.h"

#include <utility>

namespace run {

std::size_t most_fetch_threads(std::size_t workers, bool pauses_between_requests) {
  return pauses_between_requests ? workers : kPagesPerWorker * workers;
}

FetchPool::FetchPool(PageBuffer& buffer, const PageScheduler& scheduler, std::size_t cap,
                     std::function<void()> fetch)
    : buffer_(buffer), scheduler_(scheduler), cap_(cap), fetch_(std::move(fetch)) {}

FetchPool::~FetchPool() { join(); }

void FetchPool::start(std::size_t count) {
  common::MutexLock lock(mutex_);
  while (threads_.size() < count && threads_.size() < cap_) start_one();
}

void FetchPool::posting_waits() {
  if (buffer_.ready() > 0 || scheduler_.pages_waiting() == 0) return;
  buffer_.widen();
  common::MutexLock lock(mutex_);
  if (threads_.size() < cap_) start_one();
}

void FetchPool::join() {
  // The threads are moved out and joined without the lock, so other calls are not blocked
  // meanwhile. A second join, as from the destructor, finds an empty list.
  std::vector<std::thread> threads;
  {
    common::MutexLock lock(mutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

void FetchPool::start_one() { threads_.emplace_back(fetch_); }

}  // namespace run
