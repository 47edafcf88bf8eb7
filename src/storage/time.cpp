/*
 * Parses stored time text into instants that compare directly, and converts clock times to the
 * same form. The parser reads fixed positions up to the seconds, then walks the optional fraction
 * and the offset with `pos`. The helpers check bounds themselves, so a short text yields nothing
 * instead of reading past its end.
 */
#include "storage/time.h"

#include <chrono>

namespace quillory::storage {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `n` digits at `pos`; nothing if any is not a digit.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!digit(s[i])) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool at(std::string_view s, std::size_t pos, char c) { return pos < s.size() && s[pos] == c; }

}  // namespace

std::string now_iso_utc(const platform::Clock& clock) { return util::rfc3339_utc(clock.wall()); }

Instant to_instant(util::SystemTime t) {
  const util::UtcParts p = util::utc_parts(t);
  return Instant{p.unix_seconds, p.nanos};
}

std::optional<Instant> parse_rfc3339(std::string_view s) {
  using namespace std::chrono;
  // date-full-year "-" date-month "-" date-mday
  const auto year = digits(s, 0, 4);
  const auto month = digits(s, 5, 2);
  const auto day = digits(s, 8, 2);
  if (!year || !month || !day || !at(s, 4, '-') || !at(s, 7, '-')) return std::nullopt;
  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // The two-digit reads still let through month 13 or 30 February; this rejects them before the
  // day count is taken.
  if (!date.ok()) return std::nullopt;
  if (!(at(s, 10, 'T') || at(s, 10, 't') || at(s, 10, ' '))) return std::nullopt;

  // partial-time: hh ":" mm ":" ss [ "." 1*DIGIT ]
  const auto hour = digits(s, 11, 2);
  const auto minute = digits(s, 14, 2);
  const auto second = digits(s, 17, 2);
  if (!hour || !minute || !second || !at(s, 13, ':') || !at(s, 16, ':')) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (at(s, pos, '.')) {
    ++pos;
    const std::size_t start = pos;
    // Weight of the next digit in nanoseconds: ".25" adds 200,000,000 and then 50,000,000. After
    // nine digits the division reaches 0, so further digits are consumed but add nothing.
    std::int32_t scale = 100'000'000;
    while (pos < s.size() && digit(s[pos])) {
      nanos += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }

  // time-offset: "Z" / ("+" / "-") hh ":" mm
  std::int64_t offset_seconds = 0;
  if (at(s, pos, 'Z') || at(s, pos, 'z')) {
    ++pos;
  } else if (at(s, pos, '+') || at(s, pos, '-')) {
    const int sign = s[pos] == '+' ? 1 : -1;
    const auto oh = digits(s, pos + 1, 2);
    const auto om = digits(s, pos + 4, 2);
    if (!oh || !om || !at(s, pos + 3, ':') || *oh > 23 || *om > 59) return std::nullopt;
    offset_seconds = sign * (*oh * 3600 + *om * 60);
    pos += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the offset, even a space, makes the text invalid.
  if (pos != s.size()) return std::nullopt;

  const std::int64_t days_since_epoch = sys_days(date).time_since_epoch().count();
  // Local time minus its offset gives UTC: "1970-01-01T01:00:00+01:00" is 3600 - 3600 = 0. Second
  // 60 gives the same count as second 0 of the next minute. Dates before 1970 have a negative day
  // count.
  const std::int64_t seconds =
      days_since_epoch * 86'400 + *hour * 3600 + *minute * 60 + *second - offset_seconds;
  return Instant{seconds, nanos};
}

}  // namespace quillory::storage
