// Command bodies of the application core (data folder, opening files) and
// the export commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command.h"
#include "paths/resolver.h"

namespace quillory::commands {

[[nodiscard]] Reply initialize_app(CommandContext& ctx);
[[nodiscard]] Reply get_data_dir_cmd(CommandContext& ctx);
[[nodiscard]] Reply open_data_dir_cmd(CommandContext& ctx);
[[nodiscard]] Reply open_file_in_system_cmd(CommandContext& ctx, std::int64_t file_id);

[[nodiscard]] Reply export_profile_pdf_cmd(CommandContext& ctx);
[[nodiscard]] Reply open_profile_pdf_cmd(CommandContext& ctx);
[[nodiscard]] Reply print_profile_sections_cmd(CommandContext& ctx, std::vector<std::string> sections);
[[nodiscard]] Reply export_profile_csv_cmd(CommandContext& ctx);
[[nodiscard]] Reply open_profile_csv_cmd(CommandContext& ctx);

// The private folder that receives decrypted copies of stored files for
// opening, as the resolver names it. Created 0700; an existing one must be a
// real folder owned by this user and closed to everyone else.
[[nodiscard]] std::expected<std::filesystem::path, std::string> opened_files_dir(
    const paths::AppPathsResolver& app_paths);

}  // namespace quillory::commands
