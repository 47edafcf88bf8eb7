// X25519 key agreement (RFC 7748) over libsodium, and the conversion of an
// Ed25519 identity into the matching X25519 pair, so that one published
// Ed25519 key also serves for agreement. Stateless, safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "util/secret_bytes.h"

namespace quillory::crypto {

inline constexpr std::size_t kX25519KeySize = 32;

using X25519PublicKey = std::array<std::uint8_t, kX25519KeySize>;

struct X25519KeyPair {
  util::SecretBytes secret_key;  // 32 bytes; clamped on use, as RFC 7748 says
  X25519PublicKey public_key{};
};

// A fresh pair from 32 bytes of the secure random source.
X25519KeyPair x25519_generate();

// The public key of a 32-byte secret. Error: "invalid secret key length".
[[nodiscard]] std::expected<X25519PublicKey, std::string> x25519_public_key(std::span<const std::uint8_t> secret_key);

// The 32-byte shared secret of our secret and the peer's public key.
// Refuses a result of all zeros, which is what a small-order peer key gives
// whatever our secret: such a key would let the peer (or whoever chose it)
// fix the "shared" secret in advance.
// Errors: "invalid secret key length", "invalid public key length",
// "all-zero shared secret".
[[nodiscard]] std::expected<util::SecretBytes, std::string> x25519_shared_secret(
    std::span<const std::uint8_t> secret_key, std::span<const std::uint8_t> peer_public_key);

// The Montgomery u-coordinate of an Ed25519 public key (the birational map of
// RFC 7748). Refuses anything that is not a valid prime-order Ed25519 key.
// Errors: "invalid public key length", "not a valid Ed25519 public key".
[[nodiscard]] std::expected<X25519PublicKey, std::string> ed25519_public_key_to_x25519(
    std::span<const std::uint8_t> ed25519_public_key);

// The X25519 secret matching an Ed25519 seed: the first 32 bytes of
// SHA-512(seed), clamped, which is the Ed25519 secret scalar itself, so
// x25519_public_key() of it equals ed25519_public_key_to_x25519() of the
// seed's public key. Error: "invalid seed length".
[[nodiscard]] std::expected<util::SecretBytes, std::string> ed25519_seed_to_x25519_secret(
    std::span<const std::uint8_t> ed25519_seed);

}  // namespace quillory::crypto
