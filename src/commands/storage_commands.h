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

Reply load_profile_data(CommandContext& ctx);
Reply save_profile_data(CommandContext& ctx, std::string profile_json);
Reply maybe_snapshot_profile_cmd(CommandContext& ctx, std::optional<std::int64_t> stable_days);

Reply save_upload(CommandContext& ctx, SaveUploadArgs args);
Reply list_files_cmd(CommandContext& ctx, std::optional<std::int64_t> folder_id, std::optional<std::int64_t> limit);
// The file's plaintext, into the host's buffer (as JSON: its base64 text).
BytesReply read_file_bytes_cmd(CommandContext& ctx, const ByteBuffer& buffer, std::int64_t file_id);
Reply move_file_cmd(CommandContext& ctx, std::int64_t file_id, std::optional<std::int64_t> folder_id);
Reply delete_file_cmd(CommandContext& ctx, std::int64_t file_id);
Reply update_file_metadata_cmd(CommandContext& ctx, std::int64_t file_id, std::string metadata);

Reply create_folder_cmd(CommandContext& ctx, std::string name, std::optional<std::int64_t> parent_id,
                        std::optional<std::string> category);
Reply rename_folder_cmd(CommandContext& ctx, std::int64_t folder_id, std::string name);
Reply delete_folder_cmd(CommandContext& ctx, std::int64_t folder_id);
Reply list_folders_cmd(CommandContext& ctx);
Reply ensure_category_folder_cmd(CommandContext& ctx, std::string category, std::string default_name);
Reply set_folder_shares_cmd(CommandContext& ctx, std::int64_t folder_id, std::vector<SharePrincipal> shares);
Reply list_folder_shares_cmd(CommandContext& ctx, std::int64_t folder_id);

}  // namespace quillory::commands
