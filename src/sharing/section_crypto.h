// Sealing one value (a profile section, a document, a data key) under a
// 32-byte AES-256-GCM key, and keeping data keys on this device wrapped with
// the device key.
//
// A seal draws a fresh 12-byte nonce, uses no associated data and gives the
// ciphertext followed by its 16-byte tag; the nonce travels separately (it is
// not put in front, unlike an EncryptedBlob). A DeviceWrappedDek is a data
// key sealed that way under the device key and kept as two base64 texts.
//
// Every routine is stateless and safe from any thread. Keys are taken as
// spans and never copied; every key or plaintext this module makes lives in
// SecretBytes and is wiped when it dies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::sharing {

inline constexpr std::size_t kDekSize = 32;
inline constexpr std::size_t kNonceSize = 12;

inline constexpr const char* kEncryptionFailed = "Encryption failed: ";
inline constexpr const char* kDecryptionFailed = "Decryption failed: ";
inline constexpr const char* kInvalidBase64EncryptedDek = "Invalid base64 for encrypted DEK: ";
inline constexpr const char* kInvalidBase64Nonce = "Invalid base64 for nonce: ";
inline constexpr const char* kInvalidBase64EncryptedData = "Invalid base64 for encrypted data: ";
inline constexpr const char* kInvalidNonceLength = "Invalid nonce length";
inline constexpr const char* kInvalidDekLengthAfterDecryption = "Invalid DEK length after decryption";
inline constexpr const char* kInvalidUtf8 = "Invalid UTF-8 in decrypted data: ";

struct SealedValue {
  std::vector<std::uint8_t> ciphertext;  // ciphertext || 16-byte tag
  std::array<std::uint8_t, kNonceSize> nonce{};
};

// The base64 texts of a data key sealed under the device key.
struct DeviceWrappedDek {
  std::string encrypted_dek;  // 48 bytes: ciphertext of the key, then tag
  std::string dek_nonce;      // 12 bytes
};

// A fresh 32-byte data key from the secure generator.
util::SecretBytes new_dek();

// The size of the base64 text of a seal of `plaintext_size` bytes.
std::size_t sealed_text_size(std::size_t plaintext_size);
// A seal of `plaintext` under `key` with the given nonce, written straight
// as the base64 text of ciphertext and tag into `text`, which must be
// sealed_text_size(plaintext.size()) long. Encrypted and encoded piece by
// piece, so neither the ciphertext nor its text is ever held whole beside
// the other. Error: "Encryption failed: " and the cause.
[[nodiscard]] std::expected<void, std::string> encrypt_as_base64_into(std::span<const std::uint8_t> plaintext,
                                                                     std::span<const std::uint8_t> key,
                                                                     std::span<const std::uint8_t> nonce,
                                                                     std::span<char> text);

// Seals `plaintext` under the 32-byte `key` with a fresh nonce.
// Error: "Encryption failed: " and the cipher's text.
[[nodiscard]] std::expected<SealedValue, std::string> encrypt_section_with_dek(std::span<const std::uint8_t> plaintext,
                                                                               std::span<const std::uint8_t> key);

// Opens ciphertext || tag; the tag is checked before any plaintext is given.
// Error: "Decryption failed: " and the cipher's text, for every failure
// (wrong key or nonce, damaged or truncated data).
[[nodiscard]] std::expected<util::SecretBytes, std::string> decrypt_section_with_dek(
    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce);

// The EncryptedBlob form of a sealed value: nonce, then ciphertext and tag.
std::vector<std::uint8_t> nonce_then_ciphertext(const SealedValue& sealed);

// encrypt_section_with_dek of the data key under the device key, as base64.
[[nodiscard]] std::expected<DeviceWrappedDek, std::string> encrypt_dek_with_device_key(
    std::span<const std::uint8_t> dek, std::span<const std::uint8_t> device_key);

// Opens a DeviceWrappedDek. Checks, in order: "Invalid base64 for encrypted
// DEK: ", "Invalid base64 for nonce: ", "Invalid nonce length",
// "Decryption failed: ", "Invalid DEK length after decryption".
[[nodiscard]] std::expected<util::SecretBytes, std::string> decrypt_dek_with_device_key(
    std::string_view encrypted_dek, std::string_view dek_nonce, std::span<const std::uint8_t> device_key);

// Decodes `encrypted_data` and `nonce`, checks the nonce length, opens the
// value under `dek` and requires UTF-8 text. Checks, in order: "Invalid
// base64 for encrypted data: ", "Invalid base64 for nonce: ", "Invalid nonce
// length", "Decryption failed: ", "Invalid UTF-8 in decrypted data: ".
[[nodiscard]] std::expected<std::string, std::string> open_section_text(std::string_view encrypted_data,
                                                                        std::string_view nonce,
                                                                        std::span<const std::uint8_t> dek);

// Bytes of a text, for sealing it.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace quillory::sharing
