/*
 * Draws random bytes from OpenSSL, with random_bytes as the single path to the generator, so its
 * check of the return value covers the other helpers too.
 */
#include "crypto/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace quillory::crypto {

void random_bytes(std::span<std::uint8_t> out) {
  // RAND_bytes takes an int length; larger requests go in pieces.
  while (!out.empty()) {
    const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
      std::fputs("quillory: the secure random generator failed\n", stderr);
      std::abort();
    }
    out = out.subspan(chunk);
  }
}

// The bytes are generated directly inside the secret buffer, leaving no ordinary copy to wipe.
util::SecretBytes random_secret(std::size_t size) {
  util::SecretBytes out(size);
  random_bytes(out.span());
  return out;
}

util::SecretBytes random_key32() { return random_secret(32); }

std::array<std::uint8_t, 12> random_nonce() { return random_array<12>(); }

}  // namespace quillory::crypto
