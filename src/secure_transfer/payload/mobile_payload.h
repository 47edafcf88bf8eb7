// MobileTransferPayload: what the phone receives to take over the owner's
// identity - the public key and the sealed private-key file (the device key
// never travels), a description of this computer, and a profile-snapshot
// record that names the data categories and carries no profile data, all
// signed with the identity key.
//
// The signature covers the compact JSON of {deviceMetadata, keypair,
// profileSnapshot, transferCode} with the keys of every object in ascending
// byte order; a receiver rebuilds that text from the records it got. The
// payload itself is written with the keys in declared order, `signature`
// and `timestamp` (read after signing) being outside the signed text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ed25519.h"
#include "security/identity.h"
#include "paths/app_paths.h"
#include "platform/clock.h"

namespace quillory::secure_transfer {

inline constexpr const char* kPayloadPlatform = "linux";

struct MobileKeyPairMaterial {
  std::string private_key_encrypted;  // base64 of encrypted_private_key.bin
  std::string public_key;             // base64 of public_key.bin
  std::string device_key_nonce;       // base64 of the file's first 12 bytes
  std::string created_at;
  std::uint32_t version = 1;
};

struct MobileDeviceMetadata {
  std::string device_id;
  std::string device_name;
  std::string platform = kPayloadPlatform;
  std::string imported_at;
  std::string last_used;
};

struct MobileProfileSnapshot {
  std::uint32_t version = 1;
  std::string snapshot_id;
  std::string created_at;
  std::string source_device;
  std::string encrypted_data;
  std::string nonce;
  std::vector<std::string> categories;
  std::optional<std::string> transfer_code;
};

struct MobileTransferPayload {
  MobileKeyPairMaterial keypair;
  MobileDeviceMetadata device_metadata;
  MobileProfileSnapshot profile_snapshot;
  std::string signature;
  std::string timestamp;
  std::string transfer_code;
};

// The seven category names, in order.
const std::vector<std::string>& snapshot_categories();

// RFC 3339 in UTC with "+00:00"; the fraction left out when zero, else 3, 6
// or 9 digits, the fewest that hold it exactly. Years outside 0000..9999 are
// written with a sign.
std::string payload_time(util::SystemTime t);

// 8 characters, each drawn uniformly from the 62 ASCII letters and digits by
// the secure generator and then upper-cased (so letters are twice as likely
// as digits).
std::string draw_transfer_code();

// This computer's host name as the system gives it (bytes, not necessarily
// UTF-8); empty when it cannot be read.
std::string raw_host_name();

// The text the signature covers. Errors carry the JSON writer's text.
[[nodiscard]] std::expected<std::string, std::string> payload_signed_text(const MobileTransferPayload& payload);

// The payload as compact JSON in declared key order.
[[nodiscard]] std::expected<std::string, std::string> to_json(const MobileTransferPayload& payload);

// Builds, signs and writes the payload from the identity key files under
// `paths`, signing with the key in `slot` (asked for only once the signed
// text is built). `host_name` becomes `deviceName` and `sourceDevice`, with
// invalid UTF-8 replaced by U+FFFD. Errors: "Failed to read private key: " + the file
// system's text, the public-key read error, "Invalid encrypted private key
// format", "Serialization failed: " + the writer's text, the slot's errors.
[[nodiscard]] std::expected<std::string, std::string> prepare_mobile_transfer_payload(
    const paths::AppPaths& paths, const platform::Clock& clock, const security::SigningKeySlot& slot,
    std::string_view host_name);

}  // namespace quillory::secure_transfer
