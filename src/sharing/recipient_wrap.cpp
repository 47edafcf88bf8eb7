/*
 * Passes a data key between two users by deriving one wrapping key from the peer's public key and
 * our own identity, then sealing or opening with the section cipher. Both directions validate the
 * peer key, run the same derivation, and differ only in the last step and in their error texts.
 * Nothing is kept between calls, so the wrapping key is worked out afresh each time.
 */
#include "sharing/recipient_wrap.h"

#include "crypto/hkdf.h"
#include "crypto/x25519.h"
#include "sharing/section_crypto.h"
#include "util/base64.h"
#include "util/result.h"

namespace quillory::sharing {
namespace {

constexpr std::size_t kPublicKeySize = 32;

// The error texts for one direction, so that a single key check can name the recipient when
// wrapping and the sender when opening.
struct PeerKeyTexts {
  const char* invalid_base64;
  const char* invalid_length;
};

// Decodes and checks the peer's Ed25519 public key and gives its X25519 form.
[[nodiscard]] std::expected<crypto::X25519PublicKey, std::string> peer_montgomery_key(std::string_view public_key_b64,
                                                                                      const PeerKeyTexts& texts) {
  auto decoded = util::base64_decode(public_key_b64);
  if (!decoded) return std::unexpected(texts.invalid_base64 + decoded.error());
  if (decoded->size() != kPublicKeySize) return std::unexpected(texts.invalid_length);
  // The wrapper refuses non-points, small-order points and points outside
  // the prime-order subgroup alike; all of them end here.
  auto montgomery = crypto::ed25519_public_key_to_x25519(*decoded);
  // The cause is dropped here, unlike in the other failures, so callers see one fixed text.
  if (!montgomery) return std::unexpected(kFailedToDecompress);
  return *montgomery;
}

// The 32-byte key that wraps data keys between us and the peer.
[[nodiscard]] std::expected<util::SecretBytes, std::string> wrapping_key(const crypto::X25519PublicKey& peer,
                                                                         const crypto::Ed25519SigningKey& identity) {
  auto own_secret = crypto::ed25519_seed_to_x25519_secret(identity.seed());
  if (!own_secret) return std::unexpected(kKeyAgreementFailed + own_secret.error());
  auto shared = crypto::x25519_shared_secret(own_secret->span(), peer);
  if (!shared) return std::unexpected(kKeyAgreementFailed + shared.error());
  // Both users must feed in the same info and length, or their keys differ and the tag check
  // fails. Changing either one also makes wrapped keys already handed out impossible to open.
  auto key = crypto::hkdf_sha256(shared->span(), {}, bytes_of(kDekInfo), kDekSize);
  if (!key) return std::unexpected(kHkdfExpandFailed + key.error());
  return std::move(*key);
}

}  // namespace

std::expected<std::string, std::string> encrypt_dek_for_recipient(std::span<const std::uint8_t> dek,
                                                                  std::string_view recipient_public_key,
                                                                  const crypto::Ed25519SigningKey& identity) {
  auto peer = TRY(peer_montgomery_key(recipient_public_key, {kInvalidRecipientKeyBase64, kInvalidRecipientKeyLength}));
  // Derived only after the peer key has passed its checks, so a bad key is reported before our own
  // secret is computed.
  auto key = TRY(wrapping_key(peer, identity));
  auto sealed = TRY(encrypt_section_with_dek(dek, key.span()));
  return util::base64_encode(nonce_then_ciphertext(sealed));
}

std::expected<util::SecretBytes, std::string> decrypt_dek_from_sender(std::string_view wrapped_dek,
                                                                      std::string_view sender_public_key,
                                                                      const crypto::Ed25519SigningKey& identity) {
  auto blob = util::base64_decode(wrapped_dek);
  if (!blob) return std::unexpected(kInvalidEncryptedDekBase64 + blob.error());
  // Guards the split below, which needs 12 bytes for the nonce. A blob with a nonce but less than
  // a whole tag gets through and fails in the cipher instead.
  if (blob->size() < kNonceSize) return std::unexpected(kEncryptedDekTooShort);
  auto peer = TRY(peer_montgomery_key(sender_public_key, {kInvalidSenderKeyBase64, kInvalidSenderKeyLength}));
  auto key = TRY(wrapping_key(peer, identity));
  const std::span<const std::uint8_t> bytes(*blob);
  auto dek = TRY(decrypt_section_with_dek(bytes.subspan(kNonceSize), key.span(), bytes.first(kNonceSize)));
  // The tag proves the bytes are what was sealed, not that they form a key; the sealing side
  // accepts any length.
  if (dek.size() != kDekSize) return std::unexpected(kInvalidDekLengthAfterDecryption);
  return dek;
}

}  // namespace quillory::sharing
