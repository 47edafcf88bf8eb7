#include "paths/app_paths.h"
#include "util/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillory::paths {
namespace fs = std::filesystem;
namespace {

bool is_dir(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

AppPaths AppPaths::under(const fs::path& data_dir) {
  AppPaths p;
  p.data_dir = data_dir;
  p.db_dir = data_dir / "database";
  p.db_path = p.db_dir / "user_data.db";
  p.keys_dir = data_dir / "keys";
  p.public_key_path = p.keys_dir / "public_key.bin";
  p.private_key_path = p.keys_dir / "encrypted_private_key.bin";
  p.exports_dir = data_dir / "exports";
  p.profile_pdf_path = p.exports_dir / "information_profile.pdf";
  p.uploads_dir = data_dir / "uploads";
  p.documents_dir = p.uploads_dir / "documents";
  p.images_dir = p.uploads_dir / "images";
  p.backups_dir = data_dir / "backups";
  p.logs_dir = data_dir / "logs";
  p.log_path = p.logs_dir / "app.log";
  return p;
}

std::expected<void, std::string> AppPaths::ensure_all() const {
  for (const fs::path* dir : {&data_dir, &db_dir, &keys_dir, &exports_dir, &uploads_dir, &documents_dir,
                              &images_dir, &backups_dir, &logs_dir}) {
    auto made = ensure_dir(*dir);
    if (!made) return made;
  }
  return {};
}

std::expected<void, std::string> AppPaths::ensure_dir(const fs::path& dir) {
  struct stat st{};
  if (::stat(dir.c_str(), &st) == 0) return {};
  // Create each missing component from the top with 0700: these folders hold
  // keys, decrypted exports and uploads, so nobody else may list or enter them.
  fs::path partial;
  for (const fs::path& part : dir) {
    partial /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    const int err = errno;
    // Something already there: fine for a folder; anything else in the middle
    // of the path makes the next step fail with the telling error.
    if (err == EEXIST && (is_dir(partial) || partial != dir)) continue;
    return std::unexpected(util::os_error_text(err));
  }
  return {};
}

}  // namespace quillory::paths
