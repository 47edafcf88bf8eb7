/*
 * Keeps a fixed set of named texts in the encrypted database. Loading and saving both start with
 * the same name check and open a connection only after it passes. Neither runs the schema step, so
 * `local_records` must already exist or preparing the statement fails.
 */
#include "storage/local_records.h"

#include <algorithm>
#include <array>

#include "storage/connection.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

constexpr std::array<std::string_view, 4> kNames = {
    "statement-manual-items",
    "statement-manual-items-unreadable",
    "statement-item-details",
    "statement-item-details-unreadable",
};

}  // namespace

std::expected<void, std::string> check_local_record_name(std::string_view name) {
  // The match is exact and case-sensitive, so "Statement-item-details" is refused.
  if (std::ranges::find(kNames, name) != kNames.end()) return {};
  return std::unexpected("no record is kept under the name \"" + std::string(name) + "\"");
}

std::expected<std::optional<std::string>, std::string> load_local_record(const paths::AppPaths& paths,
                                                                         security::KeyCache& keys,
                                                                         std::string_view name) {
  TRY(check_local_record_name(name));
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  return first_text(conn, "SELECT value FROM local_records WHERE name=?1", name);
}

std::expected<void, std::string> save_local_record(const paths::AppPaths& paths, security::KeyCache& keys,
                                                   std::string_view name, const std::optional<std::string>& value) {
  TRY(check_local_record_name(name));
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // The optional itself picks the statement, not its content: an empty string is still stored as a
  // row, and only nullopt deletes. Deleting a name that has no row changes nothing and succeeds.
  auto stmt = TRY(value ? conn.prepare(
                              "INSERT INTO local_records(name,value) VALUES(?1,?2)\n"
                              "       ON CONFLICT(name) DO UPDATE SET value=excluded.value")
                        : conn.prepare("DELETE FROM local_records WHERE name=?1"));
  stmt.bind(1, name);
  // The DELETE has no second parameter, so the text is bound only for the upsert.
  if (value) stmt.bind(2, std::string_view(*value));
  return stmt.run();
}

}  // namespace quillory::storage
