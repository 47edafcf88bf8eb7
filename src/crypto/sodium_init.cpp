/*
 * Initialises libsodium behind a once flag, so threads arriving during the first call wait until
 * it has finished before they continue.
 */
#include "crypto/sodium_init.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quillory::crypto {

void ensure_sodium_initialized() {
  static std::once_flag once;
  std::call_once(once, [] {
    // 0: initialised now, 1: already initialised elsewhere; -1: failure.
    if (sodium_init() < 0) {
      std::fputs("quillory: libsodium initialisation failed\n", stderr);
      std::abort();
    }
  });
}

}  // namespace quillory::crypto
