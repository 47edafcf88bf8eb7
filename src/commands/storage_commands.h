// Command bodies of the encrypted database, the profile document, snapshots,
// the file store, folders and folder shares. Each builds AppPaths (its
// failure answers "failed to resolve app data dir"), calls one storage
// function and turns its result into the reply; a storage error is the
// reply text unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"

namespace quillory::commands {

// The stable period maybe_snapshot_profile_cmd uses when `stableDays` is none.
inline constexpr std::int64_t kDefaultStableDays = 3;

[[nodiscard]] Reply load_profile_data(CommandContext& ctx);
[[nodiscard]] Reply save_profile_data(CommandContext& ctx, std::string profile_json);
// The web interface's records kept beside the profile (storage/local_records.h):
// the text stored under `name`, or null; and replacing it (null removes it).
// An unknown name is refused before the database is touched; otherwise both
// run the schema step first, as the profile commands do.
[[nodiscard]] Reply load_local_record_cmd(CommandContext& ctx, std::string name);
[[nodiscard]] Reply save_local_record_cmd(CommandContext& ctx, std::string name, std::optional<std::string> value);
[[nodiscard]] Reply maybe_snapshot_profile_cmd(CommandContext& ctx, std::optional<std::int64_t> stable_days);

[[nodiscard]] Reply save_upload(CommandContext& ctx, SaveUploadArgs args);
[[nodiscard]] Reply list_files_cmd(CommandContext& ctx, std::optional<std::int64_t> folder_id,
                                   std::optional<std::int64_t> limit);
// The file's plaintext, into the host's buffer (as JSON: its base64 text).
[[nodiscard]] BytesReply read_file_bytes_cmd(CommandContext& ctx, const util::ByteBuffer& buffer, std::int64_t file_id);
[[nodiscard]] Reply move_file_cmd(CommandContext& ctx, std::int64_t file_id, std::optional<std::int64_t> folder_id);
[[nodiscard]] Reply delete_file_cmd(CommandContext& ctx, std::int64_t file_id);
// Gives stored files the names the user sees, all in one transaction or none.
[[nodiscard]] Reply rename_files_cmd(CommandContext& ctx, std::vector<FileRenameArg> renames);
[[nodiscard]] Reply update_file_metadata_cmd(CommandContext& ctx, std::int64_t file_id, std::string metadata);

[[nodiscard]] Reply create_folder_cmd(CommandContext& ctx, std::string name, std::optional<std::int64_t> parent_id,
                                      std::optional<std::string> category);
[[nodiscard]] Reply rename_folder_cmd(CommandContext& ctx, std::int64_t folder_id, std::string name);
[[nodiscard]] Reply delete_folder_cmd(CommandContext& ctx, std::int64_t folder_id);
[[nodiscard]] Reply list_folders_cmd(CommandContext& ctx);
[[nodiscard]] Reply ensure_category_folder_cmd(CommandContext& ctx, std::string category, std::string default_name);
[[nodiscard]] Reply set_folder_shares_cmd(CommandContext& ctx, std::int64_t folder_id,
                                          std::vector<SharePrincipal> shares);
[[nodiscard]] Reply list_folder_shares_cmd(CommandContext& ctx, std::int64_t folder_id);

}  // namespace quillory::commands
