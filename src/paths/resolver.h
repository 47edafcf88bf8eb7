// AppPathsResolver: where the data folder is, asked afresh by every command
// that touches it. resolve() builds a new AppPaths on each call and nothing
// keeps it, so a command always sees the folder as the environment names it
// now. The host chooses the implementation when it builds CoreServices:
// SystemAppPathsResolver reads the process environment, FixedAppPathsResolver
// answers one folder (tests, tools). Both are safe from several threads.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "paths/app_paths.h"

namespace quillory::paths {

class AppPathsResolver {
 public:
  virtual ~AppPathsResolver() = default;

  // A fresh AppPaths, or "failed to resolve app data dir". Touches no file.
  [[nodiscard]] virtual std::expected<AppPaths, std::string> resolve() const = 0;

  // The private folder that receives decrypted copies of stored files to be
  // opened in another program (it may not exist yet; the caller creates it).
  virtual std::filesystem::path opened_files_dir() const = 0;
};

// What the data folder is found from: the environment variables
// XDG_DATA_HOME and HOME and the home folder of the user database; each
// empty when unset.
struct DataFolderSources {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> user_database_home;
};

// The data folder: $XDG_DATA_HOME/Quillory when that is absolute, else
// <home>/.local/share/Quillory with $HOME when absolute, else the user
// database's home; nothing when no absolute home is known.
std::optional<std::filesystem::path> data_dir_from(const DataFolderSources& sources);

// The folder for opened copies: quillory-opened in $XDG_RUNTIME_DIR when that
// is absolute, else quillory-opened-<uid> in `temp_dir`.
std::filesystem::path opened_files_dir_from(const std::optional<std::string>& xdg_runtime_dir,
                                            const std::filesystem::path& temp_dir, unsigned uid);

// Reads the process environment and the user database on every call.
class SystemAppPathsResolver final : public AppPathsResolver {
 public:
  [[nodiscard]] std::expected<AppPaths, std::string> resolve() const override;
  std::filesystem::path opened_files_dir() const override;
};

// One data folder and one folder for opened copies, fixed when built.
// Without a data folder every resolve() fails as an unknown home does.
class FixedAppPathsResolver final : public AppPathsResolver {
 public:
  FixedAppPathsResolver(std::optional<std::filesystem::path> data_dir, std::filesystem::path opened_files_dir)
      : data_dir_(std::move(data_dir)), opened_files_dir_(std::move(opened_files_dir)) {}

  [[nodiscard]] std::expected<AppPaths, std::string> resolve() const override;
  std::filesystem::path opened_files_dir() const override { return opened_files_dir_; }

 private:
  std::optional<std::filesystem::path> data_dir_;
  std::filesystem::path opened_files_dir_;
};

}  // namespace quillory::paths
