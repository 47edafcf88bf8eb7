/*
 * Picks the data folder and the folder for opened copies from the environment, with the user
 * database as a last resort. resolve() gathers the candidates, data_dir_from() takes the first
 * absolute one, and AppPaths::under() lays out the paths below it. The two choosing functions see
 * only their arguments, so their order of preference holds whatever the process environment says.
 */
#include "paths/resolver.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quillory::paths {
namespace fs = std::filesystem;
namespace {

// Unset, empty and relative values all count as not given, so a relative XDG_DATA_HOME falls
// through to HOME.
bool is_absolute(const std::optional<std::string>& path) { return path && !path->empty() && (*path)[0] == '/'; }

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> user_database_home() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // The strings in pw point into buf, so the home is copied out before buf is destroyed. A failed
  // lookup and a missing entry both give nothing.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr) {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> data_dir_from(const DataFolderSources& sources) {
  if (is_absolute(sources.xdg_data_home)) return fs::path(*sources.xdg_data_home) / "Quillory";
  for (const auto* home : {&sources.home, &sources.user_database_home}) {
    if (is_absolute(*home)) return fs::path(**home) / ".local" / "share" / "Quillory";
  }
  return std::nullopt;
}

fs::path opened_files_dir_from(const std::optional<std::string>& xdg_runtime_dir, const fs::path& temp_dir,
                               unsigned uid) {
  if (is_absolute(xdg_runtime_dir)) return fs::path(*xdg_runtime_dir) / "quillory-opened";
  // The user id keeps the folders of several users apart in a shared temporary folder.
  return temp_dir / ("quillory-opened-" + std::to_string(uid));
}

std::expected<AppPaths, std::string> SystemAppPathsResolver::resolve() const {
  DataFolderSources sources{environment("XDG_DATA_HOME"), environment("HOME"), std::nullopt};
  // The user database only when the environment names no home.
  if (!is_absolute(sources.xdg_data_home) && !is_absolute(sources.home))
    sources.user_database_home = user_database_home();
  const auto dir = data_dir_from(sources);
  if (!dir) return std::unexpected(kResolveDataDirError);
  return AppPaths::under(*dir);
}

fs::path SystemAppPathsResolver::opened_files_dir() const {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return opened_files_dir_from(environment("XDG_RUNTIME_DIR"), temp, ::getuid());
}

std::expected<AppPaths, std::string> FixedAppPathsResolver::resolve() const {
  if (!data_dir_) return std::unexpected(kResolveDataDirError);
  return AppPaths::under(*data_dir_);
}

}  // namespace quillory::paths
