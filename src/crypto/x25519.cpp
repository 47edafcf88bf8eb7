/*
 * Creates X25519 keys, agrees on shared secrets and converts Ed25519 keys, mostly through
 * libsodium. Lengths are checked first because libsodium takes bare pointers, and
 * ensure_sodium_initialized runs before its functions are used. Key generation reuses
 * x25519_public_key, so both derive the public half the same way.
 */
#include "crypto/x25519.h"

#include <sodium.h>

#include "crypto/random.h"
#include "crypto/sha2.h"
#include "crypto/sodium_init.h"

namespace quillory::crypto {

// The size checks and buffers below rely on kX25519KeySize, so a disagreement with libsodium stops
// the build.
static_assert(crypto_scalarmult_curve25519_BYTES == kX25519KeySize);
static_assert(crypto_scalarmult_curve25519_SCALARBYTES == kX25519KeySize);

X25519KeyPair x25519_generate() {
  X25519KeyPair pair{random_secret(kX25519KeySize), {}};
  // Cannot fail: clamping keeps the scalar away from zero.
  pair.public_key = *x25519_public_key(pair.secret_key.span());
  return pair;
}

std::expected<X25519PublicKey, std::string> x25519_public_key(
    std::span<const std::uint8_t> secret_key) {
  if (secret_key.size() != kX25519KeySize) return std::unexpected("invalid secret key length");
  ensure_sodium_initialized();
  X25519PublicKey public_key{};
  if (crypto_scalarmult_curve25519_base(public_key.data(), secret_key.data()) != 0) {
    return std::unexpected("invalid secret key");
  }
  return public_key;
}

std::expected<util::SecretBytes, std::string> x25519_shared_secret(
    std::span<const std::uint8_t> secret_key, std::span<const std::uint8_t> peer_public_key) {
  if (secret_key.size() != kX25519KeySize) return std::unexpected("invalid secret key length");
  if (peer_public_key.size() != kX25519KeySize) {
    return std::unexpected("invalid public key length");
  }
  ensure_sodium_initialized();
  util::SecretBytes shared(kX25519KeySize);
  // libsodium returns -1 exactly when the result is all zeros (it may also
  // stop early on a known small-order point, which gives zeros anyway).
  if (crypto_scalarmult_curve25519(shared.data(), secret_key.data(), peer_public_key.data()) != 0) {
    return std::unexpected("all-zero shared secret");
  }
  return shared;
}

std::expected<X25519PublicKey, std::string> ed25519_public_key_to_x25519(
    std::span<const std::uint8_t> ed25519_public_key) {
  if (ed25519_public_key.size() != crypto_sign_ed25519_PUBLICKEYBYTES) {
    return std::unexpected("invalid public key length");
  }
  ensure_sodium_initialized();
  X25519PublicKey out{};
  // The conversion decodes the point and can reject it, so 32 bytes of the right length are not
  // enough to succeed.
  if (crypto_sign_ed25519_pk_to_curve25519(out.data(), ed25519_public_key.data()) != 0) {
    return std::unexpected("not a valid Ed25519 public key");
  }
  return out;
}

std::expected<util::SecretBytes, std::string> ed25519_seed_to_x25519_secret(
    std::span<const std::uint8_t> ed25519_seed) {
  if (ed25519_seed.size() != crypto_sign_ed25519_SEEDBYTES) {
    return std::unexpected("invalid seed length");
  }
  auto digest = sha512(ed25519_seed);
  // Only the first half of the 64-byte hash becomes the scalar. The other half is also private in
  // Ed25519, so the whole digest is wiped once the copy is made.
  util::SecretBytes secret(std::span<const std::uint8_t>(digest).first(kX25519KeySize));
  util::wipe(digest);
  // Clamping: 248 clears the three lowest bits, making the scalar a multiple of 8; 127 clears the
  // top bit and 64 sets the one below it. A first byte of 0xFF becomes 0xF8, and a last byte of
  // 0x00 becomes 0x40.
  secret[0] &= 248;
  secret[31] &= 127;
  secret[31] |= 64;
  return secret;
}

}  // namespace quillory::crypto
