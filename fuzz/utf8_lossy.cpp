// The UTF-8 lossy conversion (paths answered to the pages): its output is
// always valid UTF-8, valid input comes back unchanged, and every maximal
// invalid subpart becomes exactly one U+FFFD - checked against a reference
// written from the code-point ranges rather than the byte table.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "util/utf8.h"

namespace {

using quillory::fuzz::text_of;

struct Range {
  std::uint32_t lo, hi;
};

unsigned length_from_lead(std::uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

// The code points reachable from the first `k` bytes of an n-byte sequence:
// complete with the smallest and the largest continuation bytes.
bool prefix_can_complete(std::string_view s, std::size_t at, unsigned n, unsigned k) {
  if (n == 1) return true;
  const auto byte = [&](unsigned i) { return static_cast<std::uint8_t>(s[at + i]); };
  for (unsigned i = 1; i < k; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return false;
  }
  const std::uint32_t lead_bits = byte(0) & (0x7F >> n);
  std::uint32_t lo = lead_bits, hi = lead_bits;
  for (unsigned i = 1; i < n; ++i) {
    const std::uint32_t given = i < k ? (byte(i) & 0x3F) : 0xFFFF;
    lo = (lo << 6) | (given == 0xFFFF ? 0x00 : given);
    hi = (hi << 6) | (given == 0xFFFF ? 0x3F : given);
  }
  // Every code point in [lo, hi] is reachable. The allowed ones of each
  // length are one interval, minus the surrogates for three bytes.
  static constexpr Range kAllowed[5] = {{0, 0}, {0, 0x7F}, {0x80, 0x7FF}, {0x800, 0xFFFF}, {0x10000, 0x10FFFF}};
  const std::uint32_t a = std::max(lo, kAllowed[n].lo), b = std::min(hi, kAllowed[n].hi);
  return a <= b && (n != 3 || a < 0xD800 || b > 0xDFFF);
}

std::string reference_lossy(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned n = length_from_lead(static_cast<std::uint8_t>(s[i]));
    if (n == 0 || !prefix_can_complete(s, i, n, 1)) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    unsigned k = 1;
    while (k < n && i + k < s.size() && prefix_can_complete(s, i, n, k + 1)) ++k;
    if (k == n) {
      out.append(s.substr(i, n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += k;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = text_of(data, size);
  const std::string out = quillory::util::utf8_lossy(input);
  FUZZ_CHECK(quillory::util::is_valid_utf8(out), "the lossy text is valid UTF-8");
  const bool valid = quillory::util::is_valid_utf8(input);
  if (valid) FUZZ_CHECK(out == input, "valid text comes back unchanged");
  FUZZ_CHECK(out == reference_lossy(input), "maximal subparts become one U+FFFD each");
  FUZZ_CHECK(valid == (reference_lossy(input) == input), "the validity check agrees with the reference");
  return 0;
}
