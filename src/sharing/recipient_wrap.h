// Wrapping a data key for another user, under a key that the two users agree
// from their Ed25519 identity keys alone.
//
// Agreement: the peer's Ed25519 public key is mapped to its X25519
// (Montgomery) form; our X25519 secret is the first 32 bytes of SHA-512 of
// our identity seed (the Ed25519 secret scalar, so it matches our own
// published key); the X25519 result goes through HKDF-SHA256 with no salt and
// the info "dek-encryption-v1" to give the 32-byte wrapping key. The
// agreement is symmetric: what A wraps for B's key opens with B's identity
// and A's public key.
//
// A WrappedDek is the base64 of nonce (12) || ciphertext of the key (32) ||
// tag (16): 60 bytes, 80 characters.
//
// Peer keys of small order, or with a small-order component, are refused
// together with encodings that are no curve point at all: with such a key
// the shared secret would be a value anyone can compute, and the data key
// would be published. The X25519 result is checked for all zeros as well.
//
// Stateless and safe from any thread. The identity copy stays with the
// caller; our X25519 secret, the shared secret and the wrapping key are
// wiped before each routine returns, on success and on failure.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "crypto/ed25519.h"
#include "util/secret_bytes.h"

namespace quillory::sharing {

inline constexpr const char* kDekInfo = "dek-encryption-v1";

inline constexpr const char* kInvalidRecipientKeyBase64 = "Invalid recipient public key base64: ";
inline constexpr const char* kInvalidRecipientKeyLength = "Invalid recipient public key length";
inline constexpr const char* kInvalidEncryptedDekBase64 = "Invalid encrypted DEK base64: ";
inline constexpr const char* kEncryptedDekTooShort = "Encrypted DEK too short";
inline constexpr const char* kInvalidSenderKeyBase64 = "Invalid sender public key base64: ";
inline constexpr const char* kInvalidSenderKeyLength = "Invalid sender public key length";
inline constexpr const char* kFailedToDecompress = "Failed to decompress Ed25519 public key";
inline constexpr const char* kHkdfExpandFailed = "HKDF expand failed: ";
inline constexpr const char* kKeyAgreementFailed = "Key agreement failed: ";

// Wraps the 32-byte `dek` for the holder of `recipient_public_key` (base64
// of an Ed25519 public key). Checks, in order: "Invalid recipient public key
// base64: ", "Invalid recipient public key length", "Failed to decompress
// Ed25519 public key", "Key agreement failed: ", "HKDF expand failed: ",
// "Encryption failed: ".
[[nodiscard]] std::expected<std::string, std::string> encrypt_dek_for_recipient(
    std::span<const std::uint8_t> dek, std::string_view recipient_public_key,
    const crypto::Ed25519SigningKey& identity);

// Opens a WrappedDek made by the holder of `sender_public_key` for us.
// Checks, in order: "Invalid encrypted DEK base64: ", "Encrypted DEK too
// short", "Invalid sender public key base64: ", "Invalid sender public key
// length", "Failed to decompress Ed25519 public key", "Key agreement failed:
// ", "HKDF expand failed: ", "Decryption failed: ", "Invalid DEK length after
// decryption".
[[nodiscard]] std::expected<util::SecretBytes, std::string> decrypt_dek_from_sender(
    std::string_view wrapped_dek, std::string_view sender_public_key, const crypto::Ed25519SigningKey& identity);

}  // namespace quillory::sharing
