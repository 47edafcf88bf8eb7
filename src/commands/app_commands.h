// Command bodies of the application core (data folder, opening files) and
// the export commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command.h"

namespace quillory::commands {

Reply initialize_app(CommandContext& ctx);
Reply get_data_dir_cmd(CommandContext& ctx);
Reply open_data_dir_cmd(CommandContext& ctx);
Reply open_file_in_system_cmd(CommandContext& ctx, std::int64_t file_id);

Reply export_profile_pdf_cmd(CommandContext& ctx);
Reply open_profile_pdf_cmd(CommandContext& ctx);
Reply print_profile_sections_cmd(CommandContext& ctx, std::vector<std::string> sections);
Reply export_profile_csv_cmd(CommandContext& ctx);
Reply open_profile_csv_cmd(CommandContext& ctx);

// The private folder that receives decrypted copies of stored files for
// opening: $XDG_RUNTIME_DIR/quillory-opened, else quillory-opened-<uid> in
// the temporary folder. Created 0700; an existing one must be a real folder
// owned by this user and closed to everyone else.
std::expected<std::filesystem::path, std::string> opened_files_dir();

}  // namespace quillory::commands
