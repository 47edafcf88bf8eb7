/*
 * Puts a family data key through the section cipher under the device key and back. Opening takes
 * two calls: decode the text, then unwrap the resulting bytes.
 */
#include "sharing/family_key.h"

#include "sharing/section_crypto.h"
#include "util/base64.h"
#include "util/result.h"

namespace quillory::sharing {

std::expected<std::string, std::string> wrap_family_dek(std::span<const std::uint8_t> dek,
                                                        std::span<const std::uint8_t> device_key) {
  const SealedValue sealed = TRY(encrypt_section_with_dek(dek, device_key));
  return util::base64_encode(nonce_then_ciphertext(sealed));
}

std::expected<std::vector<std::uint8_t>, std::string> decode_wrapped_family_dek(std::string_view wrapped_dek_b64) {
  auto blob = util::base64_decode(wrapped_dek_b64);
  if (!blob) return std::unexpected(kInvalidWrappedDekBase64 + blob.error());
  if (blob->size() < kNonceSize) return std::unexpected(kWrappedDekTooShort);
  return std::move(*blob);
}

std::expected<util::SecretBytes, std::string> unwrap_family_dek(std::span<const std::uint8_t> wrapped_dek,
                                                                std::span<const std::uint8_t> device_key) {
  // Repeated here because the bytes may come from elsewhere than the decoder; on a shorter span,
  // first() and subspan() would be undefined. Exactly 12 bytes passes and leaves an empty
  // ciphertext for the cipher to judge.
  if (wrapped_dek.size() < kNonceSize) return std::unexpected(kWrappedDekTooShort);
  auto dek = TRY(decrypt_section_with_dek(wrapped_dek.subspan(kNonceSize), device_key, wrapped_dek.first(kNonceSize)));
  // Wrapping does not check the key's length, so a genuine seal of 16 bytes would open and stop
  // here.
  if (dek.size() != kDekSize) return std::unexpected(kInvalidDekLengthAfterDecryption);
  return dek;
}

}  // namespace quillory::sharing
