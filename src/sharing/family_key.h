// Family data keys kept on this device: a family's 32-byte data key sealed
// under the device key (encrypt_section_with_dek), kept as the base64 of
// nonce (12) || ciphertext of the key (32) || tag (16), 80 characters.
// Files of the family are sealed under the key itself.
//
// Stateless and safe from any thread. Keys are taken as spans and never
// copied; the opened data key lives in SecretBytes and is wiped when it dies.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::sharing {

inline constexpr const char* kInvalidWrappedDekBase64 = "Invalid wrapped DEK base64: ";
inline constexpr const char* kWrappedDekTooShort = "Wrapped DEK too short";

// `dek` sealed under the device key, as the base64 text kept for it.
// Error: "Encryption failed: " and the cause.
[[nodiscard]] std::expected<std::string, std::string> wrap_family_dek(std::span<const std::uint8_t> dek,
                                                                      std::span<const std::uint8_t> device_key);

// The bytes of a wrapped family key, checked before the device key is
// needed. Checks, in order: "Invalid wrapped DEK base64: ", "Wrapped DEK too
// short".
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decode_wrapped_family_dek(
    std::string_view wrapped_dek_b64);

// The family data key inside the bytes of a wrapped family key. Checks, in
// order: "Wrapped DEK too short", "Decryption failed: ", "Invalid DEK length
// after decryption".
[[nodiscard]] std::expected<util::SecretBytes, std::string> unwrap_family_dek(
    std::span<const std::uint8_t> wrapped_dek, std::span<const std::uint8_t> device_key);

}  // namespace quillory::sharing
