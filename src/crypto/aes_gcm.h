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
#include <array>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::crypto {

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kAeadNonceSize = 12;
inline constexpr std::size_t kAeadTagSize = 16;

// Returns ciphertext || tag (plaintext.size() + 16 bytes).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> aes256_gcm_encrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> plaintext,
    std::span<const std::uint8_t> aad = {});

// Takes ciphertext || tag; the tag is checked before any plaintext is returned.
[[nodiscard]] std::expected<util::SecretBytes, std::string> aes256_gcm_decrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad = {});

// As aes256_gcm_decrypt, into `out`, which must be exactly the ciphertext's
// length (without the tag). On any failure `out` is wiped.
[[nodiscard]] std::expected<void, std::string> aes256_gcm_decrypt_into(std::span<const std::uint8_t> key,
                                                                       std::span<const std::uint8_t> nonce,
                                                                       std::span<const std::uint8_t> ciphertext_and_tag,
                                                                       std::span<std::uint8_t> out);

namespace detail {
struct EvpSealState;
}

// AES-256-GCM over a message given piece by piece, so a large file never has
// to be held twice. update() encrypts each piece into a buffer of the same
// size; finish() gives the tag. One sealer per message; not thread-safe.
class Aes256GcmSealer {
 public:
  // Errors: "invalid key length", "invalid nonce length", "encryption failed".
  [[nodiscard]] static std::expected<Aes256GcmSealer, std::string> start(std::span<const std::uint8_t> key,
                                                                         std::span<const std::uint8_t> nonce);
  Aes256GcmSealer(Aes256GcmSealer&&) noexcept;
  Aes256GcmSealer& operator=(Aes256GcmSealer&&) noexcept;
  ~Aes256GcmSealer();

  [[nodiscard]] std::expected<void, std::string> update(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
  [[nodiscard]] std::expected<std::array<std::uint8_t, kAeadTagSize>, std::string> finish();

 private:
  explicit Aes256GcmSealer(std::unique_ptr<detail::EvpSealState> state);
  std::unique_ptr<detail::EvpSealState> state_;
};

// Conformance entry points, for the test vectors only: AES-GCM with a 16-,
// 24- or 32-byte key, any nonce length the cipher accepts (1..128 bytes) and
// a tag of 4, 8 or 12..16 bytes (the lengths NIST SP 800-38D allows). The
// functions above are these with the one shape the program uses.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> aes_gcm_encrypt_any(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> plaintext,
    std::span<const std::uint8_t> aad, std::size_t tag_size);
[[nodiscard]] std::expected<util::SecretBytes, std::string> aes_gcm_decrypt_any(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad, std::size_t tag_size);

}  // namespace quillory::crypto
