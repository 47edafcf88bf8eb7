// Database snapshots: byte-for-byte copies of user_data.db in the backups
// folder, named "snapshot_" + the time (":" replaced by "-") + ".db".
//
// A snapshot is taken when the profile changed since the last snapshot and
// has then stayed unchanged for `stable_days` days. The whole check, the
// copy and the `last_snapshot_at` stamp run inside one write-locked
// transaction: no other connection can change the file while it is copied,
// or record a change between the copy and its stamp. The copy goes to a
// temporary name, is synced and renamed, so a half-written snapshot never
// carries the final name.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "paths/app_paths.h"
#include "platform/clock.h"
#include "util/time_text.h"

namespace quillory::security {
class KeyCache;
}

namespace quillory::storage {

// The largest period whose length in seconds fits a signed 64-bit integer;
// a longer one can never have passed, so it never takes a snapshot.
inline constexpr std::int64_t kMaxStableDays = 106'751'991'167'300;

// The full path of the new snapshot (invalid UTF-8 replaced by U+FFFD), or
// nothing when none is due. A negative `stable_days` counts as 0. The
// backups folder is not created here.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> maybe_snapshot_profile(
    const paths::AppPaths& paths, security::KeyCache& keys, const platform::Clock& clock, std::int64_t stable_days);

// "snapshot_" + the time text with every ":" replaced by "-" + ".db".
std::string snapshot_file_name(util::SystemTime t);

}  // namespace quillory::storage
