// EncryptedBlob: a 12-byte random nonce, then the AES-256-GCM ciphertext,
// then its 16-byte tag; no associated data. The on-disk and on-the-wire form
// of everything sealed under a single key (the private-key file, uploads,
// wrapped data keys). Stateless and safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::crypto {

// Nonce plus tag: a blob is always this much longer than its plaintext.
inline constexpr std::size_t kBlobOverhead = 12 + 16;

// Seals `plaintext` under the 32-byte `key` with a fresh random nonce.
// Fails only on a key of the wrong length.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> seal_blob(std::span<const std::uint8_t> key,
                                                                              std::span<const std::uint8_t> plaintext);

// Seals `plaintext` piece by piece, handing the blob's bytes to `write` in
// order (nonce, ciphertext, tag) through one reusable buffer, so a large
// file never exists twice in memory. A failure of `write` ends the sealing
// with its error.
using BlobWriter = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;
[[nodiscard]] std::expected<void, std::string> seal_blob_to(std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> plaintext,
                                                            const BlobWriter& write);

// The plaintext length of a blob of `blob_size` bytes (0 when it is too short).
inline std::size_t blob_plaintext_size(std::size_t blob_size) {
  return blob_size >= kBlobOverhead ? blob_size - kBlobOverhead : 0;
}

// Opens a blob into `out`, which must be blob_plaintext_size(blob.size())
// long; errors as open_blob, and on any failure `out` is wiped.
[[nodiscard]] std::expected<void, std::string> open_blob_into(std::span<const std::uint8_t> key,
                                                              std::span<const std::uint8_t> blob,
                                                              std::span<std::uint8_t> out);

// Opens a blob made by seal_blob. Errors: "invalid key length", "encrypted
// blob too short" (fewer than 28 bytes), "decryption failed".
[[nodiscard]] std::expected<util::SecretBytes, std::string> open_blob(std::span<const std::uint8_t> key,
                                                                      std::span<const std::uint8_t> blob);

}  // namespace quillory::crypto
