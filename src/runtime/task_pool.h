// TaskPool: the process's one pool of worker threads for asynchronous
// commands. Tasks run in submission order as workers free up, any number at
// once up to the pool size. The destructor finishes every queued task and
// joins the workers. submit() is safe from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillory::runtime {

class TaskPool {
 public:
  // threads == 0 picks the machine's hardware concurrency (at least 4, so a
  // task that waits on the user, such as a fingerprint prompt, never starves
  // the rest).
  explicit TaskPool(std::size_t threads = 0);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void submit(std::move_only_function<void()> task);

  std::size_t size() const { return workers_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quillory::runtime
