/*
 * Upserts and looks up single `meta` rows on the caller's connection. Neither function begins or
 * commits a transaction, so a write made inside the caller's transaction lasts only if that one
 * commits.
 */
#include "storage/meta.h"

#include "util/result.h"

namespace quillory::storage {

std::expected<void, std::string> set_meta(Connection& conn, std::string_view key, std::string_view value) {
  auto stmt = TRY(conn.prepare(
      "INSERT INTO meta(key,value) VALUES(?1,?2)\n"
      "       ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
  stmt.bind(1, key);
  stmt.bind(2, value);
  return stmt.run();
}

std::expected<std::optional<std::string>, std::string> get_meta(Connection& conn, std::string_view key) {
  return first_text(conn, "SELECT value FROM meta WHERE key=?1", key);
}

}  // namespace quillory::storage
