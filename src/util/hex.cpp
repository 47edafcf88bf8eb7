/*
 * Converts bytes to hex and back, two digits per byte with the high half first; decoding ends at
 * the first bad pair with an error, never a partial result.
 */
#include "util/hex.h"

#include "util/secret_bytes.h"

namespace quillory::util {
namespace {

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hex_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> hex_decode(std::string_view text) {
  // An even length also keeps text[i + 1] below in range.
  if (text.size() % 2 != 0) {
    return std::unexpected("invalid hex: odd length " + std::to_string(text.size()));
  }
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) {
      wipe(out);  // the text may have held a key
      // If both digits are bad the first is named; for "0g" hi is 0 and lo is -1, so position 1 is
      // reported.
      return std::unexpected("invalid hex: non-hex character at position " +
                             std::to_string(hi < 0 ? i : i + 1));
    }
    // "a7" gives 10 << 4 = 160, then | 7 = 167.
    out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
  }
  return out;
}

}  // namespace quillory::util
