/*
 * Seals and opens messages with ChaCha20-Poly1305 by checking lengths and then calling the same
 * evp_aead helpers as the AES code, with a different cipher. Both functions borrow the nonce and
 * tag sizes from aes_gcm.h, so changing those constants changes this format too.
 */
#include "crypto/chacha20_poly1305.h"

#include "crypto/aes_gcm.h"
#include "crypto/evp_aead.h"

namespace quillory::crypto {

// OpenSSL would also take nonces shorter than 12 bytes (and pad them); RFC
// 8439 has exactly 12, so anything else is refused here.

std::expected<std::vector<std::uint8_t>, std::string> chacha20_poly1305_encrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad) {
  if (key.size() != kChaCha20KeySize) return std::unexpected("invalid key length");
  if (nonce.size() != kAeadNonceSize) return std::unexpected("invalid nonce length");
  return detail::evp_aead_seal(EVP_chacha20_poly1305(), key, nonce, plaintext, aad, kAeadTagSize);
}

std::expected<util::SecretBytes, std::string> chacha20_poly1305_decrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad) {
  if (key.size() != kChaCha20KeySize) return std::unexpected("invalid key length");
  if (nonce.size() != kAeadNonceSize) return std::unexpected("invalid nonce length");
  // The tag size given here marks where the ciphertext ends, so 116 input bytes hold 100 of
  // ciphertext.
  return detail::evp_aead_open(EVP_chacha20_poly1305(), key, nonce, ciphertext_and_tag, aad,
                               kAeadTagSize);
}

}  // namespace quillory::crypto
