#include "commands/app_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "export_csv/profile_csv.h"
#include "paths/app_paths.h"
#include "pdf/profile_export.h"
#include "platform/opener.h"
#include "security/identity.h"
#include "storage/file_store.h"
#include "storage/profile.h"
#include "util/atomic_file.h"
#include "util/base64.h"
#include "util/utf8.h"
#include "util/file_io.h"

namespace quillory::commands {
namespace fs = std::filesystem;
namespace {

std::string path_text(const fs::path& p) { return util::utf8_lossy(p.native()); }

// AppPaths with every folder of the layout in place.
std::expected<paths::AppPaths, std::string> ensured_paths() {
  auto paths = paths::AppPaths::create();
  if (!paths) return paths;
  if (auto made = paths->ensure_all(); !made) return std::unexpected(made.error());
  return paths;
}

Reply open_and_answer(CommandContext& ctx, const fs::path& written) {
  const std::string text = path_text(written);
  if (auto opened = ctx.opener.open(written.string()); !opened) return std::unexpected(opened.error());
  return Json(text);
}

// The stored profile text for an export, read without the schema step.
std::expected<std::optional<std::string>, std::string> stored_profile(CommandContext& ctx,
                                                                      const paths::AppPaths& paths) {
  return storage::load_profile_json(paths, ctx.keys);
}

std::expected<fs::path, std::string> write_pdf(CommandContext& ctx, const paths::AppPaths& paths,
                                               const std::vector<std::string>* sections) {
  auto profile = stored_profile(ctx, paths);
  if (!profile) return std::unexpected(profile.error());
  const std::optional<std::string_view> text =
      *profile ? std::optional<std::string_view>(**profile) : std::nullopt;
  if (sections != nullptr) return pdf::export_profile_pdf_with_sections(paths, text, *sections);
  return pdf::export_profile_pdf(paths, text);
}

std::expected<fs::path, std::string> write_csv(CommandContext& ctx, const paths::AppPaths& paths) {
  auto profile = stored_profile(ctx, paths);
  if (!profile) return std::unexpected(profile.error());
  const std::optional<std::string_view> text =
      *profile ? std::optional<std::string_view>(**profile) : std::nullopt;
  return export_csv::export_profile_csv(paths, text);
}

// The file name for the opened copy: the part of the stored name after its
// last "/". Names that would leave the folder or name no file are refused.
std::expected<std::string, std::string> opened_copy_name(const std::string& original_name) {
  const std::size_t slash = original_name.rfind('/');
  std::string name = slash == std::string::npos ? original_name : original_name.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
    return std::unexpected("cannot open a stored file whose name is not a usable file name: \"" +
                           util::utf8_lossy(original_name) + "\"");
  }
  return name;
}

}  // namespace

std::expected<fs::path, std::string> opened_files_dir() {
  const std::string suffix = "quillory-opened";
  fs::path dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    dir = fs::path(runtime) / suffix;
  } else {
    std::error_code ec;
    dir = fs::temp_directory_path(ec) / (suffix + "-" + std::to_string(::getuid()));
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(util::os_error_text(errno));
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(util::os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return std::unexpected("the folder for opened files is not private to this user: " + path_text(dir));
  }
  return dir;
}

Reply initialize_app(CommandContext&) {
  auto paths = ensured_paths();
  if (!paths) return std::unexpected(paths.error());
  auto key = security::read_public_key_b64(*paths);
  if (!key) return std::unexpected(key.error());
  Json info = Json::object();
  info["data_dir"] = path_text(paths->data_dir);
  info["public_key_b64"] = *key;
  return info;
}

Reply get_data_dir_cmd(CommandContext&) {
  auto paths = ensured_paths();
  if (!paths) return std::unexpected(paths.error());
  return Json(path_text(paths->data_dir));
}

Reply open_data_dir_cmd(CommandContext& ctx) {
  auto paths = ensured_paths();
  if (!paths) return std::unexpected(paths.error());
  return open_and_answer(ctx, paths->data_dir);
}

Reply open_file_in_system_cmd(CommandContext& ctx, std::int64_t file_id) {
  auto paths = paths::AppPaths::create();
  if (!paths) return std::unexpected(paths.error());
  auto file = storage::read_file_with_name(*paths, ctx.keys, file_id);
  if (!file) return std::unexpected(file.error());
  if (!*file) return std::unexpected("File not found");
  auto name = opened_copy_name((*file)->original_name);
  if (!name) return std::unexpected(name.error());
  auto dir = opened_files_dir();
  if (!dir) return std::unexpected(dir.error());
  const fs::path target = *dir / *name;
  // Written beside the old copy and renamed over it: a link planted at the
  // name is replaced, never followed.
  if (auto written = util::write_file_atomically(target, (*file)->bytes.span(), 0600); !written) {
    return std::unexpected(written.error());
  }
  if (auto opened = ctx.opener.open(target.string()); !opened) return std::unexpected(opened.error());
  return Json(nullptr);
}

Reply export_profile_pdf_cmd(CommandContext& ctx) {
  auto paths = paths::AppPaths::create();
  if (!paths) return std::unexpected(paths.error());
  auto written = write_pdf(ctx, *paths, nullptr);
  if (!written) return std::unexpected(written.error());
  return Json(path_text(*written));
}

Reply open_profile_pdf_cmd(CommandContext& ctx) {
  auto paths = paths::AppPaths::create();
  if (!paths) return std::unexpected(paths.error());
  auto written = write_pdf(ctx, *paths, nullptr);
  if (!written) return std::unexpected(written.error());
  return open_and_answer(ctx, *written);
}

Reply print_profile_sections_cmd(CommandContext& ctx, std::vector<std::string> sections) {
  auto paths = paths::AppPaths::create();
  if (!paths) return std::unexpected(paths.error());
  auto written = write_pdf(ctx, *paths, &sections);
  if (!written) return std::unexpected(written.error());
  return open_and_answer(ctx, *written);
}

Reply export_profile_csv_cmd(CommandContext& ctx) {
  auto paths = paths::AppPaths::create();
  if (!paths) return std::unexpected(paths.error());
  auto written = write_csv(ctx, *paths);
  if (!written) return std::unexpected(written.error());
  return Json(path_text(*written));
}

Reply open_profile_csv_cmd(CommandContext& ctx) {
  auto paths = paths::AppPaths::create();
  if (!paths) return std::unexpected(paths.error());
  auto written = write_csv(ctx, *paths);
  if (!written) return std::unexpected(written.error());
  return open_and_answer(ctx, *written);
}

}  // namespace quillory::commands
