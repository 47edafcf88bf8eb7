// The start-up thread: its own thread, an 8 MiB stack, joined before return.
#include "app/startup_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <thread>

namespace quillory::app {
namespace {

TEST(StartupThread, RunsOnItsOwnThreadWithAnEightMebibyteStackAndJoins) {
  std::size_t stack = 0;
  std::thread::id ran_on;
  bool finished = false;
  auto ok = run_on_startup_thread([&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    ran_on = std::this_thread::get_id();
    // Use most of the stack: a configuration this deep would overflow a default-sized one.
    volatile char deep[6 * 1024 * 1024];
    deep[0] = 1;
    deep[sizeof deep - 1] = 1;
    finished = deep[0] == 1;
  });
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(finished);
}

TEST(StartupThread, ReportsAThreadThatCannotBeCreated) {
  // No system gives a thread an address space this large.
  auto failed = run_on_startup_thread([] {}, std::size_t(1) << 62);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("unable to create thread with 8MiB stack"), std::string::npos) << failed.error();
}

}  // namespace
}  // namespace quillory::app
