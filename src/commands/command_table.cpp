/*
 * Ties each command name to its kind, its argument specs and the body that runs, and renders the
 * resulting list as JSON. build_table makes the entries through make_command and its two bytes
 * variants, which wrap each body in a runner that parses the arguments first. command_table keeps
 * the built list, and describe_command_table prints from that same list, so the printed form
 * follows what is run. Names and keys are held as string views, so their text must outlive the
 * table, as the literals used here do.
 */
#include "commands/command_table.h"

#include <vector>

#include "commands/app_commands.h"
#include "commands/key_commands.h"
#include "commands/sharing_commands.h"
#include "commands/storage_commands.h"
#include "commands/transfer_commands.h"

namespace quillory::commands {
namespace {

using K = CommandKind;
using namespace arg;

// The specs of a row are parsed left to right, and their values go to the body in that order after
// the context, so they must match its parameters. Swapping two Text specs, such as nonce and
// encryptedDek, would still compile and hand the body exchanged strings. The order of keys in the
// caller's object does not matter, because each value is looked up by its key.
std::vector<Command> build_table() {
  // Fixes the kind for a row whose body answers JSON; make_command leaves run_bytes empty for it.
  auto sync = [](std::string_view name, auto body, auto... specs) {
    return make_command(name, K::Sync, std::move(body), specs...);
  };
  // Differs from sync only in the stored kind. The runner built is the same and starts no task
  // itself, so whoever runs the command must act on the kind.
  auto async = [](std::string_view name, auto body, auto... specs) {
    return make_command(name, K::Async, std::move(body), specs...);
  };
  // Two rows do not use the shorthands, because they can answer raw bytes. read_file_bytes_cmd has
  // one body that writes into a buffer, and its JSON answer is the base64 text of those bytes.
  // encrypt_document_for_cloud has a separate body for each form, and both must accept the same
  // arguments, since one list of specs feeds them.
  return {
      sync("initialize_app", initialize_app),
      sync("get_public_key", get_public_key),
      sync("ensure_signing_key_loaded", ensure_signing_key_loaded),
      sync("load_profile_data", load_profile_data),
      sync("save_profile_data", save_profile_data, Text{{"profileJson"}}),
      sync("load_local_record_cmd", load_local_record_cmd, Text{{"name"}}),
      sync("save_local_record_cmd", save_local_record_cmd, Text{{"name"}}, OptText{{"value"}}),
      sync("save_upload", save_upload, Upload{{"args"}}),
      sync("export_profile_pdf_cmd", export_profile_pdf_cmd),
      sync("open_profile_pdf_cmd", open_profile_pdf_cmd),
      sync("print_profile_sections_cmd", print_profile_sections_cmd, TextArray{{"sections"}}),
      sync("get_data_dir_cmd", get_data_dir_cmd),
      sync("open_data_dir_cmd", open_data_dir_cmd),
      sync("export_profile_csv_cmd", export_profile_csv_cmd),
      sync("open_profile_csv_cmd", open_profile_csv_cmd),
      sync("maybe_snapshot_profile_cmd", maybe_snapshot_profile_cmd, OptI64{{"stableDays"}}),
      sync("list_files_cmd", list_files_cmd, OptI64{{"folderId"}}, OptI64{{"limit"}}),
      sync("create_folder_cmd", create_folder_cmd, Text{{"name"}}, OptI64{{"parentId"}}, OptText{{"category"}}),
      sync("rename_folder_cmd", rename_folder_cmd, I64{{"folderId"}}, Text{{"name"}}),
      sync("delete_folder_cmd", delete_folder_cmd, I64{{"folderId"}}),
      sync("list_folders_cmd", list_folders_cmd),
      sync("move_file_cmd", move_file_cmd, I64{{"fileId"}}, OptI64{{"folderId"}}),
      sync("delete_file_cmd", delete_file_cmd, I64{{"fileId"}}),
      sync("rename_files_cmd", rename_files_cmd, FileRenames{{"renames"}}),
      sync("update_file_metadata_cmd", update_file_metadata_cmd, I64{{"fileId"}}, Text{{"metadata"}}),
      make_bytes_command("read_file_bytes_cmd", K::Sync, read_file_bytes_cmd, I64{{"fileId"}}),
      sync("open_file_in_system_cmd", open_file_in_system_cmd, I64{{"fileId"}}),
      sync("set_folder_shares_cmd", set_folder_shares_cmd, I64{{"folderId"}}, Shares{{"shares"}}),
      sync("list_folder_shares_cmd", list_folder_shares_cmd, I64{{"folderId"}}),
      sync("ensure_category_folder_cmd", ensure_category_folder_cmd, Text{{"category"}}, Text{{"defaultName"}}),
      sync("check_biometric_availability", check_biometric_availability),
      sync("delete_credential", delete_credential, Text{{"service"}}, Text{{"account"}}),
      sync("get_credential", get_credential, Text{{"service"}}, Text{{"account"}}),
      sync("store_credential", store_credential, Text{{"service"}}, Text{{"account"}}, Text{{"password"}}),
      async("check_mobile_connection", check_mobile_connection),
      async("prepare_profile_sync", prepare_profile_sync),
      async("terminate_transfer_session", terminate_transfer_session, Text{{"sessionId"}}),
      async("send_transfer_data", send_transfer_data, Text{{"sessionId"}}, Text{{"encryptedMessageJson"}}),
      async("receive_mobile_message", receive_mobile_message, Text{{"sessionId"}}, Text{{"encryptedMessageJson"}}),
      async("encrypt_dek_for_sharing", encrypt_dek_for_sharing, Text{{"encryptedDek"}}, Text{{"dekNonce"}}, Text{{"recipientPublicKey"}}),
      async("encrypt_section_with_existing_dek", encrypt_section_with_existing_dek, Text{{"sectionData"}}, Text{{"encryptedDek"}}, Text{{"dekNonce"}}),
      async("decrypt_suggestion", decrypt_suggestion, Text{{"encryptedSuggestion"}}, Text{{"nonce"}}, Text{{"encryptedDek"}},
            Text{{"dekNonce"}}),
      async("encrypt_section_for_storage", encrypt_section_for_storage, Text{{"sectionData"}}),
      async("initiate_secure_handshake", initiate_secure_handshake, Text{{"deviceId"}}),
      async("decrypt_cloud_sync_data", decrypt_cloud_sync_data, Text{{"dataType"}}, Text{{"encryptedData"}}, Text{{"nonce"}},
            Text{{"encryptedDek"}}, I32{{"version"}}),
      async("decrypt_shared_section", decrypt_shared_section, Text{{"encryptedData"}}, Text{{"nonce"}}, Text{{"encryptedDek"}},
            Text{{"ownerPublicKey"}}),
      async("encrypt_file_with_family_dek", encrypt_file_with_family_dek, Text{{"fileDataB64"}}, Text{{"wrappedDekB64"}}),
      async("encrypt_family_dek_with_device_key", encrypt_family_dek_with_device_key, Text{{"dekRawB64"}}),
      async("authenticate_biometric", authenticate_biometric, Text{{"message"}}),
      make_command_with_bytes_form("encrypt_document_for_cloud", K::Async, encrypt_document_for_cloud,
                                   encrypt_document_for_cloud_bytes, Bytes{{"fileBytes"}}),
      async("complete_secure_handshake", complete_secure_handshake, Text{{"responseJson"}}, OptText{{"expectedMobilePublicKeyB64"}}),
      async("decrypt_section_from_storage", decrypt_section_from_storage, Text{{"encryptedData"}}, Text{{"nonce"}}, Text{{"encryptedDek"}},
            Text{{"dekNonce"}}),
      async("decrypt_file_with_family_dek", decrypt_file_with_family_dek, Text{{"encryptedDataB64"}}, Text{{"nonceB64"}},
            Text{{"wrappedDekB64"}}),
      async("prepare_mobile_transfer", prepare_mobile_transfer, Text{{"sessionId"}}),
      async("encrypt_suggestion", encrypt_suggestion, Text{{"suggestionData"}}, Text{{"encryptedDek"}}, Text{{"ownerPublicKey"}}),
  };
}

// Calls itself for the fields of a record. The recursion ends one level down, because the record
// types in this table list only plain fields, whose record name is empty.
Json describe_args(const std::vector<ArgInfo>& args) {
  // An explicit array is needed because a default Json is null; with it, a command without
  // arguments prints [].
  Json out = Json::array();
  for (const ArgInfo& arg : args) {
    Json entry{{"key", arg.key}, {"type", arg.type}, {"optional", arg.optional}};
    // Plain arguments leave these two keys out altogether. The renames argument has type
    // "record[]", so it gains record "FileRename" and fields holding fileId (i64) and name (text).
    if (!arg.record.empty()) {
      entry["record"] = arg.record;
      entry["fields"] = describe_args(arg.fields);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

// The span points into the static vector, so callers may keep it after the call without copying
// the commands.
std::span<const Command> command_table() {
  // A function-local static is initialised once, on first use, even when several threads arrive
  // together. Being const, the vector never reallocates under a span already handed out.
  static const std::vector<Command> table = build_table();
  return table;
}

Json describe_command_table() {
  Json commands = Json::array();
  for (const Command& command : command_table()) {
    // The JSON library reads this list as an object because each inner pair starts with a string.
    // The ordered Json type then keeps name, kind and args in the order written.
    commands.push_back({{"name", command.name},
                        {"kind", command.kind == CommandKind::Sync ? "sync" : "async"},
                        {"args", describe_args(command.args)}});
  }
  // A single pair starting with a string also becomes an object, here with the one key commands.
  return Json{{"commands", std::move(commands)}};
}

}  // namespace quillory::commands
