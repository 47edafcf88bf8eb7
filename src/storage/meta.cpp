#include "storage/meta.h"

namespace quillory::storage {

std::expected<void, std::string> set_meta(Connection& conn, std::string_view key, std::string_view value) {
  auto stmt = conn.prepare(
      "INSERT INTO meta(key,value) VALUES(?1,?2)\n"
      "       ON CONFLICT(key) DO UPDATE SET value=excluded.value");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, key);
  stmt->bind(2, value);
  return stmt->run();
}

std::expected<std::optional<std::string>, std::string> get_meta(Connection& conn, std::string_view key) {
  auto stmt = conn.prepare("SELECT value FROM meta WHERE key=?1");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, key);
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  auto value = stmt->text(0);
  if (!value) return std::unexpected(value.error());
  return std::optional<std::string>(std::move(*value));
}

}  // namespace quillory::storage
