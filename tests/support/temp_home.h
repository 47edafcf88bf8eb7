// TempHome: a fresh temporary folder used as HOME and XDG_DATA_HOME for the
// life of one test; restores the previous values and removes the folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quillory::testing {

class TempHome {
 public:
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    save("HOME");
    save("XDG_DATA_HOME");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / ".local" / "share").c_str(), 1);
  }
  ~TempHome() {
    restore("HOME", old_home_);
    restore("XDG_DATA_HOME", old_xdg_);
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / ".local" / "share" / "Quillory"; }

 private:
  void save(const char* name) {
    const char* v = std::getenv(name);
    (std::string(name) == "HOME" ? old_home_ : old_xdg_) = v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  }
  std::filesystem::path root_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_xdg_;
};

}  // namespace quillory::testing
