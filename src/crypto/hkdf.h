// HKDF with SHA-256 (RFC 5869), extract then expand, over OpenSSL's EVP_KDF.
// Stateless, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "util/secret_bytes.h"

namespace quillory::crypto {

// RFC 5869 allows at most 255 blocks of output.
inline constexpr std::size_t kHkdfSha256MaxOutput = 255 * 32;

// Derives `length` bytes (1..8160). An empty salt means "no salt", which
// RFC 5869 defines as 32 zero bytes. Errors: "invalid hkdf output length",
// "hkdf failed".
[[nodiscard]] std::expected<util::SecretBytes, std::string> hkdf_sha256(std::span<const std::uint8_t> ikm,
                                                                        std::span<const std::uint8_t> salt,
                                                                        std::span<const std::uint8_t> info,
                                                                        std::size_t length);

}  // namespace quillory::crypto
