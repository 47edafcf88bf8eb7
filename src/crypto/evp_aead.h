// The one place that drives OpenSSL's EVP AEAD interface. aes_gcm.cpp and
// chacha20_poly1305.cpp check the shapes their callers may use and then come
// here; nothing outside src/crypto includes this header.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::crypto::detail {

// Encrypts `plaintext` and returns ciphertext followed by a `tag_size`-byte
// tag. The key must have the cipher's key length; the nonce length and tag
// size are handed to the cipher, which refuses sizes it does not support.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> evp_aead_seal(
    const EVP_CIPHER* cipher, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad, std::size_t tag_size);

// Checks the trailing `tag_size`-byte tag and only then returns the plaintext.
// Every authentication failure gives the same text, "decryption failed".
[[nodiscard]] std::expected<util::SecretBytes, std::string> evp_aead_open(
    const EVP_CIPHER* cipher, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad, std::size_t tag_size);

// As evp_aead_open, into `out` (exactly the ciphertext's length, without the
// tag). On any failure `out` is wiped.
[[nodiscard]] std::expected<void, std::string> evp_aead_open_into(const EVP_CIPHER* cipher,
                                                                  std::span<const std::uint8_t> key,
                                                                  std::span<const std::uint8_t> nonce,
                                                                  std::span<const std::uint8_t> ciphertext_and_tag,
                                                                  std::span<const std::uint8_t> aad,
                                                                  std::size_t tag_size, std::span<std::uint8_t> out);

// An encryption in progress: the context of one message.
struct EvpSealState {
  EvpSealState() = default;
  EvpSealState(const EvpSealState&) = delete;
  EvpSealState& operator=(const EvpSealState&) = delete;
  ~EvpSealState() { EVP_CIPHER_CTX_free(ctx); }
  EVP_CIPHER_CTX* ctx = nullptr;
};
[[nodiscard]] std::expected<std::unique_ptr<EvpSealState>, std::string> evp_seal_start(
    const EVP_CIPHER* cipher, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce);
[[nodiscard]] std::expected<void, std::string> evp_seal_update(EvpSealState& state, std::span<const std::uint8_t> in,
                                                               std::span<std::uint8_t> out);
[[nodiscard]] std::expected<void, std::string> evp_seal_finish(EvpSealState& state, std::span<std::uint8_t> tag);

}  // namespace quillory::crypto::detail
