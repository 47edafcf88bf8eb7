// The cloud-sync envelope: the whole stored profile text sealed under a data
// key of its own, with that key wrapped under the device key, so that only an
// installation holding the same device key opens it again.
//
// encrypted_data is base64 of ciphertext || tag of the profile's bytes,
// nonce base64 of its 12-byte nonce, and encrypted_dek base64 of the key wrap
// with its nonce in front (nonce 12 || ciphertext 32 || tag 16: 80
// characters). data_type is "profile", version 1, and device_id "device_"
// and the host name, or none.
//
// Stateless and safe from any thread. The device key comes from the
// process's KeyCache; data keys and the device-key copy are wiped when the
// call ends.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::security {
class KeyCache;
}

namespace quillory::cloud_sync {

inline constexpr const char* kProfileDataType = "profile";
inline constexpr std::int32_t kEnvelopeVersion = 1;

struct CloudSyncData {
  std::string data_type;
  std::string encrypted_data;
  std::string nonce;
  std::string encrypted_dek;
  std::int32_t version = kEnvelopeVersion;
  std::optional<std::string> device_id;
};

// Seals `profile_json` into a new envelope (fresh data key, fresh nonces).
// Errors: "Encryption failed: " and the cipher's text, or the device key's
// failure text unchanged. A host name that cannot be read only leaves
// device_id empty.
[[nodiscard]] std::expected<CloudSyncData, std::string> prepare_profile_for_sync(std::string_view profile_json,
                                                                                 security::KeyCache& keys);

// Opens an envelope and gives the profile text. Reads only encrypted_dek,
// encrypted_data and nonce. Checks, in order: "Invalid base64 for encrypted
// DEK: ", "Encrypted DEK too short", the device key, "Decryption failed: ",
// "Invalid DEK length after decryption", "Invalid base64 for encrypted data:
// ", "Invalid base64 for nonce: ", "Invalid nonce length", "Decryption
// failed: ", "Invalid UTF-8 in decrypted data: ".
[[nodiscard]] std::expected<std::string, std::string> decrypt_cloud_data(const CloudSyncData& data,
                                                                         security::KeyCache& keys);

// "device_" followed by the host name exactly as given, or none when there
// is no name or it is not valid UTF-8.
std::optional<std::string> device_id_for_host(const std::optional<std::string>& host_name);

// The computer's host name as the system reports it, or none.
std::optional<std::string> read_host_name();

}  // namespace quillory::cloud_sync
