#include "common/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(TaskQueueTest, FirstInFirstOutWithTimeout) {
  common::TaskQueue<int> queue;
  EXPECT_FALSE(queue.take(std::chrono::milliseconds(1)));
  queue.put(1);
  queue.put(2);
  EXPECT_EQ(*queue.take(std::chrono::milliseconds(1)), 1);
  EXPECT_EQ(*queue.take(std::chrono::milliseconds(1)), 2);
  EXPECT_EQ(queue.unfinished(), 2u);
  queue.task_done();
  queue.task_done();
  EXPECT_THROW(queue.task_done(), std::logic_error);
}

TEST(TaskQueueTest, ThreadedJoinWaitsForTasksAddedByConsumers) {
  common::TaskQueue<int> queue;  // items are page numbers
  std::atomic<int> handled{0};
  for (int i = 0; i < 20; ++i) queue.put(1);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (handled.load() < 60) {
        auto task = queue.take(std::chrono::milliseconds(10));
        if (!task) continue;
        int page = *task;
        // Every page queues its next page before it is marked done.
        if (page < 3) queue.put(page + 1);
        ++handled;
        queue.task_done();
      }
    });
  }
  queue.join();
  EXPECT_EQ(handled.load(), 60);
  EXPECT_EQ(queue.unfinished(), 0u);
  for (auto& worker : workers) worker.join();
}

}  // namespace
