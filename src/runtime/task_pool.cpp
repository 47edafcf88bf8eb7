/*
 * Runs queued tasks on a fixed set of threads sharing one queue under one mutex. submit() wakes
 * one worker for its task; the destructor wakes them all, and each leaves once the queue is empty.
 */
#include "runtime/task_pool.h"

#include <algorithm>

namespace quillory::runtime {

TaskPool::TaskPool(std::size_t threads) {
  if (threads == 0) threads = std::max<std::size_t>(4, std::thread::hardware_concurrency());
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_) w.join();
}

void TaskPool::submit(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::move_only_function<void()> task;
    {
      // The lock ends with this block, so the task runs unlocked and may itself call submit().
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and drained
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace quillory::runtime
