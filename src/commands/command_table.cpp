#include "commands/command_table.h"

#include <vector>

#include "commands/app_commands.h"
#include "commands/export_commands.h"
#include "commands/key_commands.h"
#include "commands/sharing_commands.h"
#include "commands/storage_commands.h"
#include "commands/transfer_commands.h"

namespace quillory::commands {
namespace {

using K = CommandKind;
using namespace arg;

std::vector<Command> build_table() {
  auto sync = [](std::string_view name, auto body, auto... specs) {
    return make_command(name, K::Sync, std::move(body), specs...);
  };
  auto async = [](std::string_view name, auto body, auto... specs) {
    return make_command(name, K::Async, std::move(body), specs...);
  };
  return {
      sync("initialize_app", pending),
      sync("get_public_key", get_public_key),
      sync("ensure_signing_key_loaded", ensure_signing_key_loaded),
      sync("load_profile_data", pending),
      sync("save_profile_data", pending, Text{{"profileJson"}}),
      sync("save_upload", pending, Upload{{"args"}}),
      sync("export_profile_pdf_cmd", pending),
      sync("open_profile_pdf_cmd", pending),
      sync("print_profile_sections_cmd", pending, TextArray{{"sections"}}),
      sync("get_data_dir_cmd", pending),
      sync("open_data_dir_cmd", pending),
      sync("export_profile_csv_cmd", pending),
      sync("open_profile_csv_cmd", pending),
      sync("maybe_snapshot_profile_cmd", pending, OptI64{{"stableDays"}}),
      sync("list_files_cmd", pending, OptI64{{"folderId"}}, OptI64{{"limit"}}),
      sync("create_folder_cmd", pending, Text{{"name"}}, OptI64{{"parentId"}}, OptText{{"category"}}),
      sync("rename_folder_cmd", pending, I64{{"folderId"}}, Text{{"name"}}),
      sync("delete_folder_cmd", pending, I64{{"folderId"}}),
      sync("list_folders_cmd", pending),
      sync("move_file_cmd", pending, I64{{"fileId"}}, OptI64{{"folderId"}}),
      sync("delete_file_cmd", pending, I64{{"fileId"}}),
      sync("update_file_metadata_cmd", pending, I64{{"fileId"}}, Text{{"metadata"}}),
      sync("read_file_bytes_cmd", pending, I64{{"fileId"}}),
      sync("open_file_in_system_cmd", pending, I64{{"fileId"}}),
      sync("set_folder_shares_cmd", pending, I64{{"folderId"}}, Shares{{"shares"}}),
      sync("list_folder_shares_cmd", pending, I64{{"folderId"}}),
      sync("ensure_category_folder_cmd", pending, Text{{"category"}}, Text{{"defaultName"}}),
      sync("check_biometric_availability", check_biometric_availability),
      sync("delete_credential", delete_credential, Text{{"service"}}, Text{{"account"}}),
      sync("get_credential", get_credential, Text{{"service"}}, Text{{"account"}}),
      sync("store_credential", store_credential, Text{{"service"}}, Text{{"account"}}, Text{{"password"}}),
      async("check_mobile_connection", pending),
      async("prepare_profile_sync", pending),
      async("terminate_transfer_session", pending, Text{{"sessionId"}}),
      async("send_transfer_data", pending, Text{{"sessionId"}}, Text{{"encryptedMessageJson"}}),
      async("receive_mobile_message", pending, Text{{"sessionId"}}, Text{{"encryptedMessageJson"}}),
      async("encrypt_dek_for_sharing", pending, Text{{"encryptedDek"}}, Text{{"dekNonce"}}, Text{{"recipientPublicKey"}}),
      async("encrypt_section_with_existing_dek", pending, Text{{"sectionData"}}, Text{{"encryptedDek"}}, Text{{"dekNonce"}}),
      async("decrypt_suggestion", pending, Text{{"encryptedSuggestion"}}, Text{{"nonce"}}, Text{{"encryptedDek"}},
            Text{{"dekNonce"}}),
      async("encrypt_section_for_storage", pending, Text{{"sectionData"}}),
      async("initiate_secure_handshake", pending, Text{{"deviceId"}}),
      async("decrypt_cloud_sync_data", pending, Text{{"dataType"}}, Text{{"encryptedData"}}, Text{{"nonce"}},
            Text{{"encryptedDek"}}, I32{{"version"}}),
      async("decrypt_shared_section", pending, Text{{"encryptedData"}}, Text{{"nonce"}}, Text{{"encryptedDek"}},
            Text{{"ownerPublicKey"}}),
      async("encrypt_file_with_family_dek", pending, Text{{"fileDataB64"}}, Text{{"wrappedDekB64"}}),
      async("encrypt_family_dek_with_device_key", pending, Text{{"dekRawB64"}}),
      async("authenticate_biometric", authenticate_biometric, Text{{"message"}}),
      async("encrypt_document_for_cloud", pending, Bytes{{"fileBytes"}}),
      async("complete_secure_handshake", pending, Text{{"responseJson"}}, OptText{{"expectedMobilePublicKeyB64"}}),
      async("decrypt_section_from_storage", pending, Text{{"encryptedData"}}, Text{{"nonce"}}, Text{{"encryptedDek"}},
            Text{{"dekNonce"}}),
      async("decrypt_file_with_family_dek", pending, Text{{"encryptedDataB64"}}, Text{{"nonceB64"}},
            Text{{"wrappedDekB64"}}),
      async("prepare_mobile_transfer", pending, Text{{"sessionId"}}),
      async("encrypt_suggestion", pending, Text{{"suggestionData"}}, Text{{"encryptedDek"}}, Text{{"ownerPublicKey"}}),
  };
}

}  // namespace

std::span<const Command> command_table() {
  static const std::vector<Command> table = build_table();
  return table;
}

}  // namespace quillory::commands
