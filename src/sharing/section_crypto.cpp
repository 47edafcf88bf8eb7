#include "sharing/section_crypto.h"

#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "util/base64.h"
#include "util/result.h"
#include "util/utf8.h"

namespace quillory::sharing {

util::SecretBytes new_dek() { return crypto::random_key32(); }

std::expected<SealedValue, std::string> encrypt_section_with_dek(std::span<const std::uint8_t> plaintext,
                                                                 std::span<const std::uint8_t> key) {
  SealedValue sealed;
  sealed.nonce = crypto::random_nonce();
  auto ciphertext = crypto::aes256_gcm_encrypt(key, sealed.nonce, plaintext);
  if (!ciphertext) return std::unexpected(kEncryptionFailed + ciphertext.error());
  sealed.ciphertext = std::move(*ciphertext);
  return sealed;
}

std::expected<util::SecretBytes, std::string> decrypt_section_with_dek(
    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t> nonce) {
  auto plaintext = crypto::aes256_gcm_decrypt(key, nonce, ciphertext);
  if (!plaintext) return std::unexpected(kDecryptionFailed + plaintext.error());
  return std::move(*plaintext);
}

std::vector<std::uint8_t> nonce_then_ciphertext(const SealedValue& sealed) {
  std::vector<std::uint8_t> blob(sealed.nonce.begin(), sealed.nonce.end());
  blob.insert(blob.end(), sealed.ciphertext.begin(), sealed.ciphertext.end());
  return blob;
}

std::expected<DeviceWrappedDek, std::string> encrypt_dek_with_device_key(std::span<const std::uint8_t> dek,
                                                                         std::span<const std::uint8_t> device_key) {
  auto sealed = TRY(encrypt_section_with_dek(dek, device_key));
  return DeviceWrappedDek{util::base64_encode(sealed.ciphertext), util::base64_encode(sealed.nonce)};
}

std::expected<util::SecretBytes, std::string> decrypt_dek_with_device_key(std::string_view encrypted_dek,
                                                                          std::string_view dek_nonce,
                                                                          std::span<const std::uint8_t> device_key) {
  auto ciphertext = util::base64_decode(encrypted_dek);
  if (!ciphertext) return std::unexpected(kInvalidBase64EncryptedDek + ciphertext.error());
  auto nonce = util::base64_decode(dek_nonce);
  if (!nonce) return std::unexpected(kInvalidBase64Nonce + nonce.error());
  if (nonce->size() != kNonceSize) return std::unexpected(kInvalidNonceLength);
  auto dek = TRY(decrypt_section_with_dek(*ciphertext, device_key, *nonce));
  if (dek.size() != kDekSize) return std::unexpected(kInvalidDekLengthAfterDecryption);
  return dek;
}

std::expected<std::string, std::string> open_section_text(std::string_view encrypted_data,
                                                          std::string_view nonce_b64,
                                                          std::span<const std::uint8_t> dek) {
  auto ciphertext = util::base64_decode(encrypted_data);
  if (!ciphertext) return std::unexpected(kInvalidBase64EncryptedData + ciphertext.error());
  auto nonce = util::base64_decode(nonce_b64);
  if (!nonce) return std::unexpected(kInvalidBase64Nonce + nonce.error());
  if (nonce->size() != kNonceSize) return std::unexpected(kInvalidNonceLength);
  auto plaintext = TRY(decrypt_section_with_dek(*ciphertext, dek, *nonce));
  if (!util::is_valid_utf8(plaintext.view())) {
    return std::unexpected(std::string(kInvalidUtf8) + "the " + std::to_string(plaintext.size()) +
                           " opened bytes are not valid UTF-8");
  }
  return std::string(plaintext.view());
}

}  // namespace quillory::sharing
