// AppPaths: every fixed path of the per-user data folder, and the only place
// where these names are spelled.
//
// Where the data folder itself is, is the resolver's business (see
// paths/resolver.h). Building an AppPaths touches no file; each command has
// the resolver build its own and drops it when done.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quillory::paths {

struct AppPaths {
  std::filesystem::path data_dir;
  std::filesystem::path db_dir;
  std::filesystem::path db_path;
  std::filesystem::path keys_dir;
  std::filesystem::path public_key_path;
  std::filesystem::path private_key_path;
  std::filesystem::path exports_dir;
  std::filesystem::path profile_pdf_path;
  std::filesystem::path uploads_dir;
  std::filesystem::path documents_dir;
  std::filesystem::path images_dir;
  std::filesystem::path backups_dir;
  std::filesystem::path logs_dir;
  // Reserved: computed, never opened.
  std::filesystem::path log_path;

  // The layout under a given data folder.
  static AppPaths under(const std::filesystem::path& data_dir);

  // Creates the nine folders in layout order, stopping at the first failure.
  [[nodiscard]] std::expected<void, std::string> ensure_all() const;

  // Creates `dir` and its missing parents with mode 0700. Anything already
  // at the path (even a plain file) counts as present and is left alone.
  [[nodiscard]] static std::expected<void, std::string> ensure_dir(const std::filesystem::path& dir);
};

inline constexpr const char* kResolveDataDirError = "failed to resolve app data dir";

}  // namespace quillory::paths
