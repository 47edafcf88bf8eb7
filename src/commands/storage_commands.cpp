/*
 * Carries out the profile, record, file and folder commands by passing their arguments to the
 * storage functions. Most run as a lambda inside with_paths, which supplies the folder paths, and
 * finish in to_reply, which maps the storage result to JSON. The profile and local-record commands
 * run ensure_database before their storage call; the others go to it directly. Nothing is cached
 * here: paths are resolved again for each command, and keys and clock come from ctx.
 */
#include "commands/storage_commands.h"

#include <utility>

#include "paths/app_paths.h"
#include "security/keys.h"
#include "storage/file_store.h"
#include "storage/folders.h"
#include "storage/local_records.h"
#include "storage/profile.h"
#include "storage/snapshot.h"
#include "util/base64.h"
#include "util/result.h"
#include "util/secret_bytes.h"

namespace quillory::commands {
namespace {

// Has the resolver build AppPaths and runs `step` with it; a failure of
// either is the reply.
template <class Step>
[[nodiscard]] Reply with_paths(CommandContext& ctx, Step step) {
  // Lives until the step has returned, so a step may use the reference but must not keep it.
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  // The step runs before the command returns, which is what lets the lambdas below capture their
  // arguments by reference.
  return step(paths);
}

// Turns a storage result into the reply: null for nothing, JSON otherwise.
template <class T>
[[nodiscard]] Reply to_reply(std::expected<T, std::string>&& result) {
  // A void result has no value to build JSON from, so only its error is passed on and success
  // becomes null.
  if constexpr (std::is_void_v<T>) {
    TRY(std::move(result));
    return Json(nullptr);
  } else {
    // Json must be constructible from T; a storage function that returns a new record type needs
    // such a conversion before it can be used here.
    return Json(TRY(std::move(result)));
  }
}

}  // namespace

Reply load_profile_data(CommandContext& ctx) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) -> Reply {
    // Must come before the load. If it fails, its error is the reply and the profile is not read.
    TRY(storage::ensure_database(paths, ctx.keys, ctx.clock));
    auto text = TRY(storage::load_profile_json(paths, ctx.keys));
    // No stored profile is a success with null, which the caller can tell apart from an error.
    return text ? Json(std::move(*text)) : Json(nullptr);
  });
}

Reply save_profile_data(CommandContext& ctx, std::string profile_json) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) -> Reply {
    TRY(storage::ensure_database(paths, ctx.keys, ctx.clock));
    return to_reply(storage::save_profile_json(paths, ctx.keys, ctx.clock, profile_json));
  });
}

Reply load_local_record_cmd(CommandContext& ctx, std::string name) {
  // An unknown name is answered before the data folder is touched.
  TRY(storage::check_local_record_name(name));
  return with_paths(ctx, [&](const paths::AppPaths& paths) -> Reply {
    TRY(storage::ensure_database(paths, ctx.keys, ctx.clock));
    auto text = TRY(storage::load_local_record(paths, ctx.keys, name));
    return text ? Json(std::move(*text)) : Json(nullptr);
  });
}

Reply save_local_record_cmd(CommandContext& ctx, std::string name, std::optional<std::string> value) {
  // Stands outside with_paths, so a refused name reaches neither the path resolver nor the schema
  // step.
  TRY(storage::check_local_record_name(name));
  return with_paths(ctx, [&](const paths::AppPaths& paths) -> Reply {
    TRY(storage::ensure_database(paths, ctx.keys, ctx.clock));
    return to_reply(storage::save_local_record(paths, ctx.keys, name, value));
  });
}

// Only a missing stable_days is replaced by the default: none becomes 3, while an explicit 0 is
// passed on as 0. The answer is null when storage reports that no snapshot was taken.
Reply maybe_snapshot_profile_cmd(CommandContext& ctx, std::optional<std::int64_t> stable_days) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) -> Reply {
    auto taken =
        TRY(storage::maybe_snapshot_profile(paths, ctx.keys, ctx.clock, stable_days.value_or(kDefaultStableDays)));
    return taken ? Json(std::move(*taken)) : Json(nullptr);
  });
}

