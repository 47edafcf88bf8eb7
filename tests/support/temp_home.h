// TempHome: a fresh temporary folder laid out like a home folder for the life
// of one test, removed afterwards. It does not touch the environment: code
// under test finds its data folder through the resolver the test hands it
// (resolver() below, or CoreFixture's).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "paths/resolver.h"

namespace quillory::testing {

class TempHome {
 public:
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / ".local" / "share" / "Quillory"; }
  std::filesystem::path opened_files_dir() const { return root_ / "run" / "quillory-opened"; }
  // The data folder's layout (no folder is created).
  paths::AppPaths paths() const { return paths::AppPaths::under(data_dir()); }
  // A resolver that answers this folder's data folder.
  paths::FixedAppPathsResolver resolver() const { return {data_dir(), opened_files_dir()}; }

 private:
  std::filesystem::path root_;
};

}  // namespace quillory::testing
