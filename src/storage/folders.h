// The folder tree and folder shares.
//
// Folders form a tree through `parent_id`; deleting a folder deletes its
// subfolders and the share rows of all of them, and is refused as a whole
// ("FOREIGN KEY constraint failed") while any of them still holds a file.
// A non-null category belongs to at most one folder. Neither names,
// categories, principals nor permissions are validated.
//
// None of these functions runs the schema step. Each opens and closes its
// own connection.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paths/app_paths.h"
#include "platform/clock.h"
#include "storage/connection.h"
#include "storage/records.h"

namespace quillory::security {
class KeyCache;
}

namespace quillory::storage {

// Creates a folder whose created_at and updated_at are the same time.
// Errors: "FOREIGN KEY constraint failed" (no such parent), the engine's
// "UNIQUE constraint failed: folders.category" (category already held).
[[nodiscard]] std::expected<Folder, std::string> create_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                               const platform::Clock& clock, std::string_view name,
                                                               std::optional<std::int64_t> parent_id,
                                                               const std::optional<std::string>& category);

// Renames a folder and moves its updated_at; "Query returned no rows" for an
// unknown id.
[[nodiscard]] std::expected<Folder, std::string> rename_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                               const platform::Clock& clock, std::int64_t folder_id,
                                                               std::string_view name);

// Deletes a folder with its subfolders and shares; an unknown id succeeds.
[[nodiscard]] std::expected<void, std::string> delete_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                             std::int64_t folder_id);

// Every folder of every level, ordered by name with ASCII case ignored.
[[nodiscard]] std::expected<std::vector<Folder>, std::string> list_folders(const paths::AppPaths& paths,
                                                                           security::KeyCache& keys);

// The folder of `category` (exact match), unchanged, or a new top-level
// folder named `default_name` with that category.
[[nodiscard]] std::expected<Folder, std::string> ensure_category_folder(const paths::AppPaths& paths,
                                                                        security::KeyCache& keys,
                                                                        const platform::Clock& clock,
                                                                        std::string_view category,
                                                                        std::string_view default_name);

// Replaces a folder's whole share list in one transaction; on any failure
// (no such folder, a principal twice) the previous list stays. Answers the
// new list.
[[nodiscard]] std::expected<std::vector<FolderShare>, std::string> set_folder_shares(
    const paths::AppPaths& paths, security::KeyCache& keys, const platform::Clock& clock, std::int64_t folder_id,
    const std::vector<std::pair<std::string, std::string>>& shares);

// The shares of a folder ordered by principal with ASCII case ignored; an
// unknown folder has none.
[[nodiscard]] std::expected<std::vector<FolderShare>, std::string> list_folder_shares(const paths::AppPaths& paths,
                                                                                      security::KeyCache& keys,
                                                                                      std::int64_t folder_id);

// Maps a row of columns id, name, parent_id, category, created_at,
// updated_at; a column of the wrong type fails the mapping.
[[nodiscard]] std::expected<Folder, std::string> map_folder(const Statement& row);

}  // namespace quillory::storage
