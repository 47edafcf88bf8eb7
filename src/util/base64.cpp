#include "util/base64.h"

#include <array>
#include <cstring>

#include "util/secret_bytes.h"

namespace quillory::util {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

std::unexpected<std::string> refuse(std::vector<std::uint8_t>& partial, std::string what) {
  // The text may have held a key: do not leave the half-decoded bytes behind.
  wipe(partial);
  return std::unexpected("invalid base64: " + std::move(what));
}

}  // namespace

std::size_t base64_encoded_size(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

std::size_t base64_encode_into(std::span<const std::uint8_t> bytes, std::span<char> out) {
  // Two characters per 12 bits from one table: a 3-byte group is two lookups.
  static const std::array<std::uint16_t, 4096> kPairs = [] {
    std::array<std::uint16_t, 4096> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto first = static_cast<std::uint8_t>(kAlphabet[i >> 6]);
      const auto second = static_cast<std::uint8_t>(kAlphabet[i & 63]);
      // Stored so that a plain memcpy puts `first` before `second`.
      std::uint8_t both[2] = {first, second};
      std::memcpy(&pairs[i], both, 2);
    }
    return pairs;
  }();
  const std::size_t size = base64_encoded_size(bytes.size());
  if (out.size() < size) return 0;
  const std::uint8_t* in = bytes.data();
  char* to = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, to += 4) {
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(to, &kPairs[n >> 12], 2);
    std::memcpy(to + 2, &kPairs[n & 4095], 2);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    to[0] = kAlphabet[(n >> 18) & 63];
    to[1] = kAlphabet[(n >> 12) & 63];
    to[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    to[3] = '=';
  }
  return size;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out(base64_encoded_size(bytes.size()), '\0');
  base64_encode_into(bytes, out);
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  if (text.size() % 4 != 0) {
    return refuse(out, "length " + std::to_string(text.size()) + " is not a multiple of 4");
  }
  if (text.empty()) return out;

  // Only the last group may carry fill, and at most two characters of it.
  std::size_t fill = 0;
  while (fill < text.size() && text[text.size() - 1 - fill] == '=') ++fill;
  if (fill > 2) return refuse(out, "too much \"=\" fill");
  const std::size_t data_chars = text.size() - fill;

  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_chars; ++i) {
    const std::uint8_t v = kDecode[static_cast<unsigned char>(text[i])];
    if (v == kInvalid) {
      if (text[i] == '=') return refuse(out, "\"=\" before the end at position " + std::to_string(i));
      return refuse(out, "character at position " + std::to_string(i) +
                             " is not in the standard alphabet");
    }
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // With one "=" 2 bits are left over, with two 4: they must be zero, or the
  // same bytes would have more than one spelling.
  if (acc != 0) return refuse(out, "non-zero trailing bits");
  return out;
}

}  // namespace quillory::util
