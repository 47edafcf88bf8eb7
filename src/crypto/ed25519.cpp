/*
 * Wraps libsodium's Ed25519 for building keys from a seed, signing, and checking signatures and
 * public keys. New keys come from from_seed(), which generate() feeds with random bytes and
 * ed25519_public_key_from_seed() uses for the public half alone. Bad input to the checking
 * functions comes back as an error text, whereas a signing failure ends the process, since sign()
 * has no error to return. The text overloads view their characters as bytes and call the byte
 * versions.
 */
#include "crypto/ed25519.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

#include "crypto/random.h"
#include "crypto/sodium_init.h"
#include "util/result.h"

namespace quillory::crypto {

// The header states these sizes without including sodium.h, so a mismatch must stop the build:
// libsodium takes keys, seeds and signatures as bare pointers with no lengths.
static_assert(crypto_sign_ed25519_SEEDBYTES == kEd25519SeedSize);
static_assert(crypto_sign_ed25519_PUBLICKEYBYTES == kEd25519PublicKeySize);
static_assert(crypto_sign_ed25519_BYTES == kEd25519SignatureSize);
static_assert(crypto_sign_ed25519_SECRETKEYBYTES == 64);

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::expected<Ed25519SigningKey, std::string> Ed25519SigningKey::from_seed(
    std::span<const std::uint8_t> seed) {
  if (seed.size() != kEd25519SeedSize) return std::unexpected("invalid seed length");
  ensure_sodium_initialized();
  util::SecretBytes secret_key(crypto_sign_ed25519_SECRETKEYBYTES);
  Ed25519PublicKey public_key{};
  // Cannot fail for a 32-byte seed.
  crypto_sign_ed25519_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  return Ed25519SigningKey(std::move(secret_key), public_key);
}

Ed25519SigningKey Ed25519SigningKey::generate() {
  const util::SecretBytes seed = random_secret(kEd25519SeedSize);
  // Dereferencing needs no check because a wrong length is the one error from_seed() returns, and
  // the seed is requested at the right size.
  return *from_seed(seed.span());
}

Ed25519SigningKey Ed25519SigningKey::clone() const {
  return Ed25519SigningKey(secret_key_.clone(), public_key_);
}

std::span<const std::uint8_t> Ed25519SigningKey::seed() const {
  // The first 32 of the 64 secret key bytes are the seed itself. The span points into this
  // object's memory, so it must not outlive the key.
  return secret_key_.span().first(kEd25519SeedSize);
}

Ed25519Signature Ed25519SigningKey::sign(std::span<const std::uint8_t> message) const {
  Ed25519Signature signature{};
  // Only a moved-from key lacks its secret, and signing with one is a
  // programming error; so is a failure inside libsodium.
  if (secret_key_.size() != crypto_sign_ed25519_SECRETKEYBYTES ||
      crypto_sign_ed25519_detached(signature.data(), nullptr, message.data(), message.size(),
                                   secret_key_.data()) != 0) {
    std::fputs("quillory: Ed25519 signing failed\n", stderr);
    std::abort();
  }
  return signature;
}

Ed25519Signature Ed25519SigningKey::sign(std::string_view message) const {
  return sign(as_bytes(message));
}

std::expected<Ed25519PublicKey, std::string> ed25519_public_key_from_seed(
    std::span<const std::uint8_t> seed) {
  auto key = TRY(Ed25519SigningKey::from_seed(seed));
  return key.public_key();
}

std::expected<void, std::string> ed25519_validate_public_key(
    std::span<const std::uint8_t> public_key) {
  if (public_key.size() != kEd25519PublicKeySize) {
    return std::unexpected("invalid public key length");
  }
  ensure_sodium_initialized();
  // The length is checked first because this call reads 32 bytes however short the span is.
  if (crypto_core_ed25519_is_valid_point(public_key.data()) != 1) {
    return std::unexpected("not a valid Ed25519 public key");
  }
  return {};
}

std::expected<void, std::string> ed25519_verify(std::span<const std::uint8_t> public_key,
                                                std::span<const std::uint8_t> message,
                                                std::span<const std::uint8_t> signature) {
  if (public_key.size() != kEd25519PublicKeySize) {
    return std::unexpected("invalid public key length");
  }
  if (signature.size() != kEd25519SignatureSize) {
    return std::unexpected("invalid signature length");
  }
  ensure_sodium_initialized();
  // The signature and key go in without lengths, so without the checks above a 63-byte signature
  // would be read past its end.
  if (crypto_sign_ed25519_verify_detached(signature.data(), message.data(), message.size(),
                                          public_key.data()) != 0) {
    return std::unexpected("signature does not match");
  }
  return {};
}

std::expected<void, std::string> ed25519_verify(std::span<const std::uint8_t> public_key,
                                                std::string_view message,
                                                std::span<const std::uint8_t> signature) {
  return ed25519_verify(public_key, as_bytes(message), signature);
}

}  // namespace quillory::crypto
