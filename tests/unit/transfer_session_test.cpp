// Transfer sessions and the handshake rate limiter on a manual clock.
#include <gtest/gtest.h>

#include "secure_transfer/rate_limit/rate_limiter.h"
#include "secure_transfer/session/session_manager.h"
#include "transfer_test_support.h"

namespace quillory::secure_transfer {
namespace {

using platform::ManualClock;

using std::chrono::milliseconds;
using std::chrono::seconds;

// Fixture with its own clock and an empty session manager per test. `clock` is declared first
// because `sessions` is built from it.
class TransferSessionTest : public ::testing::Test {
 protected:
  // 999 ms into a second: the lifetime counts whole seconds.
  std::shared_ptr<ManualClock> clock = test::make_clock(test::kDayStartMs + 999);
  SessionManager sessions{*clock};
};

TEST_F(TransferSessionTest, RandomTokenAndLifetimeInWholeSeconds) {
  auto s = sessions.create_session("mobile_x");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->token.size(), 64u);
  EXPECT_EQ(s->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(s->device_id, "mobile_x");
  // 999 ms into the second still counts as second T: creation time is rounded down, not to the
  // nearest second.
  const std::uint64_t t = static_cast<std::uint64_t>(test::kDayStartMs / 1000);
  EXPECT_EQ(s->created_at, t);
  EXPECT_EQ(s->expires_at, t + 300);

  clock->set_wall_millis(test::kDayStartMs + 300'999);  // second T + 300, its last millisecond
  auto valid = sessions.validate_session(s->token);
  // A session is valid through the whole of its expiry second: T + 300 passes and T + 301 does
  // not. As creation was 999 ms into T, this session lives 300 000 ms and not a millisecond more.
  ASSERT_TRUE(valid) << valid.error();
  EXPECT_EQ(valid->expires_at, t + 300);  // not extended
  clock->set_wall_millis(test::kDayStartMs + 301'000);  // second T + 301
  // Expiry alone removes nothing. The count drops only when `validate_session` meets the expired
  // entry, reports it once as expired and deletes it, so the next call answers "Session not
  // found".
  EXPECT_EQ(sessions.active_session_count(), 1u);
  auto expired = sessions.validate_session(s->token);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(), "Session expired");
  EXPECT_EQ(sessions.active_session_count(), 0u);
  EXPECT_EQ(sessions.validate_session(s->token).error(), "Session not found");
}

TEST_F(TransferSessionTest, OneLiveSessionAtATime) {
  auto first = sessions.create_session("a", "chosen-id");
  ASSERT_TRUE(first);
  // An id passed by the caller becomes the token unchanged; without one the token is random.
  EXPECT_EQ(first->token, "chosen-id");
  auto second = sessions.create_session("b");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Maximum concurrent sessions reached. Complete or cancel existing transfer.");

  // Expired but untouched: still counted, and still blocks until its expiry
  // second has passed.
  clock->set_wall_millis(test::kDayStartMs + 300'999);
  EXPECT_FALSE(sessions.create_session("b"));
  clock->set_wall_millis(test::kDayStartMs + 301'000);
  EXPECT_EQ(sessions.active_session_count(), 1u);
  // Creating clears out the expired session before applying the limit of one. The count therefore
  // stays at 1 and the old token is gone.
  auto third = sessions.create_session("c");
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(sessions.active_session_count(), 1u);
  EXPECT_EQ(sessions.validate_session("chosen-id").error(), "Session not found");

  sessions.terminate_session(third->token);
  // Ending an unknown token has no effect. Ending the live one frees the slot at once, without
  // waiting for expiry.
  sessions.terminate_session("unknown");
  EXPECT_EQ(sessions.active_session_count(), 0u);
  EXPECT_TRUE(sessions.create_session("d"));
}

class TransferRateLimitTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = test::make_clock();
  RateLimiter limiter{*clock};

  // Turns the result into text for easy comparison. Every call is a real attempt that counts
  // toward the limits, so it cannot be used merely to look at the state.
  std::string refusal(std::string_view id) {
    auto r = limiter.check_rate_limit(id);
    return r ? std::string("allowed") : r.error();
  }
  // Moves only the monotonic clock, leaving the wall time alone; the limiter's windows and locks
  // are measured on it.
  void advance(milliseconds d) { clock->set_monotonic(clock->monotonic() + d); }
};

TEST_F(TransferRateLimitTest, SixthInAMinuteLocksOutForFiveMinutes) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(refusal("dev"), "allowed") << i;
  // The sixth attempt starts the lock, and the 300 seconds run from this refusal.
  EXPECT_EQ(refusal("dev"), "Too many attempts in the last minute. Locked out for 300 seconds");
  advance(milliseconds(1));
  // The remaining time is cut to whole seconds: 299.999 s left reads as 299, later 1.999 as 1 and
  // 0.999 as 0. "0 seconds" therefore still means locked.
  EXPECT_EQ(refusal("dev"), "Account locked due to too many failed attempts. Try again in 299 seconds");
  advance(seconds(298));
  EXPECT_EQ(refusal("dev"), "Account locked due to too many failed attempts. Try again in 1 seconds");
  advance(seconds(1));
  EXPECT_EQ(refusal("dev"), "Account locked due to too many failed attempts. Try again in 0 seconds");
  // Exactly 300 s after the refusal: a fresh start, counted as the first.
  advance(milliseconds(999));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(refusal("dev"), "allowed") << i;
  EXPECT_EQ(refusal("dev"), "Too many attempts in the last minute. Locked out for 300 seconds");
}

TEST_F(TransferRateLimitTest, MinuteWindowDropsAttemptsSixtySecondsOld) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(refusal("dev"), "allowed");
  advance(seconds(60) - milliseconds(1));
  EXPECT_NE(refusal("dev"), "allowed");  // the five are 59.999 s old
  // The refusal above has started a lock. It must be lifted before the second half can test the
  // window alone.
  limiter.reset("dev");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(refusal("dev"), "allowed");
  advance(seconds(60));
  EXPECT_EQ(refusal("dev"), "allowed");  // the five are exactly 60 s old
}

TEST_F(TransferRateLimitTest, TwentyFirstInAnHourIsRefusedWithTheHourText) {
  // Twenty attempts, five every 61 s: never five in one minute.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(refusal("dev"), "allowed") << i;
    if (i % 5 == 4) advance(seconds(61));
  }
  // The batches were at 0, 61, 122 and 183 s and it is now 244 s. The last minute is empty, so
  // only the hourly limit of 20 can refuse.
  EXPECT_EQ(refusal("dev"), "Too many attempts in the last hour. Locked out for 300 seconds");
  EXPECT_EQ(refusal("dev"), "Account locked due to too many failed attempts. Try again in 300 seconds");
  EXPECT_EQ(refusal("other"), "allowed");
  // Once an attempt is 3600 s old it no longer counts toward the hour.
  limiter.reset("dev");
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(refusal("dev"), "allowed") << i;
    if (i % 5 == 4) advance(seconds(61));
  }
  // The loop has already moved 4 * 61 = 244 s, so adding 3356 s makes the first batch exactly 3600
  // s old. That leaves 15 attempts in the hour.
  advance(seconds(3600) - seconds(4 * 61));  // the first five are 3600 s old
  EXPECT_EQ(refusal("dev"), "allowed");
}

TEST_F(TransferRateLimitTest, IdentifiersAreIndependentAndResetLiftsTheLock) {
  for (int i = 0; i < 6; ++i) (void)limiter.check_rate_limit("a");
  EXPECT_NE(refusal("a"), "allowed");
  EXPECT_EQ(refusal("b"), "allowed");
  limiter.reset("a");
  EXPECT_EQ(refusal("a"), "allowed");
  // "b" already has one attempt from above, so these four bring it to five and the next one is
  // refused.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(refusal("b"), "allowed");
  EXPECT_NE(refusal("b"), "allowed");
}

}  // namespace
}  // namespace quillory::secure_transfer
