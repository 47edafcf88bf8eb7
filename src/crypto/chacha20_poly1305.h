// ChaCha20-Poly1305 (RFC 8439) over OpenSSL: 32-byte key, 12-byte nonce,
// 16-byte tag appended to the ciphertext. Stateless and safe from any thread.
// Same shape and error texts as aes_gcm.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::crypto {

inline constexpr std::size_t kChaCha20KeySize = 32;

// Returns ciphertext || tag (plaintext.size() + 16 bytes).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> chacha20_poly1305_encrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> plaintext,
    std::span<const std::uint8_t> aad = {});

// Takes ciphertext || tag: the last 16 bytes are the tag, checked before any
// plaintext is returned.
[[nodiscard]] std::expected<util::SecretBytes, std::string> chacha20_poly1305_decrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad = {});

}  // namespace quillory::crypto
