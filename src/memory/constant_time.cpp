#include "memory/constant_time.h"

#include <sodium.h>

namespace quillory::memory {

// sodium_memcmp, like sodium_memzero, touches no state of the library and
// needs no sodium_init.
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quillory::memory
