/*
 * Maintains the folder rows and the list of shares attached to each folder. Creating or renaming a
 * folder, and replacing its shares, ends with a fresh read, so the caller receives what the
 * database holds and not an echo of its arguments. Rows become structs through map_folder and
 * map_share, which read columns by position and so depend on the column order of the queries here.
 */
#include "storage/folders.h"

#include "storage/time.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

// Callers append their own WHERE or ORDER BY. The column order is the one map_folder reads, so a
// new column has to be added in both places.
constexpr const char* kFolderColumns = "SELECT id, name, parent_id, category, created_at, updated_at FROM folders";

// Reads back one folder; "Query returned no rows" when it does not exist.
[[nodiscard]] std::expected<Folder, std::string> read_folder(Connection& conn, std::int64_t folder_id) {
  auto stmt = TRY(conn.prepare(std::string(kFolderColumns) + " WHERE id=?1"));
  stmt.bind(1, folder_id);
  auto row = TRY(stmt.step());
  if (!row) return std::unexpected(std::string(kNoRows));
  return map_folder(stmt);
}

// Drains a bound statement, turning each row into a T through `map`. No rows give an empty vector;
// the first failing step or row discards what was gathered and returns the error. T has to be
// named by the caller, since it cannot be deduced from the arguments.
template <class T, class Map>
[[nodiscard]] std::expected<std::vector<T>, std::string> collect(Statement& stmt, Map map) {
  std::vector<T> out;
  for (;;) {
    auto row = TRY(stmt.step());
    if (!row) return out;
    auto item = TRY(map(stmt));
    out.push_back(std::move(item));
  }
}

// Follows the column order of the query in list_folder_shares. None of the four values may be
// NULL.
[[nodiscard]] std::expected<FolderShare, std::string> map_share(const Statement& row) {
  FolderShare s;
  s.folder_id = TRY(row.int64(0));
  s.principal = TRY(row.text(1));
  s.permission = TRY(row.text(2));
  s.created_at = TRY(row.text(3));
  return s;
}

}  // namespace

// parent_id and category may be NULL, for a folder without a parent or a category; a NULL in
// another column is an error.
std::expected<Folder, std::string> map_folder(const Statement& row) {
  Folder f;
  f.id = TRY(row.int64(0));
  f.name = TRY(row.text(1));
  f.parent_id = TRY(row.opt_int64(2));
  f.category = TRY(row.opt_text(3));
  f.created_at = TRY(row.text(4));
  f.updated_at = TRY(row.text(5));
  return f;
}

std::expected<Folder, std::string> create_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                 const platform::Clock& clock, std::string_view name,
                                                 std::optional<std::int64_t> parent_id,
                                                 const std::optional<std::string>& category) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  const std::string now = now_iso_utc(clock);
  std::int64_t id = 0;
  {
    // ?4 appears twice, so created_at and updated_at of a new folder are exactly equal.
    auto stmt = TRY(conn.prepare(
        "INSERT INTO folders (name, parent_id, category, created_at, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?4)"));
    stmt.bind(1, name);
    stmt.bind(2, parent_id);
    stmt.bind(3, category);
    stmt.bind(4, std::string_view(now));
    TRY(stmt.run());
    // Read straight after the insert on the same connection, since a later insert there would
    // replace the value.
    id = conn.last_insert_rowid();
  }
  return read_folder(conn, id);
}

std::expected<Folder, std::string> rename_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                 const platform::Clock& clock, std::int64_t folder_id,
                                                 std::string_view name) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  {
    auto stmt = TRY(conn.prepare("UPDATE folders SET name=?1, updated_at=?2 WHERE id=?3"));
    stmt.bind(1, name);
    stmt.bind(2, std::string_view(now_iso_utc(clock)));
    stmt.bind(3, folder_id);
    TRY(stmt.run());
  }
  // An update that matches no row still succeeds, so this read is what reports an unknown id, as
  // "Query returned no rows".
  return read_folder(conn, folder_id);
}

