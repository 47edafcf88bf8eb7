/*
 * Seals and opens values with AES-256-GCM and converts them to and from base64. Whole values go
 * through one encrypt and decrypt pair, which the data key wrappers and the text opener build on
 * by adding decoding and length checks. Large plaintexts have a separate streaming path that
 * encrypts and encodes in pieces into room supplied by the caller. In the whole-value path the
 * nonce is drawn here, while the streaming path uses the one it is given.
 */
#include "sharing/section_crypto.h"

#include <algorithm>

#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "util/base64.h"
#include "util/result.h"
#include "util/utf8.h"

namespace quillory::sharing {

util::SecretBytes new_dek() { return crypto::random_key32(); }

// Counts the tag before encoding, as both are encoded together: a 32-byte key gives 48 bytes and
// so 64 characters.
std::size_t sealed_text_size(std::size_t plaintext_size) {
  return util::base64_encoded_size(plaintext_size + crypto::kAeadTagSize);
}

// The nonce comes from the caller, who must never use it twice with the same key, since GCM loses
// its protection when a nonce repeats. On a failure after the first piece, part of the text is
// already written without a tag, so the caller must discard it.
std::expected<void, std::string> encrypt_as_base64_into(std::span<const std::uint8_t> plaintext,
                                                        std::span<const std::uint8_t> key,
                                                        std::span<const std::uint8_t> nonce, std::span<char> text) {
  // Pieces a multiple of 3 bytes long: their base64 texts join into the text of the whole.
  constexpr std::size_t kPiece = 3 * 16 * 1024;
  const auto failed = [](const std::string& why) { return std::unexpected(kEncryptionFailed + why); };
  // An exact match is required, because the writes below rely on this size for their room and a
  // longer buffer would keep unwritten characters at its end.
  if (text.size() != sealed_text_size(plaintext.size())) return failed("the text's room does not fit the seal");
  auto sealer = crypto::Aes256GcmSealer::start(key, nonce);
  if (!sealer) return failed(sealer.error());
  // The extra 16 bytes let the tag follow a last piece that is completely full.
  std::array<std::uint8_t, kPiece + crypto::kAeadTagSize> piece;
  std::size_t written = 0;
  // Strictly greater, so a plaintext of exactly 49152 bytes skips the loop and is handled as the
  // last piece. With 49153 bytes the loop runs once and writes 65536 characters, leaving 1 byte to
  // be encoded together with the tag.
  while (plaintext.size() > kPiece) {
    if (auto done = sealer->update(plaintext.first(kPiece), std::span(piece).first(kPiece)); !done) {
      return failed(done.error());
    }
    written += util::base64_encode_into(std::span(piece).first(kPiece), text.subspan(written));
    plaintext = plaintext.subspan(kPiece);
  }
  // The last piece (possibly empty) and the tag go out together, with the fill.
  const std::size_t last = plaintext.size();
  if (auto done = sealer->update(plaintext, std::span(piece).first(last)); !done) return failed(done.error());
  // The tag covers everything passed to update, so it can be taken only after the last piece.
  auto tag = sealer->finish();
  if (!tag) return failed(tag.error());
  std::ranges::copy(*tag, piece.begin() + static_cast<std::ptrdiff_t>(last));
  util::base64_encode_into(std::span(piece).first(last + tag->size()), text.subspan(written));
  return {};
}

std::expected<SealedValue, std::string> encrypt_section_with_dek(std::span<const std::uint8_t> plaintext,
                                                                 std::span<const std::uint8_t> key) {
  SealedValue sealed;
  // Drawn anew for each seal, so sealing the same value twice gives different bytes, and the nonce
  // must be kept with the ciphertext to open it.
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

// The readers of this form split it at kNonceSize, so the nonce must stay in front and keep its
// fixed length.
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
  // The nonce arrives as separate text, so its length is checked here before the cipher uses it.
  if (nonce->size() != kNonceSize) return std::unexpected(kInvalidNonceLength);
  auto dek = TRY(decrypt_section_with_dek(*ciphertext, device_key, *nonce));
  // A seal of some other length can still pass the tag check, so the size is tested after opening.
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
  // Runs after the tag check, so a failure here means the sealed value itself was not text. The
  // message gives only the byte count and none of the content.
  if (!util::is_valid_utf8(plaintext.view())) {
    return std::unexpected(std::string(kInvalidUtf8) + "the " + std::to_string(plaintext.size()) +
                           " opened bytes are not valid UTF-8");
  }
  return std::string(plaintext.view());
}

}  // namespace quillory::sharing
