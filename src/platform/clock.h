// Clock: the program's one source of time, handed to the commands through
// their context. It reads the wall clock (database stamps, snapshot names,
// the PDF's "Generated on" line, protocol and audit times in milliseconds,
// transfer-session lifetimes in whole seconds) and the monotonic clock
// (rate-limit windows, the age of a pending handshake). Both wall readings
// come from one wall time, so they never disagree.
//
// SystemClock reads the real clocks; ManualClock is set by hand, so tests
// stand on every time boundary without sleeping. Both are safe to read from
// several threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "util/time_text.h"

namespace quillory::platform {

using MonotonicTime = std::chrono::nanoseconds;  // since an arbitrary fixed start

class Clock {
 public:
  virtual ~Clock() = default;
  // The calendar time, nanosecond resolution.
  virtual util::SystemTime wall() const = 0;
  virtual MonotonicTime monotonic() const = 0;

  // Milliseconds since 1970-01-01 UTC, rounded down (negative before 1970).
  std::int64_t wall_millis() const;
  // Whole seconds since 1970-01-01 UTC, rounded down; 0 before 1970.
  std::uint64_t wall_seconds() const;
};

class SystemClock final : public Clock {
 public:
  util::SystemTime wall() const override;
  MonotonicTime monotonic() const override;
};

class ManualClock final : public Clock {
 public:
  ManualClock() = default;
  explicit ManualClock(util::SystemTime wall) { set_wall(wall); }

  util::SystemTime wall() const override { return util::SystemTime(std::chrono::nanoseconds(wall_ns_.load())); }
  MonotonicTime monotonic() const override { return MonotonicTime(mono_ns_.load()); }

  void set_wall(util::SystemTime t) { wall_ns_ = t.time_since_epoch().count(); }
  void set_wall_millis(std::int64_t ms) { wall_ns_ = ms * 1'000'000; }
  void set_monotonic(MonotonicTime t) { mono_ns_ = t.count(); }
  // Moves both clocks forward by `d`.
  void advance(std::chrono::nanoseconds d) {
    wall_ns_ += d.count();
    mono_ns_ += d.count();
  }

 private:
  std::atomic<std::int64_t> wall_ns_{0};
  std::atomic<std::int64_t> mono_ns_{0};
};

}  // namespace quillory::platform
