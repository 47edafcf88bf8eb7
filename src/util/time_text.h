// Time as text and as numbers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillory::util {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// A point in time split into its UTC calendar fields, computed on integer
// counts so that every representable time splits without overflow.
struct UtcParts {
  std::int64_t unix_seconds;  // floored
  int year;
  unsigned month;   // 1..12
  unsigned day;     // 1..31
  int hour;
  int minute;
  int second;
  std::int32_t nanos;  // 0..999'999'999
};
UtcParts utc_parts(SystemTime t);

// RFC 3339 in UTC with "Z": seconds always present; a fraction of one to nine
// digits, without trailing zeros, only when the nanoseconds are not zero.
// Example: "2026-12-17T03:24:05.25Z". Answers "unknown" for a time that
// cannot be written with a four-digit year.
std::string rfc3339_utc(SystemTime t);

}  // namespace quillory::util
