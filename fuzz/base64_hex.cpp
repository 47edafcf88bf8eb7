// The strict base64 and hexadecimal codecs. Base64 decoding succeeds exactly
// for the texts the encoder writes (checked with a permissive reference
// decoder and re-encoding); hex decoding exactly for an even number of hex
// digits of either case. Whatever decodes encodes back to the same text
// (hex: in lower case), and any bytes survive a round trip.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "util/base64.h"
#include "util/hex.h"

namespace {

using namespace quillory;
using fuzz::bytes_of;
using fuzz::text_of;

// Decodes the standard alphabet with "=" only at the end, ignoring leftover
// bits: every text such a decoder accepts whose re-encoding is itself is
// what an encoder writes.
std::optional<std::vector<std::uint8_t>> permissive_base64(std::string_view s) {
  if (s.size() % 4 != 0) return std::nullopt;
  std::size_t fill = 0;
  while (fill < s.size() && s[s.size() - 1 - fill] == '=') ++fill;
  if (fill > 2) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i + fill < s.size(); ++i) {
    const char c = s[i];
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

bool is_hex_text(std::string_view s) {
  if (s.size() % 2 != 0) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = text_of(data, size);

  const auto b64 = util::base64_decode(input);
  const auto reference = permissive_base64(input);
  const bool canonical = reference && util::base64_encode(*reference) == input;
  FUZZ_CHECK(b64.has_value() == canonical, "base64 accepts exactly the encoder's texts");
  if (b64) {
    FUZZ_CHECK(*b64 == *reference, "base64 decodes to the reference bytes");
    FUZZ_CHECK(util::base64_encode(*b64) == input, "base64 re-encodes to the same text");
  } else {
    FUZZ_CHECK(b64.error().starts_with("invalid base64: "), "base64 errors say what they are");
  }
  const auto round = util::base64_decode(util::base64_encode(bytes_of(input)));
  FUZZ_CHECK(round && std::string_view(reinterpret_cast<const char*>(round->data()), round->size()) == input,
             "any bytes survive a base64 round trip");

  const auto hex = util::hex_decode(input);
  FUZZ_CHECK(hex.has_value() == is_hex_text(input), "hex accepts exactly an even run of hex digits");
  if (hex) {
    std::string lower(input);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(util::hex_encode(*hex) == lower, "hex re-encodes to the same text in lower case");
  }
  const auto hex_round = util::hex_decode(util::hex_encode(bytes_of(input)));
  FUZZ_CHECK(hex_round && std::string_view(reinterpret_cast<const char*>(hex_round->data()), hex_round->size()) ==
                              input,
             "any bytes survive a hex round trip");
  return 0;
}
