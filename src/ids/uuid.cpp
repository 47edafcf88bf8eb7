#include "ids/uuid.h"

#include <cstdint>

#include "crypto/random.h"

namespace quillory::ids {

std::string uuid_v4() {
  // The generator aborts rather than answer weak bytes: names built from a
  // broken source could collide and overwrite files.
  auto b = crypto::random_array<16>();
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // variant 10xx

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 0x0F];
  }
  return out;
}

}  // namespace quillory::ids
