// AES-256-GCM over OpenSSL: 32-byte key, 12-byte nonce, 16-byte tag appended
// to the ciphertext. Stateless and safe from any thread.
//
// Never encrypt twice under one key with the same nonce; draw each nonce with
// random_nonce() (or use seal_blob in encrypted_blob.h, which does).
//
// Errors are short lower-case texts ("invalid key length", "invalid nonce
// length", "ciphertext too short", "decryption failed", "encryption failed")
// that callers put behind their own prefix. Every authentication failure
// (wrong key, nonce, tag, associated data, damaged or truncated ciphertext)
// gives the same "decryption failed", and no plaintext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::crypto {

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kAeadNonceSize = 12;
inline constexpr std::size_t kAeadTagSize = 16;

// Returns ciphertext || tag (plaintext.size() + 16 bytes).
std::expected<std::vector<std::uint8_t>, std::string> aes256_gcm_encrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad = {});

// Takes ciphertext || tag; the tag is checked before any plaintext is returned.
std::expected<util::SecretBytes, std::string> aes256_gcm_decrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad = {});

// Conformance entry points, for the test vectors only: AES-GCM with a 16-,
// 24- or 32-byte key, any nonce length the cipher accepts (1..128 bytes) and
// a tag of 4, 8 or 12..16 bytes (the lengths NIST SP 800-38D allows). The
// functions above are these with the one shape the program uses.
std::expected<std::vector<std::uint8_t>, std::string> aes_gcm_encrypt_any(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad,
    std::size_t tag_size);
std::expected<util::SecretBytes, std::string> aes_gcm_decrypt_any(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad,
    std::size_t tag_size);

}  // namespace quillory::crypto
