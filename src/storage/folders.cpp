#include "storage/folders.h"

#include "storage/time.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

constexpr const char* kFolderColumns = "SELECT id, name, parent_id, category, created_at, updated_at FROM folders";

// Reads back one folder; "Query returned no rows" when it does not exist.
[[nodiscard]] std::expected<Folder, std::string> read_folder(Connection& conn, std::int64_t folder_id) {
  auto stmt = conn.prepare(std::string(kFolderColumns) + " WHERE id=?1");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, folder_id);
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(std::string(kNoRows));
  return map_folder(*stmt);
}

template <class T, class Map>
[[nodiscard]] std::expected<std::vector<T>, std::string> collect(Statement& stmt, Map map) {
  std::vector<T> out;
  for (;;) {
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    auto item = map(stmt);
    if (!item) return std::unexpected(item.error());
    out.push_back(std::move(*item));
  }
}

[[nodiscard]] std::expected<FolderShare, std::string> map_share(const Statement& row) {
  FolderShare s;
  auto folder = row.int64(0);
  if (!folder) return std::unexpected(folder.error());
  s.folder_id = *folder;
  auto principal = row.text(1);
  if (!principal) return std::unexpected(principal.error());
  s.principal = std::move(*principal);
  auto permission = row.text(2);
  if (!permission) return std::unexpected(permission.error());
  s.permission = std::move(*permission);
  auto created = row.text(3);
  if (!created) return std::unexpected(created.error());
  s.created_at = std::move(*created);
  return s;
}

}  // namespace

std::expected<Folder, std::string> map_folder(const Statement& row) {
  Folder f;
  auto id = row.int64(0);
  if (!id) return std::unexpected(id.error());
  f.id = *id;
  auto name = row.text(1);
  if (!name) return std::unexpected(name.error());
  f.name = std::move(*name);
  auto parent = row.opt_int64(2);
  if (!parent) return std::unexpected(parent.error());
  f.parent_id = *parent;
  auto category = row.opt_text(3);
  if (!category) return std::unexpected(category.error());
  f.category = std::move(*category);
  auto created = row.text(4);
  if (!created) return std::unexpected(created.error());
  f.created_at = std::move(*created);
  auto updated = row.text(5);
  if (!updated) return std::unexpected(updated.error());
  f.updated_at = std::move(*updated);
  return f;
}

std::expected<Folder, std::string> create_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                 const platform::Clock& clock, std::string_view name,
                                                 std::optional<std::int64_t> parent_id,
                                                 const std::optional<std::string>& category) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  const std::string now = now_iso_utc(clock);
  std::int64_t id = 0;
  {
    auto stmt = conn->prepare(
        "INSERT INTO folders (name, parent_id, category, created_at, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?4)");
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind(1, name);
    stmt->bind(2, parent_id);
    stmt->bind(3, category);
    stmt->bind(4, std::string_view(now));
    TRY(stmt->run());
    id = conn->last_insert_rowid();
  }
  return read_folder(*conn, id);
}

std::expected<Folder, std::string> rename_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                 const platform::Clock& clock, std::int64_t folder_id,
                                                 std::string_view name) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  {
    auto stmt = conn->prepare("UPDATE folders SET name=?1, updated_at=?2 WHERE id=?3");
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind(1, name);
    stmt->bind(2, std::string_view(now_iso_utc(clock)));
    stmt->bind(3, folder_id);
    TRY(stmt->run());
  }
  return read_folder(*conn, folder_id);
}

std::expected<void, std::string> delete_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                               std::int64_t folder_id) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare("DELETE FROM folders WHERE id=?1");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, folder_id);
  return stmt->run();
}

std::expected<std::vector<Folder>, std::string> list_folders(const paths::AppPaths& paths,
                                                             security::KeyCache& keys) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare(std::string(kFolderColumns) + " ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(stmt.error());
  return collect<Folder>(*stmt, map_folder);
}

std::expected<Folder, std::string> ensure_category_folder(const paths::AppPaths& paths, security::KeyCache& keys,
                                                          const platform::Clock& clock, std::string_view category,
                                                          std::string_view default_name) {
  {
    auto conn = open_cipher_conn(paths.db_path, keys);
    if (!conn) return std::unexpected(conn.error());
    auto stmt = conn->prepare(std::string(kFolderColumns) + " WHERE category=?1 LIMIT 1");
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind(1, category);
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (*row) return map_folder(*stmt);
  }
  return create_folder(paths, keys, clock, default_name, std::nullopt, std::string(category));
}

std::expected<std::vector<FolderShare>, std::string> set_folder_shares(
    const paths::AppPaths& paths, security::KeyCache& keys, const platform::Clock& clock, std::int64_t folder_id,
    const std::vector<std::pair<std::string, std::string>>& shares) {
  {
    auto conn = open_cipher_conn(paths.db_path, keys);
    if (!conn) return std::unexpected(conn.error());
    // Any failure below drops `tx` uncommitted, which rolls the whole
    // replacement back and keeps the previous list.
    auto tx = Transaction::begin(*conn, "BEGIN DEFERRED");
    if (!tx) return std::unexpected(tx.error());
    {
      auto clear = conn->prepare("DELETE FROM folder_shares WHERE folder_id=?1");
      if (!clear) return std::unexpected(clear.error());
      clear->bind(1, folder_id);
      TRY(clear->run());
    }
    const std::string now = now_iso_utc(clock);
    for (const auto& [principal, permission] : shares) {
      auto insert = conn->prepare(
          "INSERT INTO folder_shares (folder_id, principal, permission, created_at) VALUES (?1, ?2, ?3, ?4)");
      if (!insert) return std::unexpected(insert.error());
      insert->bind(1, folder_id);
      insert->bind(2, std::string_view(principal));
      insert->bind(3, std::string_view(permission));
      insert->bind(4, std::string_view(now));
      TRY(insert->run());
    }
    TRY(tx->commit());
  }
  return list_folder_shares(paths, keys, folder_id);
}

std::expected<std::vector<FolderShare>, std::string> list_folder_shares(const paths::AppPaths& paths,
                                                                        security::KeyCache& keys,
                                                                        std::int64_t folder_id) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare(
      "SELECT folder_id, principal, permission, created_at FROM folder_shares WHERE folder_id=?1 "
      "ORDER BY principal COLLATE NOCASE");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, folder_id);
  return collect<FolderShare>(*stmt, map_share);
}

}  // namespace quillory::storage