std::expected<void, std::string> delete_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                               std::int64_t folder_id) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // Names only the folder's own row. What becomes of rows that refer to it is decided by the
  // tables' foreign-key rules, which can also make the delete fail. An unknown id deletes nothing
  // and succeeds.
  auto stmt = TRY(conn.prepare("DELETE FROM folders WHERE id=?1"));
  stmt.bind(1, folder_id);
  return stmt.run();
}

std::expected<std::vector<Folder>, std::string> list_folders(const paths::AppPaths& paths,
                                                             security::KeyCache& keys) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // NOCASE folds ASCII letters only: "alpha" sorts before "Beta", but accented capitals are not
  // matched with their small forms.
  auto stmt = TRY(conn.prepare(std::string(kFolderColumns) + " ORDER BY name COLLATE NOCASE"));
  return collect<Folder>(stmt, map_folder);
}

// Finds the folder by its category and not by its name, so a folder the user has renamed is still
// found and keeps its name. `default_name` matters only when no folder has the category yet.
std::expected<Folder, std::string> ensure_category_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                          const platform::Clock& clock, std::string_view category,
                                                          std::string_view default_name) {
  {
    // The inner block closes this connection before create_folder opens its own.
    auto conn = TRY(open_cipher_conn(paths.db_path, keys));
    auto stmt = TRY(conn.prepare(std::string(kFolderColumns) + " WHERE category=?1 LIMIT 1"));
    stmt.bind(1, category);
    auto row = TRY(stmt.step());
    if (row) return map_folder(stmt);
  }
  // The new folder gets no parent and carries the category, which is how the next call finds it.
  return create_folder(paths, keys, clock, default_name, std::nullopt, std::string(category));
}

// Replaces the whole list rather than merging: shares not in `shares` are gone afterwards, and an
// empty vector removes them all.
std::expected<std::vector<FolderShare>, std::string> set_folder_shares(
    const paths::AppPaths& paths, security::KeyCache& keys, const platform::Clock& clock, std::int64_t folder_id,
    const std::vector<std::pair<std::string, std::string>>& shares) {
  {
    auto conn = TRY(open_cipher_conn(paths.db_path, keys));
    // Any failure below drops `tx` uncommitted, which rolls the whole
    // replacement back and keeps the previous list.
    auto tx = TRY(Transaction::begin(conn, "BEGIN DEFERRED"));
    {
      auto clear = TRY(conn.prepare("DELETE FROM folder_shares WHERE folder_id=?1"));
      clear.bind(1, folder_id);
      TRY(clear.run());
    }
    // Taken once, so all shares written by one call carry the same time. Shares that were already
    // there get it too, because they are deleted and inserted again.
    const std::string now = now_iso_utc(clock);
    for (const auto& [principal, permission] : shares) {
      auto insert = TRY(conn.prepare(
          "INSERT INTO folder_shares (folder_id, principal, permission, created_at) VALUES (?1, ?2, ?3, ?4)"));
      insert.bind(1, folder_id);
      insert.bind(2, std::string_view(principal));
      insert.bind(3, std::string_view(permission));
      insert.bind(4, std::string_view(now));
      TRY(insert.run());
    }
    // Has to come before the list is read back: that read uses another connection, which sees only
    // committed rows.
    TRY(tx.commit());
  }
  return list_folder_shares(paths, keys, folder_id);
}

std::expected<std::vector<FolderShare>, std::string> list_folder_shares(const paths::AppPaths& paths,
                                                                        security::KeyCache& keys,
                                                                        std::int64_t folder_id) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  auto stmt = TRY(conn.prepare(
      "SELECT folder_id, principal, permission, created_at FROM folder_shares WHERE folder_id=?1 "
      "ORDER BY principal COLLATE NOCASE"));
  stmt.bind(1, folder_id);
  // A folder without shares and an unknown folder id both give an empty list, not an error.
  return collect<FolderShare>(stmt, map_share);
}

}  // namespace quillory::storage
