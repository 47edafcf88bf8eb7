// The short-lived start-up thread: runs one piece of work on a thread of its
// own with an 8 MiB stack and waits for it. Used once, to build the
// application configuration before the window exists.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace quillory::app {

inline constexpr std::size_t kStartupThreadStack = 8 * 1024 * 1024;

// Runs `work` on a new thread whose stack is `stack_size` bytes and joins
// it. The only error is failing to create the thread; its text includes
// "unable to create thread with 8MiB stack".
[[nodiscard]] std::expected<void, std::string> run_on_startup_thread(std::move_only_function<void()> work,
                                                                     std::size_t stack_size = kStartupThreadStack);

}  // namespace quillory::app
