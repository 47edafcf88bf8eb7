#include "storage/profile.h"

#include <array>

#include "storage/connection.h"
#include "storage/meta.h"
#include "storage/time.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

constexpr std::array kCreateTables = {
    "CREATE TABLE IF NOT EXISTS profile (\n"
    "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "  data TEXT NOT NULL\n"
    ")",
    "CREATE TABLE IF NOT EXISTS meta (\n"
    "  key TEXT PRIMARY KEY,\n"
    "  value TEXT NOT NULL\n"
    ")",
    // `metadata` is added below, so it is the last column in every database.
    "CREATE TABLE IF NOT EXISTS files (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  kind TEXT NOT NULL,\n"
    "  original_name TEXT NOT NULL,\n"
    "  stored_path TEXT NOT NULL,\n"
    "  mime TEXT,\n"
    "  size INTEGER NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  folder_id INTEGER REFERENCES folders(id)\n"
    ")",
    "CREATE TABLE IF NOT EXISTS folders (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  name TEXT NOT NULL,\n"
    "  parent_id INTEGER REFERENCES folders(id) ON DELETE CASCADE,\n"
    "  category TEXT,\n"
    "  created_at TEXT NOT NULL,\n"
    "  updated_at TEXT NOT NULL\n"
    ")",
    "CREATE TABLE IF NOT EXISTS folder_shares (\n"
    "  folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,\n"
    "  principal TEXT NOT NULL,\n"
    "  permission TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  PRIMARY KEY(folder_id, principal)\n"
    ")",
    // Texts the web interface keeps beside the profile (local_records.h).
    "CREATE TABLE IF NOT EXISTS local_records (\n"
    "  name TEXT PRIMARY KEY,\n"
    "  value TEXT NOT NULL\n"
    ")",
};

constexpr std::array kCreateFolderIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_folders_parent ON folders(parent_id)",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_folders_category ON folders(category) WHERE category IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_folder_shares_folder ON folder_shares(folder_id)",
};

constexpr const char* kCreateFilesIndex = "CREATE INDEX IF NOT EXISTS idx_files_folder ON files(folder_id)";

[[nodiscard]] std::expected<bool, std::string> profile_row_exists(Connection& conn) {
  auto stmt = TRY(conn.prepare("SELECT data FROM profile WHERE id=1"));
  return stmt.step();
}

// Inserts the row "{}" with its two stamps, all or nothing. The check is
// repeated under the write lock, so two processes never both insert.
[[nodiscard]] std::expected<void, std::string> create_profile_row(Connection& conn, const platform::Clock& clock) {
  auto tx = TRY(Transaction::begin(conn, "BEGIN IMMEDIATE"));
  auto exists = TRY(profile_row_exists(conn));
  if (exists) return tx.commit();
  TRY(conn.exec("INSERT INTO profile(id, data) VALUES(1, '{}')"));
  TRY(set_meta(conn, kLastProfileChangeAt, now_iso_utc(clock)));
  TRY(set_meta(conn, kLastSnapshotAt, ""));
  return tx.commit();
}

}  // namespace

std::expected<void, std::string> ensure_database(const paths::AppPaths& paths, security::KeyCache& keys,
                                                 const platform::Clock& clock) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // Read before writing: under a wrong key the engine names the problem
  // ("file is not a database") only when a read meets the first page; a
  // CREATE as the first statement reports it as "out of memory".
  TRY(conn.exec("SELECT count(*) FROM sqlite_master"));

  for (const char* sql : kCreateTables) {
    TRY(conn.exec(sql));
  }
  for (const char* sql : kCreateFolderIndexes) (void)conn.exec(sql);

  auto has_folder_id = TRY(files_has_column(conn, "folder_id"));
  if (!has_folder_id) (void)conn.exec("ALTER TABLE files ADD COLUMN folder_id INTEGER REFERENCES folders(id)");

  auto has_metadata = TRY(files_has_column(conn, "metadata"));
  if (!has_metadata) (void)conn.exec("ALTER TABLE files ADD COLUMN metadata TEXT");

  (void)conn.exec(kCreateFilesIndex);

  auto exists = TRY(profile_row_exists(conn));
  if (exists) return {};
  return create_profile_row(conn, clock);
}

std::expected<std::optional<std::string>, std::string> load_profile_json(const paths::AppPaths& paths,
                                                                         security::KeyCache& keys) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  return first_text(conn, "SELECT data FROM profile WHERE id=1");
}

std::expected<void, std::string> save_profile_json(const paths::AppPaths& paths, security::KeyCache& keys,
                                                   const platform::Clock& clock, std::string_view profile_json) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  auto tx = TRY(Transaction::begin(conn, "BEGIN IMMEDIATE"));
  auto update = TRY(conn.prepare("UPDATE profile SET data=? WHERE id=1"));
  update.bind(1, profile_json);
  TRY(update.run());
  // The number of changed rows is not examined: without a profile row the
  // stamp is still written.
  TRY(set_meta(conn, kLastProfileChangeAt, now_iso_utc(clock)));
  return tx.commit();
}

}  // namespace quillory::storage
