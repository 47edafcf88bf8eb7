// Ed25519 signatures (RFC 8032) over libsodium.
//
// A signing key is made from its 32-byte seed, which is what gets stored
// (sealed) on disk. Ed25519SigningKey keeps the seed and the expanded key in
// memory that wipes itself; it is move-only, and clone() makes the explicit
// copy a caller may hold. A key object is safe to use from several threads
// at once for signing (signing does not change it); the free functions are
// stateless.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "util/secret_bytes.h"

namespace quillory::crypto {

inline constexpr std::size_t kEd25519SeedSize = 32;
inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

using Ed25519PublicKey = std::array<std::uint8_t, kEd25519PublicKeySize>;
using Ed25519Signature = std::array<std::uint8_t, kEd25519SignatureSize>;

class Ed25519SigningKey {
 public:
  // Error: "invalid seed length" when the seed is not 32 bytes.
  [[nodiscard]] static std::expected<Ed25519SigningKey, std::string> from_seed(std::span<const std::uint8_t> seed);
  // A new key from 32 bytes of the secure random source.
  static Ed25519SigningKey generate();

  Ed25519SigningKey(Ed25519SigningKey&&) noexcept = default;
  Ed25519SigningKey& operator=(Ed25519SigningKey&&) noexcept = default;
  Ed25519SigningKey clone() const;

  std::span<const std::uint8_t> seed() const;
  const Ed25519PublicKey& public_key() const { return public_key_; }

  // Deterministic detached signature (64 bytes).
  Ed25519Signature sign(std::span<const std::uint8_t> message) const;
  Ed25519Signature sign(std::string_view message) const;

 private:
  Ed25519SigningKey(util::SecretBytes secret_key, const Ed25519PublicKey& public_key)
      : secret_key_(std::move(secret_key)), public_key_(public_key) {}

  util::SecretBytes secret_key_;  // libsodium's 64-byte form: seed || public key
  Ed25519PublicKey public_key_{};
};

// The public key belonging to a 32-byte seed. Error: "invalid seed length".
[[nodiscard]] std::expected<Ed25519PublicKey, std::string> ed25519_public_key_from_seed(
    std::span<const std::uint8_t> seed);

// Checks that 32 bytes are a usable Ed25519 public key: the canonical
// encoding of a curve point in the prime-order subgroup, not of small order.
// Errors: "invalid public key length", "not a valid Ed25519 public key".
[[nodiscard]] std::expected<void, std::string> ed25519_validate_public_key(std::span<const std::uint8_t> public_key);

// Strict verification (libsodium's: canonical S, no small-order R or key).
// Errors: "invalid public key length", "invalid signature length",
// "signature does not match".
[[nodiscard]] std::expected<void, std::string> ed25519_verify(std::span<const std::uint8_t> public_key,
                                                              std::span<const std::uint8_t> message,
                                                              std::span<const std::uint8_t> signature);
[[nodiscard]] std::expected<void, std::string> ed25519_verify(std::span<const std::uint8_t> public_key,
                                                              std::string_view message,
                                                              std::span<const std::uint8_t> signature);

}  // namespace quillory::crypto
