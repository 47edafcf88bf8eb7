/*
 * Runs a callable on a joinable pthread with a chosen stack size and blocks the caller until it
 * returns. The callable travels as a heap object through the thread's single pointer argument.
 */
#include "app/startup_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace quillory::app {
namespace {

void* thread_main(void* arg) {
  std::unique_ptr<std::move_only_function<void()>> work(static_cast<std::move_only_function<void()>*>(arg));
  (*work)();
  return nullptr;
}

std::string failure(int err) {
  return std::string("unable to create thread with 8MiB stack: ") + std::strerror(err) + " (os error " +
         std::to_string(err) + ")";
}

}  // namespace

std::expected<void, std::string> run_on_startup_thread(std::move_only_function<void()> work,
                                                       std::size_t stack_size) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) return std::unexpected(failure(err));
  int err = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  // thread_main() takes ownership once the thread exists; if setting the stack size or creating
  // the thread fails, the object is deleted below.
  auto* boxed = new std::move_only_function<void()>(std::move(work));
  if (err == 0) err = pthread_create(&thread, &attr, thread_main, boxed);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete boxed;
    return std::unexpected(failure(err));
  }
  // Because of this join, `work` may refer to the caller's local variables.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace quillory::app
