/*
 * Decides whether an identifier may make another attempt. Each identifier has two lists of
 * accepted attempt times and an optional lock; a check looks at the lock first, then trims the
 * lists, tests them and records the attempt. Entries stay in the map until reset() removes them.
 */
#include "secure_transfer/rate_limit/rate_limiter.h"

namespace quillory::secure_transfer {
namespace {

// Drops the attempts `window` old or older (the lists are in time order).
void trim(std::deque<platform::MonotonicTime>& attempts, platform::MonotonicTime now, std::chrono::seconds window) {
  while (!attempts.empty() && now - attempts.front() >= window) attempts.pop_front();
}

}  // namespace

std::expected<void, std::string> RateLimiter::check_rate_limit(std::string_view identifier) {
  std::lock_guard lock(mutex_);
  const platform::MonotonicTime now = clock_.monotonic();
  auto found = entries_.find(identifier);
  if (found == entries_.end()) found = entries_.emplace(std::string(identifier), Entry{}).first;
  Entry& entry = found->second;

  if (entry.locked_until) {
    if (now < *entry.locked_until) {
      // Rounded down, so 299.4 seconds shows as 299 and the last part-second as 0.
      const auto left = std::chrono::floor<std::chrono::seconds>(*entry.locked_until - now).count();
      return std::unexpected("Account locked due to too many failed attempts. Try again in " + std::to_string(left) +
                             " seconds");
    }
    // Clears both lists with the lock; otherwise hour attempts from before it could refuse the
    // next call.
    entry = Entry{};
  }

  trim(entry.minute_attempts, now, kMinuteWindow);
  trim(entry.hour_attempts, now, kHourWindow);
  const std::string lockout = std::to_string(kLockout.count());
  // Tested before the attempt is added, so the fifth passes and the sixth locks.
  if (entry.minute_attempts.size() >= kMaxAttemptsPerMinute) {
    entry.locked_until = now + kLockout;
    return std::unexpected("Too many attempts in the last minute. Locked out for " + lockout + " seconds");
  }
  // Catches steady use: one attempt every 20 seconds stays under the minute limit, but the 21st is
  // refused here.
  if (entry.hour_attempts.size() >= kMaxAttemptsPerHour) {
    entry.locked_until = now + kLockout;
    return std::unexpected("Too many attempts in the last hour. Locked out for " + lockout + " seconds");
  }
  entry.minute_attempts.push_back(now);
  entry.hour_attempts.push_back(now);
  return {};
}

void RateLimiter::reset(std::string_view identifier) {
  std::lock_guard lock(mutex_);
  if (auto found = entries_.find(identifier); found != entries_.end()) entries_.erase(found);
}

}  // namespace quillory::secure_transfer
