#include "memory/secure_zero.h"

#include <sodium.h>

namespace quillory::memory {

// sodium_memzero needs no sodium_init: it touches no state of the library.
void secure_zero(void* data, std::size_t size) {
  if (data != nullptr && size != 0) sodium_memzero(data, size);
}

}  // namespace quillory::memory