Reply save_upload(CommandContext& ctx, SaveUploadArgs args) {
  // The document's plaintext is wiped by its buffer once the last user lets go.
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    // The span views the buffer held by args, which belongs to this command and therefore outlives
    // the storage call.
    return to_reply(storage::save_upload_bytes(paths, ctx.keys, ctx.clock, args.file_bytes.span(), args.file_name,
                                               args.kind, args.mime, args.folder_id));
  });
}

Reply list_files_cmd(CommandContext& ctx, std::optional<std::int64_t> folder_id, std::optional<std::int64_t> limit) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::list_files(paths, ctx.keys, folder_id, limit));
  });
}

// Does not use with_paths, because that answers a JSON Reply while this returns a BytesReply. The
// paths are resolved by hand and the storage function fills the caller's buffer directly.
BytesReply read_file_bytes_cmd(CommandContext& ctx, const util::ByteBuffer& buffer, std::int64_t file_id) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  return storage::read_file_into(paths, ctx.keys, file_id, buffer);
}

// A missing folder_id is passed on as none; it is not turned into an id such as 0, so storage can
// tell the two apart.
Reply move_file_cmd(CommandContext& ctx, std::int64_t file_id, std::optional<std::int64_t> folder_id) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::move_file(paths, ctx.keys, file_id, folder_id));
  });
}

Reply delete_file_cmd(CommandContext& ctx, std::int64_t file_id) {
  return with_paths(
      ctx, [&](const paths::AppPaths& paths) { return to_reply(storage::delete_file(paths, ctx.keys, file_id)); });
}

// Hands the whole list to storage in a single call. Renaming in a loop here would lose the
// all-or-nothing result, since a failure halfway would leave the earlier names changed.
Reply rename_files_cmd(CommandContext& ctx, std::vector<FileRenameArg> renames) {
  std::vector<storage::FileRename> batch;
  batch.reserve(renames.size());
  // Moves each name out of the argument, so renames must not be read after this loop. Order and
  // repeated ids are kept as given.
  for (FileRenameArg& rename : renames) batch.push_back({rename.file_id, std::move(rename.name)});
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::rename_files(paths, ctx.keys, batch));
  });
}

// The metadata text is not parsed or checked at this level; whatever storage says about it is the
// reply.
Reply update_file_metadata_cmd(CommandContext& ctx, std::int64_t file_id, std::string metadata) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::update_file_metadata(paths, ctx.keys, file_id, metadata));
  });
}

Reply create_folder_cmd(CommandContext& ctx, std::string name, std::optional<std::int64_t> parent_id,
                        std::optional<std::string> category) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::create_folder(paths, ctx.keys, ctx.clock, name, parent_id, category));
  });
}

Reply rename_folder_cmd(CommandContext& ctx, std::int64_t folder_id, std::string name) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::rename_folder(paths, ctx.keys, ctx.clock, folder_id, name));
  });
}

Reply delete_folder_cmd(CommandContext& ctx, std::int64_t folder_id) {
  return with_paths(
      ctx, [&](const paths::AppPaths& paths) { return to_reply(storage::delete_folder(paths, ctx.keys, folder_id)); });
}

Reply list_folders_cmd(CommandContext& ctx) {
  return with_paths(ctx,
                    [&](const paths::AppPaths& paths) { return to_reply(storage::list_folders(paths, ctx.keys)); });
}

Reply ensure_category_folder_cmd(CommandContext& ctx, std::string category, std::string default_name) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::ensure_category_folder(paths, ctx.keys, ctx.clock, category, default_name));
  });
}

Reply set_folder_shares_cmd(CommandContext& ctx, std::int64_t folder_id, std::vector<SharePrincipal> shares) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    // The shares are emptied into the pairs, which works because with_paths runs this step at most
    // once.
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(shares.size());
    // Principal first, permission second. Both are strings, so swapping them would still compile.
    for (auto& s : shares) pairs.emplace_back(std::move(s.principal), std::move(s.permission));
    // An empty list is not treated as a special case; storage is called with no pairs.
    return to_reply(storage::set_folder_shares(paths, ctx.keys, ctx.clock, folder_id, pairs));
  });
}

Reply list_folder_shares_cmd(CommandContext& ctx, std::int64_t folder_id) {
  return with_paths(ctx, [&](const paths::AppPaths& paths) {
    return to_reply(storage::list_folder_shares(paths, ctx.keys, folder_id));
  });
}

}  // namespace quillory::commands
