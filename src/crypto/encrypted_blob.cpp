/*
 * Builds and opens blobs on top of the AES-256-GCM functions. seal_blob() assembles the result in
 * one vector, while seal_blob_to() streams the same layout through a callback. Both opening
 * functions cut the nonce off the front and pass on the rest, with the tag still attached.
 */
#include "crypto/encrypted_blob.h"

#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "util/result.h"

#include <algorithm>

namespace quillory::crypto {

std::expected<std::vector<std::uint8_t>, std::string> seal_blob(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext) {
  const auto nonce = random_nonce();
  auto sealed = TRY(aes256_gcm_encrypt(key, nonce, plaintext));
  std::vector<std::uint8_t> blob;
  blob.reserve(nonce.size() + sealed.size());
  blob.insert(blob.end(), nonce.begin(), nonce.end());
  blob.insert(blob.end(), sealed.begin(), sealed.end());
  return blob;
}

std::expected<void, std::string> seal_blob_to(std::span<const std::uint8_t> key,
                                              std::span<const std::uint8_t> plaintext, const BlobWriter& write) {
  const auto nonce = random_nonce();
  auto sealer = TRY(Aes256GcmSealer::start(key, nonce));
  TRY(write(nonce));
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // An empty plaintext gives an empty buffer and skips the loop, leaving 12 nonce bytes and 16 tag
  // bytes. A plaintext of 2.5 MiB goes out as pieces of 1, 1 and 0.5 MiB.
  std::vector<std::uint8_t> piece(std::min(kPiece, plaintext.size()));
  while (!plaintext.empty()) {
    const std::size_t n = std::min(kPiece, plaintext.size());
    const auto out = std::span(piece).first(n);
    TRY(sealer.update(plaintext.first(n), out));
    TRY(write(out));
    plaintext = plaintext.subspan(n);
  }
  // By now the callback has received all the ciphertext, so a failure here leaves its output
  // without a tag.
  auto tag = TRY(sealer.finish());
  return write(tag);
}

std::expected<void, std::string> open_blob_into(std::span<const std::uint8_t> key,
                                                std::span<const std::uint8_t> blob, std::span<std::uint8_t> out) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  // Guards first() and subspan() below, which must not reach past the end. Exactly 28 bytes
  // passes, as the blob of an empty plaintext.
  if (blob.size() < kBlobOverhead) return std::unexpected("encrypted blob too short");
  return aes256_gcm_decrypt_into(key, blob.first(kAeadNonceSize), blob.subspan(kAeadNonceSize), out);
}

std::expected<util::SecretBytes, std::string> open_blob(std::span<const std::uint8_t> key,
                                                        std::span<const std::uint8_t> blob) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  if (blob.size() < kBlobOverhead) return std::unexpected("encrypted blob too short");
  return aes256_gcm_decrypt(key, blob.first(kAeadNonceSize), blob.subspan(kAeadNonceSize));
}

}  // namespace quillory::crypto
