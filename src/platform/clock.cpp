/*
 * Derives whole milliseconds and seconds from the wall() of whichever clock is in use, and reads
 * the real clocks for SystemClock.
 */
#include "platform/clock.h"

namespace quillory::platform {

std::int64_t Clock::wall_millis() const {
  return std::chrono::floor<std::chrono::milliseconds>(wall().time_since_epoch()).count();
}

std::uint64_t Clock::wall_seconds() const {
  const std::int64_t s = std::chrono::floor<std::chrono::seconds>(wall().time_since_epoch()).count();
  // Without the clamp a time before 1970 would convert to a huge unsigned number.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

util::SystemTime SystemClock::wall() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

MonotonicTime SystemClock::monotonic() const {
  return std::chrono::duration_cast<MonotonicTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace quillory::platform
