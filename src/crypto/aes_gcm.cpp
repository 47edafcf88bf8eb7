/*
 * Pins AES-GCM to the shapes the program accepts and leaves the cipher work to the evp_aead
 * helpers. Each function that takes a key checks the key and nonce lengths before handing over to
 * a helper, and reports a bad one as a short text. The one-shot functions keep no state, while
 * Aes256GcmSealer owns an EvpSealState that start() creates, update() advances and finish()
 * consumes. The pair ending in _any picks its cipher from the key length and also checks the tag
 * length, which the fixed-shape functions take from kAeadTagSize.
 */
#include "crypto/aes_gcm.h"

#include "crypto/evp_aead.h"
#include "util/result.h"

namespace quillory::crypto {
namespace {

// Maps a key length in bytes to its cipher, so 24 gives AES-192. A null result is the signal for
// an unsupported length, and both callers turn it into an error before the pointer is used.
const EVP_CIPHER* gcm_for_key(std::size_t key_size) {
  switch (key_size) {
    case 16:
      return EVP_aes_128_gcm();
    case 24:
      return EVP_aes_192_gcm();
    case 32:
      return EVP_aes_256_gcm();
    default:
      return nullptr;
  }
}

// Lengths from 12 to 16 pass as a range while 4 and 8 pass singly, so 13 is accepted and 10 is
// refused.
bool tag_size_allowed(std::size_t tag_size) {
  return tag_size == 4 || tag_size == 8 || (tag_size >= 12 && tag_size <= 16);
}

// OpenSSL's GCM keeps at most 128 bytes of nonce; GCM itself needs at least one.
constexpr std::size_t kMaxGcmNonce = 128;

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> aes256_gcm_encrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  if (nonce.size() != kAeadNonceSize) return std::unexpected("invalid nonce length");
  return detail::evp_aead_seal(EVP_aes_256_gcm(), key, nonce, plaintext, aad, kAeadTagSize);
}

std::expected<util::SecretBytes, std::string> aes256_gcm_decrypt(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  if (nonce.size() != kAeadNonceSize) return std::unexpected("invalid nonce length");
  return detail::evp_aead_open(EVP_aes_256_gcm(), key, nonce, ciphertext_and_tag, aad,
                               kAeadTagSize);
}

std::expected<void, std::string> aes256_gcm_decrypt_into(std::span<const std::uint8_t> key,
                                                         std::span<const std::uint8_t> nonce,
                                                         std::span<const std::uint8_t> ciphertext_and_tag,
                                                         std::span<std::uint8_t> out) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  if (nonce.size() != kAeadNonceSize) return std::unexpected("invalid nonce length");
  // The empty span stands for no associated data, so a message that was sealed with some fails
  // authentication here.
  return detail::evp_aead_open_into(EVP_aes_256_gcm(), key, nonce, ciphertext_and_tag, {}, kAeadTagSize, out);
}

Aes256GcmSealer::Aes256GcmSealer(std::unique_ptr<detail::EvpSealState> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here because the header only forward-declares
// EvpSealState, and unique_ptr needs the complete type to delete it.
Aes256GcmSealer::Aes256GcmSealer(Aes256GcmSealer&&) noexcept = default;
Aes256GcmSealer& Aes256GcmSealer::operator=(Aes256GcmSealer&&) noexcept = default;
Aes256GcmSealer::~Aes256GcmSealer() = default;

std::expected<Aes256GcmSealer, std::string> Aes256GcmSealer::start(std::span<const std::uint8_t> key,
                                                                   std::span<const std::uint8_t> nonce) {
  if (key.size() != kAes256KeySize) return std::unexpected("invalid key length");
  if (nonce.size() != kAeadNonceSize) return std::unexpected("invalid nonce length");
  auto state = TRY(detail::evp_seal_start(EVP_aes_256_gcm(), key, nonce));
  return Aes256GcmSealer(std::move(state));
}

std::expected<void, std::string> Aes256GcmSealer::update(std::span<const std::uint8_t> in,
                                                         std::span<std::uint8_t> out) {
  // The state is gone after finish() or once the sealer has been moved from, and this check turns
  // a late call into an error rather than a null dereference.
  if (!state_) return std::unexpected("encryption failed");
  return detail::evp_seal_update(*state_, in, out);
}

std::expected<std::array<std::uint8_t, kAeadTagSize>, std::string> Aes256GcmSealer::finish() {
  if (!state_) return std::unexpected("encryption failed");
  std::array<std::uint8_t, kAeadTagSize> tag{};
  auto done = detail::evp_seal_finish(*state_, tag);
  // Dropped whether or not finishing worked, so a second finish() or a later update() fails
  // instead of continuing under the same key and nonce.
  state_.reset();
  if (!done) return std::unexpected(done.error());  // after the reset (source-rules: allow)
  return tag;
}

std::expected<std::vector<std::uint8_t>, std::string> aes_gcm_encrypt_any(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad,
    std::size_t tag_size) {
  const EVP_CIPHER* cipher = gcm_for_key(key.size());
  if (cipher == nullptr) return std::unexpected("invalid key length");
  if (nonce.empty() || nonce.size() > kMaxGcmNonce) return std::unexpected("invalid nonce length");
  if (!tag_size_allowed(tag_size)) return std::unexpected("invalid tag length");
  return detail::evp_aead_seal(cipher, key, nonce, plaintext, aad, tag_size);
}

std::expected<util::SecretBytes, std::string> aes_gcm_decrypt_any(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext_and_tag, std::span<const std::uint8_t> aad,
    std::size_t tag_size) {
  const EVP_CIPHER* cipher = gcm_for_key(key.size());
  if (cipher == nullptr) return std::unexpected("invalid key length");
  if (nonce.empty() || nonce.size() > kMaxGcmNonce) return std::unexpected("invalid nonce length");
  if (!tag_size_allowed(tag_size)) return std::unexpected("invalid tag length");
  return detail::evp_aead_open(cipher, key, nonce, ciphertext_and_tag, aad, tag_size);
}

}  // namespace quillory::crypto
