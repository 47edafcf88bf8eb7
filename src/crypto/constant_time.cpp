/*
 * Compares byte ranges of equal length in a time that does not depend on where they differ.
 */
#include "crypto/constant_time.h"

#include <openssl/crypto.h>

namespace quillory::crypto {

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quillory::crypto
