// RateLimiter: counts attempts per identifier on the monotonic clock. Allows
// 5 in any 60 seconds and 20 in any 3600 seconds; the refusal that breaks a
// rule locks the identifier out for 300 seconds, after which it starts from
// empty lists. Refused calls are not counted. One mutex, held for the whole
// of each operation and never while another lock is taken. Safe from any
// thread.
#pragma once

#include <chrono>
#include <deque>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace quillory::secure_transfer {

inline constexpr std::size_t kMaxAttemptsPerMinute = 5;
inline constexpr std::size_t kMaxAttemptsPerHour = 20;
inline constexpr std::chrono::seconds kMinuteWindow{60};
inline constexpr std::chrono::seconds kHourWindow{3600};
inline constexpr std::chrono::seconds kLockout{300};

class RateLimiter {
 public:
  // `clock` must outlive the limiter.
  explicit RateLimiter(const platform::Clock& clock) : clock_(clock) {}

  // Nothing when the attempt is allowed (and counted), else the refusal text.
  [[nodiscard]] std::expected<void, std::string> check_rate_limit(std::string_view identifier);

  // Forgets everything about the identifier, its lock included.
  void reset(std::string_view identifier);

 private:
  struct Entry {
    std::deque<platform::MonotonicTime> minute_attempts;
    std::deque<platform::MonotonicTime> hour_attempts;
    std::optional<platform::MonotonicTime> locked_until;
  };

  const platform::Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace quillory::secure_transfer
