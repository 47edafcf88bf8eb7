/*
 * Carries out the app's commands for start-up, the data folder, stored files and profile exports.
 * A command resolves the app paths first, does its work through the storage, PDF or CSV code, and
 * answers with JSON or an error text. The open variants run the same export as their plain
 * counterparts and then hand the written file to the desktop's opener. Stored files are opened as
 * a copy in a private folder, which is checked on every use.
 */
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
#include "util/result.h"

namespace quillory::commands {
namespace fs = std::filesystem;
namespace {

// The result is meant for answers and messages. Invalid UTF-8 is replaced, so it may no longer
// name the file, and file operations and the opener get the path itself.
std::string path_text(const fs::path& p) { return util::utf8_lossy(p.native()); }

// AppPaths with every folder of the layout in place.
[[nodiscard]] std::expected<paths::AppPaths, std::string> ensured_paths(CommandContext& ctx) {
  paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  TRY(paths.ensure_all());
  return paths;
}

// The path is answered only if the opener succeeded; otherwise its error is returned, although the
// file has already been written and stays.
[[nodiscard]] Reply open_and_answer(CommandContext& ctx, const fs::path& written) {
  const std::string text = path_text(written);
  TRY(ctx.opener.open(written.string()));
  return Json(text);
}

// The stored profile text for an export, read without the schema step.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> stored_profile(CommandContext& ctx,
                                                                                    const paths::AppPaths& paths) {
  return storage::load_profile_json(paths, ctx.keys);
}

// A null sections pointer selects the full export. A pointer to an empty list still selects the
// sections export, so the two cases are not interchangeable.
[[nodiscard]] std::expected<fs::path, std::string> write_pdf(CommandContext& ctx,
                                                             const std::vector<std::string>* sections) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  const std::optional<std::string> profile = TRY(stored_profile(ctx, paths));
  // The view borrows the text held by profile, which therefore has to live until the export call
  // returns. A missing profile is passed on as nullopt for the export to deal with.
  const std::optional<std::string_view> text = profile ? std::optional<std::string_view>(*profile) : std::nullopt;
  const util::SystemTime now = ctx.clock.wall();
  if (sections != nullptr) return pdf::export_profile_pdf_with_sections(paths, text, *sections, now);
  return pdf::export_profile_pdf(paths, text, now);
}

[[nodiscard]] std::expected<fs::path, std::string> write_csv(CommandContext& ctx) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  const std::optional<std::string> profile = TRY(stored_profile(ctx, paths));
  const std::optional<std::string_view> text = profile ? std::optional<std::string_view>(*profile) : std::nullopt;
  return export_csv::export_profile_csv(paths, text);
}

// The file name for the opened copy: the part of the stored name after its
// last "/". Names that would leave the folder or name no file are refused.
[[nodiscard]] std::expected<std::string, std::string> opened_copy_name(const std::string& original_name) {
  const std::size_t slash = original_name.rfind('/');
  // "scans/id.pdf" becomes "id.pdf", while "scans/" leaves an empty name, which is refused below.
  // A zero byte is refused too, because system calls would cut the name there.
  std::string name = slash == std::string::npos ? original_name : original_name.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
    return std::unexpected("cannot open a stored file whose name is not a usable file name: \"" +
                           util::utf8_lossy(original_name) + "\"");
  }
  return name;
}

}  // namespace

std::expected<fs::path, std::string> opened_files_dir(const paths::AppPathsResolver& app_paths) {
  const fs::path dir = app_paths.opened_files_dir();
  // An existing entry is accepted at this point, since the folder may remain from an earlier call.
  // The checks below decide whether it can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(util::os_error_text(errno));
  struct stat st{};
  // lstat does not follow links, so a symbolic link at this path is seen as a link and fails the
  // directory test, even if it points to a suitable folder.
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(util::os_error_text(errno));
  // The mask 077 covers all group and other permission bits: mode 0755 leaves 055 and is refused,
  // mode 0700 leaves 0. The owner is compared as well, because mkdir's mode says nothing about a
  // folder that already existed.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return std::unexpected("the folder for opened files is not private to this user: " + path_text(dir));
  }
  return dir;
}

Reply initialize_app(CommandContext& ctx) {
  // The folders are put in place before the public key is read, and a failure of either step ends
  // the command without a partial answer.
  const paths::AppPaths paths = TRY(ensured_paths(ctx));
  const std::string key = TRY(security::read_public_key_b64(paths));
  Json info = Json::object();
  info["data_dir"] = path_text(paths.data_dir);
  info["public_key_b64"] = key;
  return info;
}

Reply get_data_dir_cmd(CommandContext& ctx) {
  const paths::AppPaths paths = TRY(ensured_paths(ctx));
  return Json(path_text(paths.data_dir));
}

Reply open_data_dir_cmd(CommandContext& ctx) {
  const paths::AppPaths paths = TRY(ensured_paths(ctx));
  return open_and_answer(ctx, paths.data_dir);
}

Reply open_file_in_system_cmd(CommandContext& ctx, std::int64_t file_id) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  auto file = TRY(storage::read_file_with_name(paths, ctx.keys, file_id));
  // A failed read has already returned its own error text; an empty optional means that the read
  // worked but found no file for this id.
  if (!file) return std::unexpected("File not found");
  // Name and folder are both settled before anything is written, so a refused name or folder
  // leaves no copy behind.
  const std::string name = TRY(opened_copy_name(file->original_name));
  const fs::path dir = TRY(opened_files_dir(ctx.app_paths));
  const fs::path target = dir / name;
  // Written beside the old copy and renamed over it: a link planted at the
  // name is replaced, never followed.
  TRY(util::write_file_atomically(target, file->bytes.span(), 0600));
  TRY(ctx.opener.open(target.string()));
  return Json(nullptr);
}

Reply export_profile_pdf_cmd(CommandContext& ctx) {
  const fs::path written = TRY(write_pdf(ctx, nullptr));
  return Json(path_text(written));
}

Reply open_profile_pdf_cmd(CommandContext& ctx) {
  const fs::path written = TRY(write_pdf(ctx, nullptr));
  return open_and_answer(ctx, written);
}

Reply print_profile_sections_cmd(CommandContext& ctx, std::vector<std::string> sections) {
  // sections is this function's own copy, so the pointer stays valid for the whole export call.
  const fs::path written = TRY(write_pdf(ctx, &sections));
  return open_and_answer(ctx, written);
}

Reply export_profile_csv_cmd(CommandContext& ctx) {
  const fs::path written = TRY(write_csv(ctx));
  return Json(path_text(written));
}

Reply open_profile_csv_cmd(CommandContext& ctx) {
  const fs::path written = TRY(write_csv(ctx));
  return open_and_answer(ctx, written);
}

}  // namespace quillory::commands
