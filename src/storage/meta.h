// The `meta` table: text values under text keys, read and written on a
// connection the caller holds (and possibly inside its transaction).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace quillory::storage {

// Time of the last profile change (or of the creation of the profile row).
inline constexpr std::string_view kLastProfileChangeAt = "last_profile_change_at";
// Time of the last snapshot; the empty text means none.
inline constexpr std::string_view kLastSnapshotAt = "last_snapshot_at";

// Inserts or replaces the value of `key`.
[[nodiscard]] std::expected<void, std::string> set_meta(Connection& conn, std::string_view key, std::string_view value);

// The value of `key`, or nothing when it has no row.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> get_meta(Connection& conn, std::string_view key);

}  // namespace quillory::storage
