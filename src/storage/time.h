// Times as the database stores them: RFC 3339 text in UTC ("Z"), seconds
// always present, a fraction of one to nine digits without trailing zeros
// only when the nanoseconds are not zero; "unknown" when the year cannot be
// written with four digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "util/time_text.h"

namespace quillory::storage {

// The clock's time in the format above. Never fails.
std::string now_iso_utc(const platform::Clock& clock);

// An instant as whole seconds since 1970 plus nanoseconds (0..999999999):
// wide enough for every RFC 3339 date, from year 0 to 9999, without the
// overflow of a single 64-bit nanosecond count.
struct Instant {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;
  friend auto operator<=>(const Instant&, const Instant&) = default;
};

Instant to_instant(util::SystemTime t);

// Parses an RFC 3339 date-time with any offset ("Z", "z", "+hh:mm",
// "-hh:mm"; "T", "t" or a space between date and time; a fraction of any
// length, of which the first nine digits count; second 60 as a leap second).
// Nothing when the text is not such a time.
std::optional<Instant> parse_rfc3339(std::string_view text);

}  // namespace quillory::storage
