// Cryptographically secure random bytes from OpenSSL's generator (a DRBG per
// thread, seeded from the operating system). Safe from any thread.
//
// The generator failing is not something a caller can recover from or work
// around, so every function here aborts the process with a message on
// standard error instead of returning weak or partial output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "util/secret_bytes.h"

namespace quillory::crypto {

// Fills `out` completely with random bytes.
void random_bytes(std::span<std::uint8_t> out);

// `size` random bytes in a buffer that wipes itself.
util::SecretBytes random_secret(std::size_t size);

// A fresh 32-byte symmetric key (AES-256, ChaCha20, data keys).
util::SecretBytes random_key32();

// A fresh 12-byte AEAD nonce.
std::array<std::uint8_t, 12> random_nonce();

template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
  std::array<std::uint8_t, N> out;
  random_bytes(out);
  return out;
}

}  // namespace quillory::crypto
