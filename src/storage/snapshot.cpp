#include "storage/snapshot.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "storage/connection.h"
#include "storage/meta.h"
#include "storage/time.h"
#include "util/atomic_file.h"
#include "util/utf8.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

// A stamp that is missing, empty or not a date-time counts as none.
std::optional<Instant> recorded_time(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  return parse_rfc3339(*value);
}

// Whether `stable_days` whole days have passed from `since` to `now`,
// compared to the nanosecond and without overflow for any input.
bool stable_for(Instant since, Instant now, std::int64_t stable_days) {
  if (stable_days < 0) stable_days = 0;
  if (stable_days > kMaxStableDays) return false;
  const std::int64_t period = stable_days * 86'400;
  // Both instants lie within years 0..9999, so the difference fits easily.
  std::int64_t seconds = now.seconds - since.seconds;
  if (now.nanos < since.nanos) --seconds;  // borrow: the whole seconds elapsed
  return seconds >= period;
}

// Reads the raw (encrypted) database file through the connection's own file
// handle. Going through the engine's handle, rather than opening the file a
// second time, matters: closing any other descriptor of the file would drop
// the process's POSIX locks on it, including the one this transaction holds.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_database_file(Connection& conn) {
  sqlite3_file* file = nullptr;
  int rc = sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
  if (rc != SQLITE_OK || file == nullptr || file->pMethods == nullptr) {
    return std::unexpected(std::string("cannot reach the database file"));
  }
  sqlite3_int64 size = 0;
  rc = file->pMethods->xFileSize(file, &size);
  if (rc != SQLITE_OK) return std::unexpected(std::string(sqlite3_errstr(rc)));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  constexpr sqlite3_int64 kChunk = 1 << 20;
  for (sqlite3_int64 offset = 0; offset < size; offset += kChunk) {
    const int n = static_cast<int>(std::min(kChunk, size - offset));
    rc = file->pMethods->xRead(file, bytes.data() + offset, n, offset);
    if (rc != SQLITE_OK) return std::unexpected(std::string(sqlite3_errstr(rc)));
  }
  return bytes;
}

}  // namespace

std::string snapshot_file_name(util::SystemTime t) {
  std::string text = util::rfc3339_utc(t);
  std::replace(text.begin(), text.end(), ':', '-');
  return "snapshot_" + text + ".db";
}

std::expected<std::optional<std::string>, std::string> maybe_snapshot_profile(const paths::AppPaths& paths,
                                                                              security::KeyCache& keys,
                                                                              const platform::Clock& clock,
                                                                              std::int64_t stable_days) {
  using Result = std::optional<std::string>;
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // Held from the first read to the stamp: other connections may read, but
  // none can write, so the copy is of one committed state and no change can
  // slip in between the copy and its stamp.
  auto tx = TRY(Transaction::begin(conn, "BEGIN IMMEDIATE"));

  auto change_text = TRY(get_meta(conn, kLastProfileChangeAt));
  auto snapshot_text = TRY(get_meta(conn, kLastSnapshotAt));
  const util::SystemTime now = clock.wall();

  const auto changed = recorded_time(change_text);
  if (!changed) return Result();
  if (!stable_for(*changed, to_instant(now), stable_days)) return Result();
  const auto snapshotted = recorded_time(snapshot_text);
  if (snapshotted && *snapshotted >= *changed) return Result();

  const std::filesystem::path target = paths.backups_dir / snapshot_file_name(now);
  auto bytes = TRY(read_database_file(conn));
  TRY(util::write_file_atomically(target, bytes, 0600));
  TRY(set_meta(conn, kLastSnapshotAt, util::rfc3339_utc(clock.wall())));
  TRY(tx.commit());
  return Result(util::utf8_lossy(target.string()));
}

}  // namespace quillory::storage
