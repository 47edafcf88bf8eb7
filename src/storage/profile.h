// The schema step and the profile document.
//
// The database holds the whole Information Profile as one JSON text in the
// single row (id 1) of `profile`, stored exactly as received and never
// validated. Each function opens its own connection on `paths.db_path` and
// closes it before returning.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "paths/app_paths.h"
#include "platform/clock.h"

namespace quillory::security {
class KeyCache;
}

namespace quillory::storage {

// Creates the tables (the five of the document index and the profile, and
// `local_records`) and their indexes when missing, adds the `files`
// columns `folder_id` and `metadata` to older databases, and creates the
// profile row "{}" when there is none. Creating the row and writing its two
// stamps (`last_profile_change_at` = now, `last_snapshot_at` = "") is one
// transaction. Index and column-upgrade failures are ignored (two folders
// sharing a category, for one, keep the category index from being built);
// any other failure stops the step and is returned.
[[nodiscard]] std::expected<void, std::string> ensure_database(const paths::AppPaths& paths, security::KeyCache& keys,
                                                               const platform::Clock& clock);

// The stored profile text, or nothing when there is no profile row. Reads
// only; fails with "no such table: profile" before the schema step has run.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> load_profile_json(const paths::AppPaths& paths,
                                                                                       security::KeyCache& keys);

// Replaces the profile text and stamps `last_profile_change_at`, both in one
// transaction: a failure or a crash leaves the old text and the old stamp.
[[nodiscard]] std::expected<void, std::string> save_profile_json(const paths::AppPaths& paths, security::KeyCache& keys,
                                                                 const platform::Clock& clock,
                                                                 std::string_view profile_json);

}  // namespace quillory::storage
