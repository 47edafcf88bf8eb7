// EncryptedBlob: a 12-byte random nonce, then the AES-256-GCM ciphertext,
// then its 16-byte tag; no associated data. The on-disk and on-the-wire form
// of everything sealed under a single key (the private-key file, uploads,
// wrapped data keys). Stateless and safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::crypto {

// Nonce plus tag: a blob is always this much longer than its plaintext.
inline constexpr std::size_t kBlobOverhead = 12 + 16;

// Seals `plaintext` under the 32-byte `key` with a fresh random nonce.
// Fails only on a key of the wrong length.
std::expected<std::vector<std::uint8_t>, std::string> seal_blob(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext);

// Opens a blob made by seal_blob. Errors: "invalid key length", "encrypted
// blob too short" (fewer than 28 bytes), "decryption failed".
std::expected<util::SecretBytes, std::string> open_blob(std::span<const std::uint8_t> key,
                                                        std::span<const std::uint8_t> blob);

}  // namespace quillory::crypto
