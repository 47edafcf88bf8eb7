/*
 * Breaks a nanosecond count since the epoch into UTC calendar fields and prints them as RFC 3339
 * text. Times before 1970 are negative counts, so both splits round down to keep the time of day
 * and the fraction non-negative.
 */
#include "util/time_text.h"

#include <cstdio>

namespace quillory::util {

UtcParts utc_parts(SystemTime t) {
  using namespace std::chrono;
  // Split on the integer counts: converting a floored day or second back to
  // nanoseconds would overflow at the ends of the range.
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  constexpr std::int64_t kSecondsPerDay = 86'400;
  const std::int64_t ns = t.time_since_epoch().count();
  std::int64_t secs = ns / kNanosPerSecond;
  std::int64_t frac = ns % kNanosPerSecond;
  // Division truncates toward zero: -1 ns gives secs 0 and frac -1, corrected here to secs -1 and
  // frac 999,999,999.
  if (frac < 0) {
    frac += kNanosPerSecond;
    --secs;
  }
  std::int64_t day = secs / kSecondsPerDay;
  std::int64_t second_of_day = secs % kSecondsPerDay;
  // The same correction for days: secs -1 becomes day -1, second 86,399, which is 1969-12-31
  // 23:59:59.
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --day;
  }
  const year_month_day date{sys_days{days{day}}};
  return UtcParts{secs,
                  static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()),
                  static_cast<int>(second_of_day / 3600),
                  static_cast<int>(second_of_day / 60 % 60),
                  static_cast<int>(second_of_day % 60),
                  static_cast<std::int32_t>(frac)};
}

std::string rfc3339_utc(SystemTime t) {
  const UtcParts p = utc_parts(t);
  if (p.year < 0 || p.year > 9999) return "unknown";

  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                        p.minute, p.second);
  std::string out(buf, static_cast<std::size_t>(n));
  if (p.nanos != 0) {
    // Trailing zeros are dropped, so 500,000,000 prints as ".5"; nanos is not 0 here, so the
    // trimming stops at a digit before it reaches the point.
    n = std::snprintf(buf, sizeof buf, ".%09d", static_cast<int>(p.nanos));
    while (buf[n - 1] == '0') --n;
    out.append(buf, static_cast<std::size_t>(n));
  }
  out += 'Z';
  return out;
}

}  // namespace quillory::util
