// Command bodies of the section, family-key, cloud-document and cloud-sync
// cryptography. All run as tasks on the pool; each answers one record (field
// names and order as the web interface reads them) or one error text.
//
// Records:
//   EncryptSectionResult          encrypted_data, nonce, encrypted_dek, dek_nonce
//   ShareDekResult                encrypted_dek
//   DecryptSectionResult          plaintext
//   EncryptFamilyDekResult        wrapped_dek_b64
//   EncryptFamilyFileResult       encrypted_data_b64, nonce_b64
//   DecryptFamilyFileResult       plaintext_b64
//   EncryptDocumentForCloudResult encrypted_data, nonce, device_encrypted_dek, device_dek_nonce
//   SyncProfileResult             success, sync_data (CloudSyncData or null), error
//   RestoreProfileResult          success, profile_json, error
//   CloudSyncData                 data_type, encrypted_data, nonce, encrypted_dek, version, device_id
#pragma once

#include <cstdint>
#include <string>

#include "commands/command.h"
#include "util/shared_bytes.h"

namespace quillory::commands {

// Sections sealed under their own data key, kept wrapped with the device key.
[[nodiscard]] Reply encrypt_section_for_storage(CommandContext& ctx, std::string section_data);
[[nodiscard]] Reply encrypt_section_with_existing_dek(CommandContext& ctx, std::string section_data,
                                                      std::string encrypted_dek, std::string dek_nonce);
[[nodiscard]] Reply decrypt_section_from_storage(CommandContext& ctx, std::string encrypted_data, std::string nonce,
                                                 std::string encrypted_dek, std::string dek_nonce);
[[nodiscard]] Reply decrypt_suggestion(CommandContext& ctx, std::string encrypted_suggestion, std::string nonce,
                                       std::string encrypted_dek, std::string dek_nonce);

// Section keys wrapped for another user; these need the identity key loaded.
[[nodiscard]] Reply encrypt_dek_for_sharing(CommandContext& ctx, std::string encrypted_dek, std::string dek_nonce,
                                            std::string recipient_public_key);
[[nodiscard]] Reply decrypt_shared_section(CommandContext& ctx, std::string encrypted_data, std::string nonce,
                                           std::string encrypted_dek, std::string owner_public_key);
[[nodiscard]] Reply encrypt_suggestion(CommandContext& ctx, std::string suggestion_data, std::string encrypted_dek,
                                       std::string owner_public_key);

// Family keys kept wrapped with the device key, and files sealed under them.
[[nodiscard]] Reply encrypt_family_dek_with_device_key(CommandContext& ctx, std::string dek_raw_b64);
[[nodiscard]] Reply encrypt_file_with_family_dek(CommandContext& ctx, std::string file_data_b64,
                                                 std::string wrapped_dek_b64);
[[nodiscard]] Reply decrypt_file_with_family_dek(CommandContext& ctx, std::string encrypted_data_b64,
                                                 std::string nonce_b64, std::string wrapped_dek_b64);

// A document sealed under a fresh data key for its cloud copy: {encrypted_data,
// nonce, device_encrypted_dek, device_dek_nonce}. The bytes form writes the
// encrypted data (the base64 text of ciphertext and tag) into `buffer` and
// answers the other three.
[[nodiscard]] Reply encrypt_document_for_cloud(CommandContext& ctx, util::SharedBytes file_bytes);
[[nodiscard]] Reply encrypt_document_for_cloud_bytes(CommandContext& ctx, const util::ByteBuffer& buffer,
                                                     util::SharedBytes file_bytes);

// The whole-profile cloud-sync envelope.
[[nodiscard]] Reply prepare_profile_sync(CommandContext& ctx);
[[nodiscard]] Reply decrypt_cloud_sync_data(CommandContext& ctx, std::string data_type, std::string encrypted_data,
                                            std::string nonce, std::string encrypted_dek, std::int32_t version);

inline constexpr const char* kNoProfileDataFound = "No profile data found";

}  // namespace quillory::commands
