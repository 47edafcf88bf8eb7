#include "crypto/encrypted_blob.h"

#include "crypto/aes_gcm.h"
#include "crypto/random.h"

namespace quillory::crypto {

std::expected<std::vector<std::uint8_t>, std::string> seal_blob(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext) {
  const auto nonce = random_nonce();
  auto sealed = aes256_gcm_encrypt(key, nonce, plaintext);
  if (!sealed) return std::unexpected(sealed.error());
  std::vector<std::uint8_t> blob;
  blob.reserve(nonce.size() + sealed->size());
  blob.insert(blob.end(), nonce.begin(), nonce.end());
  blob.insert(blob.end(), sealed->begin(), sealed->end());
  return blob;
}

std::expected<util::SecretBytes, std::string> open_blob(std::span<const std::uint8_t> key,
                                                        std::span<const std::uint8_t> blob) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  if (blob.size() < kBlobOverhead) return std::unexpected("encrypted blob too short");
  return aes256_gcm_decrypt(key, blob.first(kAeadNonceSize), blob.subspan(kAeadNonceSize));
}

}  // namespace quillory::crypto
