#include "util/utf8.h"

#include <cstdint>

namespace quillory::util {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Sequence {
  std::size_t length;  // bytes consumed: the whole character, or the invalid subpart
  bool valid;
};

// Reads one character at `i` following the table of well-formed UTF-8 byte
// sequences. When the sequence is broken, `length` covers the longest prefix
// that could still have begun a valid character (at least one byte), so the
// caller replaces exactly that "maximal subpart" and resumes after it.
Sequence read_sequence(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return {1, true};

  std::size_t need;                      // total length of the character
  std::uint8_t lo = 0x80, hi = 0xBF;     // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) lo = 0xA0;         // no overlong forms
    if (lead == 0xED) hi = 0x9F;         // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;         // no overlong forms
    if (lead == 0xF4) hi = 0x8F;         // nothing above U+10FFFF
  } else {
    return {1, false};                   // continuation byte, C0, C1, F5..FF
  }

  std::size_t k = 1;
  for (; k < need; ++k) {
    if (i + k >= s.size()) return {k, false};
    const std::uint8_t b = byte(i + k);
    const bool ok = (k == 1) ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return {k, false};
  }
  return {need, true};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence seq = read_sequence(bytes, i);
    if (seq.valid) {
      out.append(bytes.substr(i, seq.length));
    } else {
      out.append(kReplacement);
    }
    i += seq.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence seq = read_sequence(bytes, i);
    if (!seq.valid) return false;
    i += seq.length;
  }
  return true;
}

}  // namespace quillory::util
