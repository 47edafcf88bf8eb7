// HMAC-SHA256 over OpenSSL's EVP_MAC. Stateless, safe from any thread.
// Keys of any length work (longer than 64 bytes are hashed first, as RFC 2104
// says). The result is held as a secret because it is often used as a key
// (per-message keys, for instance).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/secret_bytes.h"

namespace quillory::crypto {

inline constexpr std::size_t kHmacSha256Size = 32;

// The 32-byte MAC. A failure inside OpenSSL aborts; there are no input errors.
util::SecretBytes hmac_sha256(std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> data);

// True when `tag` is exactly the 32-byte MAC of `data`, compared in constant
// time. Shortened tags are refused.
bool hmac_sha256_verify(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                        std::span<const std::uint8_t> tag);

}  // namespace quillory::crypto
